/*
 * Answers HTTP/1.1 requests on the loopback address for tests, with replies that are fixed,
 * computed, delayed, held back, chunked or broken off on purpose. Incoming bytes gather per socket
 * in connections_; onReadable takes one whole request at a time, respond chooses its reply, and
 * writeReply, with writeChunks for chunked bodies, sends it. The busy flag spans that path, so a
 * connection has one reply under way, and finishReply either closes the socket or turns to the
 * next buffered request. All of it runs from the event loop, so a test must keep that loop turning
 * while it waits.
 */
#include "fake_http_server.h"

#include <QHostAddress>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace test {

namespace {

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

bool sameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The size is written in hexadecimal, so 26 bytes start with "1a". An empty chunk would come out
// as "0\r\n\r\n", the same bytes that end the whole body.
QByteArray encodeChunk(const QByteArray& data) {
  return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

}  // namespace

// The name matches in any letter case, and the first of several equal headers wins.
std::optional<QByteArray> FakeRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) {
      return value;
    }
  }
  return std::nullopt;
}

FakeReply FakeReply::text(QByteArray body, int status, QByteArray contentType) {
  FakeReply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", contentType}};
  reply.body = std::move(body);
  return reply;
}

FakeReply FakeReply::json(QByteArray body, int status) {
  return text(std::move(body), status, "application/json");
}

FakeReply FakeReply::redirect(int status, QByteArray location) {
  FakeReply reply = text("moved", status);
  reply.headers.append({"Location", location});
  return reply;
}

FakeReply FakeReply::chunkedBody(QList<QByteArray> chunks, std::chrono::milliseconds delay) {
  FakeReply reply;
  reply.headers = {{"Content-Type", "application/octet-stream"}};
  reply.chunks = std::move(chunks);
  reply.chunked = true;
  reply.chunkDelay = delay;
  return reply;
}

FakeReply FakeReply::events(QList<QByteArray> blocks, std::chrono::milliseconds delay) {
  FakeReply reply = chunkedBody(std::move(blocks), delay);
  // Replaces the list set by chunkedBody rather than adding to it, so the reply carries one
  // Content-Type.
  reply.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}};
  return reply;
}

// Each line of the data gets its own field and a blank line ends the event: "a\nb" becomes "data:
// a\ndata: b\n\n". Empty data still yields one "data: " line, since split returns one empty piece.
QByteArray sseEvent(const QByteArray& data, const QByteArray& name) {
  QByteArray block;
  if (!name.isEmpty()) {
    block += "event: " + name + "\n";
  }
  for (const QByteArray& line : data.split('\n')) {
    block += "data: " + line + "\n";
  }
  return block + "\n";
}

// The flag is set first, so a reply that asks from now on is not held. The list is emptied before
// the calls, so a release that calls hold cannot change the list being walked, and a second open
// runs nothing twice.
void FakeReplyGate::open() {
  open_ = true;
  for (const std::function<void()>& release : std::exchange(held_, {})) {
    release();
  }
}

void FakeReplyGate::hold(std::function<void()> release) { held_.push_back(std::move(release)); }

FakeHttpServer::FakeHttpServer(quint16 port) {
  connect(&server_, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
  if (!server_.listen(QHostAddress::LocalHost, port)) {
    qFatal("fake HTTP server could not listen: %s", qPrintable(server_.errorString()));
  }
}

FakeHttpServer::~FakeHttpServer() {
  server_.close();
  breakConnections();
}

void FakeHttpServer::breakConnections() {
  // The map is emptied and the signals are cut before abort, which emits disconnected; otherwise
  // that handler would count these closures as the client's. Replies still waiting hold a
  // QPointer, which turns null with the delete.
  const auto open = std::exchange(connections_, {});
  for (const auto& entry : open) {
    QTcpSocket* socket = entry.first;
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    delete socket;
  }
}

QUrl FakeHttpServer::url(const QString& path) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FakeHttpServer::route(const QByteArray& method, const QByteArray& path, FakeReply reply) {
  routes_[{method, path}] = [reply](const FakeRequest&) { return reply; };
}

void FakeHttpServer::route(const QByteArray& method, const QByteArray& path, Handler handler) {
  routes_[{method, path}] = std::move(handler);
}

// The count is compared with the whole of requests_, not with arrivals since the call.
bool FakeHttpServer::waitForRequests(int count, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor([&] { return requests_.size() >= count; }, static_cast<int>(timeout.count()));
}

bool FakeHttpServer::waitForClosedByClient(int count, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor([&] { return closedByClient_ >= count; }, static_cast<int>(timeout.count()));
}

// A reply held by a gate or stalled for good still counts, because only finishReply clears busy.
int FakeHttpServer::repliesInFlight() const {
  return static_cast<int>(
      std::ranges::count_if(connections_, [](const auto& entry) { return entry.second.busy; }));
}

void FakeHttpServer::onNewConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // A streamed reply goes out in small writes; without this each one after the first would wait for
    // the client's delayed acknowledgement (40 ms on Linux), as no real streaming server lets it.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connections_[socket] = Connection{};
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      const auto found = connections_.find(socket);
      if (found == connections_.end()) {
        return;
      }
      if (!found->second.closingByServer) {
        ++closedByClient_;
      }
      // This runs inside the socket's own signal, so the socket is deleted later, not here.
      connections_.erase(found);
      socket->deleteLater();
    });
  }
}

void FakeHttpServer::onReadable(QTcpSocket* socket) {
  const auto found = connections_.find(socket);
  if (found == connections_.end()) {
    return;
  }
  Connection& connection = found->second;
  // Bytes already moved into the buffer can't be given back to the socket, so a connection is
  // offered for an upgrade only while its buffer is empty.
  if (connection.buffer.isEmpty() && !upgrades_.empty()) {
    // An upgrade is handed over unread: wait for the whole head before deciding.
    if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n") || handOver(socket)) {
      return;
    }
  }
  connection.buffer += socket->readAll();
  if (connection.busy) {
    return;
  }
  if (auto request = takeRequest(connection)) {
    connection.busy = true;
    requests_.append(*request);
    respond(socket, *request);
  }
}

// Parses a peeked copy in a throwaway Connection, so a refusal leaves the socket's bytes unread
// for the normal path. Upgrades are found by path alone, whatever the method. On true the map
// entry is gone, and the caller must not touch its Connection again.
bool FakeHttpServer::handOver(QTcpSocket* socket) {
  Connection peeked;
  peeked.buffer = socket->peek(socket->bytesAvailable());
  const std::optional<FakeRequest> request = takeRequest(peeked);
  if (!request) {
    return false;
  }
  const auto upgrade = upgrades_.find(request->path);
  if (upgrade == upgrades_.end()) {
    return false;
  }
  requests_.append(*request);
  disconnect(socket, nullptr, this, nullptr);
  connections_.erase(socket);
  upgrade->second(socket, *request);
  return true;
}

// Takes nothing from the buffer until the whole request is there. For "POST /a
// HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", headEnd is 35 and 35 + 4 + 5 = 44 bytes are needed.
// A missing or unreadable length counts as 0, and bytes past the request stay for the next one.
std::optional<FakeRequest> FakeHttpServer::takeRequest(Connection& connection) {
  const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
  if (headEnd < 0) {
    return std::nullopt;
  }
  const QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  FakeRequest request;
  request.method = requestLine.value(0);
  request.target = requestLine.value(1);
  request.path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                     : request.target.indexOf('?'));
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0) {
      request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
  }
  const qint64 length = request.header("content-length").value_or("0").toLongLong();
  if (connection.buffer.size() < headEnd + 4 + length) {
    return std::nullopt;
  }
  request.body = connection.buffer.mid(headEnd + 4, length);
  connection.buffer.remove(0, headEnd + 4 + length);
  return request;
}

void FakeHttpServer::respond(QTcpSocket* socket, const FakeRequest& request) {
  const auto found = routes_.find({request.method, request.path});
  // An exact method and path comes first, then the fallback, then a 404.
  FakeReply reply = found != routes_.end() ? found->second(request)
                    : fallback_            ? fallback_(request)
                                           : FakeReply::text("not found", 404);
  const bool keepAlive = !sameName(request.header("connection").value_or(""), "close");
  const bool head = request.method == "HEAD";
  QPointer<QTcpSocket> guarded(socket);
  const auto send = [this, guarded, reply, keepAlive, head] {
    if (!guarded) {
      return;
    }
    // The delay counts from the gate's opening, not from the request's arrival.
    QTimer::singleShot(reply.headDelay, guarded, [this, guarded, reply, keepAlive, head] {
      if (guarded) {
        writeReply(guarded, reply, keepAlive, head);
      }
    });
  };
  if (reply.gate && !reply.gate->isOpen()) {
    reply.gate->hold(send);
  } else {
    send();
  }
}

void FakeHttpServer::writeReply(QTcpSocket* socket, const FakeReply& reply, bool keepAlive, bool head) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
  for (const auto& [name, value] : reply.headers) {
    out += name + ": " + value + "\r\n";
  }
  if (reply.chunked) {
    out += "Transfer-Encoding: chunked\r\n";
  } else {
    out += "Content-Length: " + QByteArray::number(reply.declaredLength.value_or(reply.body.size())) + "\r\n";
  }
  out += "\r\n";
  socket->write(out);
  if (reply.stallAfterHead) {
    return;
  }
  if (reply.chunked) {
    writeChunks(socket, reply, 0, keepAlive);
    return;
  }
  if (!head) {
    socket->write(reply.body);
  }
  if (reply.stallAfterBody) {
    return;
  }
  // With 10 bytes declared and 4 sent, the client would wait for 6 more, so only closing the
  // connection ends such a reply.
  const bool truncated = reply.declaredLength && *reply.declaredLength != reply.body.size();
  finishReply(socket, keepAlive && !truncated);
}

// Takes its arguments by value, as each step runs from a timer after the caller has returned. The
// delay precedes every chunk, the first included: three chunks at 20 ms take about 60 ms.
void FakeHttpServer::writeChunks(QPointer<QTcpSocket> socket, FakeReply reply, int index, bool keepAlive) {
  if (!socket) {
    return;
  }
  if (index >= reply.chunks.size()) {
    if (reply.stallAfterBody) {
      return;
    }
    socket->write("0\r\n\r\n");
    finishReply(socket, keepAlive);
    return;
  }
  QTimer::singleShot(reply.chunkDelay, socket, [this, socket, reply, index, keepAlive] {
    if (!socket) {
      return;
    }
    socket->write(encodeChunk(reply.chunks[index]));
    writeChunks(socket, reply, index + 1, keepAlive);
  });
}

void FakeHttpServer::finishReply(QTcpSocket* socket, bool keepAlive) {
  const auto found = connections_.find(socket);
  if (found == connections_.end()) {
    return;
  }
  if (!keepAlive) {
    closeByServer(socket);
    return;
  }
  found->second.busy = false;
  if (!found->second.buffer.isEmpty()) {
    // Bytes already in the buffer raise no new readyRead, so the next request has to be started
    // from here.
    QMetaObject::invokeMethod(
        this,
        [this, guarded = QPointer<QTcpSocket>(socket)] {
          if (guarded) {
            onReadable(guarded);
          }
        },
        Qt::QueuedConnection);
  }
}

void FakeHttpServer::closeByServer(QTcpSocket* socket) {
  const auto found = connections_.find(socket);
  if (found != connections_.end()) {
    // Marked before disconnecting, because the disconnected signal may come at once and its
    // handler would count the closure as the client's.
    found->second.closingByServer = true;
  }
  socket->disconnectFromHost();
}

}  // namespace test
