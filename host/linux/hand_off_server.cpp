#include "host/linux/hand_off_server.h"

#include "host/hand_off_frame.h"
#include "host/linux/peer_credentials.h"

#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace host::linux {

namespace {

// The sender gives up after 2 s; a connection that has not delivered its message by then is dropped.
constexpr int kConnectionLimitMs = 2000;

// Writes the one-byte answer straight to the socket, so the write itself tells whether the later start
// still listens: one that gave up has shut its end, and the write fails.
bool deliverAnswer(QLocalSocket* socket, bool accepted) {
  const char answer = accepted ? kHandOffAccepted : kHandOffRefused;
  const auto fd = static_cast<int>(socket->socketDescriptor());
  return fd >= 0 && ::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}

// Whether a live listener answers at path. Its socket file is then another instance's (another profile's,
// say), never one left by an instance that ended, and is not replaced.
bool someoneListensAt(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) {
    return false;
  }
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    return false;
  }
  // A full backlog still means someone listens.
  const bool answered =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 || errno == EAGAIN;
  ::close(fd);
  return answered;
}

}  // namespace

HandOffServer::HandOffServer(const QStringList& socketPaths, Decide decide, Take take, QObject* parent)
    : QObject(parent), decide_(std::move(decide)), take_(std::move(take)) {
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
    if (!place.server->isListening() && !someoneListensAt(place.path)) {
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
    const bool accepted = read.status == HandOffRead::Status::accepted && decide_(read.link);
    if (deliverAnswer(socket, accepted) && accepted) {
      take_(read.link);
    }
    socket->disconnectFromServer();
  });
}

}  // namespace host::linux
