#include "host/linux/hand_off_server.h"

#include "host/hand_off_frame.h"
#include "host/linux/peer_credentials.h"

#include <QLocalSocket>
#include <QTimer>

#include <memory>

namespace host::linux {

namespace {

// The sender gives up after 2 s; a connection that has not delivered its message by then is dropped.
constexpr int kConnectionLimitMs = 2000;

}  // namespace

HandOffServer::HandOffServer(QString socketPath, Receiver receiver, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), receiver_(std::move(receiver)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &HandOffServer::acceptConnections);
}

HandOffServer::~HandOffServer() { stop(); }

bool HandOffServer::listen() {
  if (server_.isListening()) {
    return true;
  }
  QLocalServer::removeServer(socketPath_);
  return server_.listen(socketPath_);
}

void HandOffServer::stop() {
  if (!server_.isListening()) {
    return;
  }
  server_.close();
  QLocalServer::removeServer(socketPath_);
  for (QLocalSocket* socket : findChildren<QLocalSocket*>()) {
    socket->abort();
    socket->deleteLater();
  }
}

void HandOffServer::acceptConnections() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (!isSameUser(static_cast<int>(socket->socketDescriptor()))) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setParent(this);
    serve(socket);
  }
}

void HandOffServer::serve(QLocalSocket* socket) {
  struct Exchange {
    std::string received;
    bool answered = false;
  };
  auto exchange = std::make_shared<Exchange>();
  auto* limit = new QTimer(socket);
  limit->setSingleShot(true);
  connect(limit, &QTimer::timeout, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  limit->start(kConnectionLimitMs);
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QLocalSocket::readyRead, socket, [this, socket, exchange, limit] {
    const QByteArray chunk = socket->readAll();
    if (exchange->answered) {
      return;
    }
    exchange->received.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    const HandOffRead read = readHandOffFrame(exchange->received);
    if (read.status == HandOffRead::Status::incomplete) {
      return;
    }
    exchange->answered = true;
    limit->stop();
    const bool accepted = read.status == HandOffRead::Status::accepted && receiver_(read.url);
    const char answer = accepted ? kHandOffAccepted : kHandOffRefused;
    socket->write(&answer, 1);
    socket->disconnectFromServer();
  });
}

}  // namespace host::linux
