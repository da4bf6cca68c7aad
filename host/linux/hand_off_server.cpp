#include "host/linux/hand_off_server.h"

#include "host/hand_off_frame.h"
#include "host/linux/peer_credentials.h"

#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace host::linux {

namespace {

// The sender gives up after 2 s; a connection that has not delivered its message by then is dropped.
constexpr int kConnectionLimitMs = 2000;

}  // namespace

HandOffServer::HandOffServer(const QStringList& socketPaths, Receiver receiver, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)) {
  for (const QString& path : socketPaths) {
    if (path.isEmpty()) {
      continue;
    }
    Place place{path, std::make_unique<QLocalServer>()};
    QLocalServer* server = place.server.get();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, [this, server] { acceptConnections(server); });
    places_.push_back(std::move(place));
  }
}

HandOffServer::~HandOffServer() { stop(); }

bool HandOffServer::listen() {
  for (const Place& place : places_) {
    if (!place.server->isListening()) {
      QLocalServer::removeServer(place.path);
      place.server->listen(place.path);
    }
  }
  return isListening();
}

void HandOffServer::stop() {
  if (!isListening()) {
    return;
  }
  for (const Place& place : places_) {
    if (place.server->isListening()) {
      place.server->close();
      QLocalServer::removeServer(place.path);
    }
  }
  for (QLocalSocket* socket : findChildren<QLocalSocket*>()) {
    socket->abort();
    socket->deleteLater();
  }
}

bool HandOffServer::isListening() const {
  return std::any_of(places_.begin(), places_.end(),
                     [](const Place& place) { return place.server->isListening(); });
}

void HandOffServer::acceptConnections(QLocalServer* server) {
  while (QLocalSocket* socket = server->nextPendingConnection()) {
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
