#pragma once

#include "event_wait.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace test {

using FakeHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One request as the fake server received it.
struct FakeRequest {
  QByteArray method;
  QByteArray path;    // without the query
  QByteArray target;  // as sent: path and query
  FakeHeaders headers;
  QByteArray body;

  std::optional<QByteArray> header(const QByteArray& name) const;
};

// Holds back the replies given it until the test opens it, so that a test can look at the client while
// its request is still out, however slow the machine is.
class FakeReplyGate {
 public:
  void open();
  bool isOpen() const { return open_; }

 private:
  friend class FakeHttpServer;
  void hold(std::function<void()> release);

  bool open_ = false;
  std::vector<std::function<void()>> held_;
};

// What the fake server answers. By default the body goes out whole with a Content-Length; with
// chunks it goes out with chunked transfer encoding, one write per chunk.
struct FakeReply {
  int status = 200;
  FakeHeaders headers;
  QByteArray body;
  QList<QByteArray> chunks;
  bool chunked = false;
  std::chrono::milliseconds headDelay{0};   // before the status line
  std::chrono::milliseconds chunkDelay{0};  // before each chunk
  bool stallAfterHead = false;              // send the head, then nothing, keeping the connection open
  bool stallAfterBody = false;              // send the head and body (no closing chunk), then nothing more
  std::optional<qint64> declaredLength;     // a Content-Length other than the body's; closes after the body
  std::shared_ptr<FakeReplyGate> gate;      // nothing is sent before it opens; then the head delay runs

  static FakeReply text(QByteArray body, int status = 200, QByteArray contentType = "text/plain");
  static FakeReply json(QByteArray body, int status = 200);
  static FakeReply redirect(int status, QByteArray location);
  static FakeReply chunkedBody(QList<QByteArray> chunks, std::chrono::milliseconds delay = {});
  // Server-sent events: each block (see sseEvent) is written as its own chunk after the delay.
  static FakeReply events(QList<QByteArray> blocks,
                          std::chrono::milliseconds delay = std::chrono::milliseconds(5));
};

// One server-sent event block: "event: NAME" when a name is given, a "data:" line per line of data,
// and the empty line that ends the event.
QByteArray sseEvent(const QByteArray& data, const QByteArray& name = {});

// An HTTP/1.1 server on 127.0.0.1 with an ephemeral port (or a chosen one), running on the test's own thread,
// so that it serves while the test waits on a coroutine and needs no locks. Unknown routes answer 404.
// Destroying it closes every connection at once.
class FakeHttpServer : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<FakeReply(const FakeRequest&)>;

  explicit FakeHttpServer(quint16 port = 0);
  ~FakeHttpServer() override;

  quint16 port() const { return server_.serverPort(); }
  // http://127.0.0.1:PORT followed by the path.
  QUrl url(const QString& path = QStringLiteral("/")) const;

  void route(const QByteArray& method, const QByteArray& path, FakeReply reply);
  void route(const QByteArray& method, const QByteArray& path, Handler handler);
  // Answers every request that no route matches (paths with ids in them); 404 while unset.
  void fallback(Handler handler) { fallback_ = std::move(handler); }
  // Hands a request for the path over to `handler` with its bytes still unread in the socket (a
  // WebSocket server takes the upgrade from there); the server forgets the socket.
  using UpgradeHandler = std::function<void(QTcpSocket* socket, const FakeRequest& request)>;
  void upgrade(const QByteArray& path, UpgradeHandler handler) { upgrades_[path] = std::move(handler); }

  // Cuts every open connection at once, as a network failure does, and goes on listening on the same port.
  void breakConnections();

  const QList<FakeRequest>& requests() const { return requests_; }
  void clearRequests() { requests_.clear(); }
  // Spins the event loop until at least count requests arrived; false after the timeout.
  bool waitForRequests(int count,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(kEventWaitMs));
  // Connections that the client closed (for example by aborting) before the server did.
  int closedByClient() const { return closedByClient_; }
  // Replies the server has begun and not yet finished: delayed, held by a gate, streaming or stalled.
  int repliesInFlight() const;
  bool waitForClosedByClient(int count,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(kEventWaitMs));

 private:
  struct Connection {
    QByteArray buffer;
    bool busy = false;
    bool closingByServer = false;
  };

  void onNewConnection();
  void onReadable(QTcpSocket* socket);
  bool handOver(QTcpSocket* socket);
  std::optional<FakeRequest> takeRequest(Connection& connection);
  void respond(QTcpSocket* socket, const FakeRequest& request);
  void writeReply(QTcpSocket* socket, const FakeReply& reply, bool keepAlive, bool head);
  void writeChunks(QPointer<QTcpSocket> socket, FakeReply reply, int index, bool keepAlive);
  void finishReply(QTcpSocket* socket, bool keepAlive);
  void closeByServer(QTcpSocket* socket);

  QTcpServer server_;
  std::map<std::pair<QByteArray, QByteArray>, Handler> routes_;
  Handler fallback_;
  std::map<QByteArray, UpgradeHandler> upgrades_;
  std::map<QTcpSocket*, Connection> connections_;
  QList<FakeRequest> requests_;
  int closedByClient_ = 0;
};

}  // namespace test
