/*
 * Plays the cloud backend for tests, over HTTP and WebSocket on the loopback address. A client
 * pairs at the session path and receives a bearer token, which the guarded routes then demand.
 * Requests without a route of their own go to workspace(), which serves sessions over the folder
 * root_ and hands out tickets; a ticket, not the bearer token, opens a terminal. Tests steer the
 * answers with queues of failures and delays kept per path, and look at the recorded requests,
 * frames and counters afterwards.
 */
#include "fake_backend.h"
#include "json_reply.h"

#include "foundation/json.h"
#include "foundation/time.h"
#include "foundation/url.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace test {

namespace {

using foundation::Json;

FakeReply errorReply(int status, const QString& message) {
  return jsonReply(Json{{"error", foundation::jsonString(message)}}, status);
}

// Returns an empty string both when the name is missing and when its value is empty, so callers
// cannot tell the two apart.
QString queryValue(const FakeRequest& request, const char* name) {
  const qsizetype mark = request.target.indexOf('?');
  if (mark < 0) {
    return {};
  }
  for (const auto& [key, value] : foundation::parseQuery(QString::fromUtf8(request.target.mid(mark + 1)))) {
    if (key == QLatin1String(name)) {
      return value;
    }
  }
  return {};
}

// The number keeps tokens apart: newToken("client", 3) gives "client-3-" followed by forty times
// "t".
QString newToken(const char* prefix, int number) {
  return QStringLiteral("%1-%2-").arg(QLatin1String(prefix)).arg(number) + QString(40, QLatin1Char('t'));
}

// Lists one level, folders first. With relative "src" the entry main.cpp gets the path
// "src/main.cpp"; with an empty one or "/" it is just "main.cpp", so a client can send the path
// back as it came.
Json listing(const QString& folder, const QString& relative) {
  Json files = Json::array();
  for (const QFileInfo& entry : QDir(folder).entryInfoList(
           QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::DirsFirst | QDir::Name)) {
    const QString path =
        relative.isEmpty() || relative == u"/" ? entry.fileName() : relative + u'/' + entry.fileName();
    files.push_back({{"name", foundation::jsonString(entry.fileName())},
                     {"path", foundation::jsonString(path)},
                     {"type", entry.isDir() ? "dir" : "file"},
                     {"size", entry.isDir() ? 0 : entry.size()}});
  }
  return files;
}

}  // namespace

FakeBackend::FakeBackend(QString workspaceRoot) : root_(std::move(workspaceRoot)) {
  // The default chat answer: two deltas that join to "Backend answer", then the end mark.
  chatBlocks_ = {sseEvent(R"({"delta":"Backend"})"), sseEvent(R"({"delta":" answer"})", "token"),
                 sseEvent("[DONE]")};

  // The order matters: a scripted failure comes before the token check, so it also reaches a
  // client without a session. A delay is used up only by a request that passed both and reached
  // its handler.
  const auto guarded = [this](std::function<FakeReply(const FakeRequest&)> handler) {
    return [this, handler](const FakeRequest& request) {
      if (std::optional<FakeReply> reply = scripted(request)) {
        return *reply;
      }
      if (!authorized(request)) {
        return errorReply(401, QStringLiteral("Unknown client session."));
      }
      FakeReply reply = handler(request);
      const auto delay = delays_.find(request.path);
      if (delay != delays_.end() && !delay->second.isEmpty()) {
        reply.headDelay = delay->second.takeFirst();
      }
      return reply;
    };
  };
  // Pairing cannot be guarded, as the client has no token yet. Failures scripted for this path
  // still apply, but delays do not, since only the guarded wrapper reads them.
  server_.route("POST", kSessionPath, [this](const FakeRequest& request) {
    if (std::optional<FakeReply> reply = scripted(request)) {
      return *reply;
    }
    return pair(request);
  });
  server_.route("DELETE", kSessionPath,
                guarded([this](const FakeRequest& request) { return revoke(request); }));
  // The blocks and their delay are read when a request arrives, so changes made after construction
  // take effect.
  server_.route("POST", kChatPath,
                guarded([this](const FakeRequest&) { return FakeReply::events(chatBlocks_, chatDelay_); }));
  // The query "cats" gets " Answer to cats ", with a space at each end, which shows whether a
  // client trims the text.
  server_.route(
      "POST", kSearchPath, guarded([](const FakeRequest& request) {
        const Json body = foundation::parseJson(request.body);
        return jsonReply(
            Json{{"answer", " Answer to " + body.value("query", std::string()) + " "},
                 {"results", Json::array({{{"title", "Source"}, {"url", "https://example.com/source"}}})}});
      }));
  server_.route("POST", kResearchPath, guarded([](const FakeRequest& request) {
                  const Json body = foundation::parseJson(request.body);
                  return jsonReply(Json{{"summary", "Research on " + body.value("question", std::string())},
                                        {"sources", Json::array()}});
                }));
  server_.route(
      "GET", kProvidersPath, guarded([](const FakeRequest&) {
        return jsonReply(Json{{"providers", Json::array({{{"name", "openai"}, {"configured", true}},
                                                         {{"name", "local"}, {"configured", false}}})}});
      }));
  // An unknown path also needs a token: without one the answer is 401, not 404.
  server_.fallback(guarded([this](const FakeRequest& request) { return workspace(request); }));
  server_.upgrade(kTerminalPath, [this](QTcpSocket* socket, const FakeRequest& request) {
    acceptTerminal(socket, request);
  });
  QObject::connect(&terminals_, &QWebSocketServer::newConnection, &terminals_, [this] {
    while (QWebSocket* socket = terminals_.nextPendingConnection()) {
      serveTerminal(socket);
    }
  });
}

// The list is emptied before the sockets are aborted, so anything that runs on their disconnection
// finds it empty. Deleting them here also ends their handlers, which use this object, while its
// members still exist.
FakeBackend::~FakeBackend() {
  for (const QPointer<QWebSocket>& socket : std::exchange(terminalSockets_, {})) {
    if (socket) {
      socket->abort();
      delete socket;
    }
  }
}

QString FakeBackend::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.port()); }

QList<FakeRequest> FakeBackend::requestsTo(const QByteArray& path) const {
  QList<FakeRequest> matching;
  for (const FakeRequest& request : server_.requests()) {
    if (request.path == path) {
      matching.append(request);
    }
  }
  return matching;
}

// Calls add up: failNext(path, 500, 2) and then failNext(path, 401, 1) give 500, 500, 401, after
// which the path answers normally.
void FakeBackend::failNext(const QByteArray& path, int status, int count) {
  for (int i = 0; i < count; ++i) {
    failures_[path].append(status);
  }
}

void FakeBackend::delayNext(const QByteArray& path, std::chrono::milliseconds delay, int count) {
  for (int i = 0; i < count; ++i) {
    delays_[path].append(delay);
  }
}

// Takes one status off the path's queue, whatever the request's method; an empty result lets the
// request go on as usual.
std::optional<FakeReply> FakeBackend::scripted(const FakeRequest& request) {
  const auto found = failures_.find(request.path);
  if (found == failures_.end() || found->second.isEmpty()) {
    return std::nullopt;
  }
  return errorReply(found->second.takeFirst(), QStringLiteral("Scripted failure."));
}

void FakeBackend::acceptTerminal(QTcpSocket* socket, const FakeRequest& request) {
  // Each ticket opens one terminal, once.
  if (!tickets_.remove(queryValue(request, "ticket"))) {
    // The connection is not a WebSocket yet, so the refusal is written as plain HTTP.
    // disconnectFromHost() still sends the pending bytes before it closes.
    socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    return;
  }
  // Counts clients that leave while the handshake is held back. The handle is shared so that the
  // timer can end the counting before the handshake starts; later disconnections are not counted.
  auto abandoned = std::make_shared<QMetaObject::Connection>();
  *abandoned =
      QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ++abandonedHandshakes_; });
  // The socket may be deleted during the delay, hence the QPointer. With terminals_ as context,
  // the timer does nothing once that server is gone.
  QTimer::singleShot(handshakeDelay_, &terminals_, [this, guarded = QPointer<QTcpSocket>(socket), abandoned] {
    if (!guarded || guarded->state() != QAbstractSocket::ConnectedState) {
      return;
    }
    QObject::disconnect(*abandoned);
    terminals_.handleConnection(guarded);
  });
}

void FakeBackend::serveTerminal(QWebSocket* socket) {
  terminalSockets_.append(socket);
  QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, socket](const QString& frame) {
    // Each frame is recorded before it is parsed, so tests also see malformed ones. Only "stdin"
    // frames are answered: {"type":"stdin","data":"ls"} comes back as "stdout" with the data "ls".
    terminalInput_.append(frame);
    const Json input = foundation::parseJsonTolerant(frame);
    if (input.is_object() && input.value("type", std::string()) == "stdin") {
      socket->sendTextMessage(
          foundation::dumpJson(Json{{"type", "stdout"}, {"data", input.value("data", std::string())}}));
    }
  });
}

void FakeBackend::sendTerminalFrame(const QString& frame) {
  for (const QPointer<QWebSocket>& socket : terminalSockets_) {
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
      socket->sendTextMessage(frame);
    }
  }
}

// Closed sockets stay in the list, so the state is checked instead of taking its size.
int FakeBackend::openTerminals() const {
  int open = 0;
  for (const QPointer<QWebSocket>& socket : terminalSockets_) {
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
      ++open;
    }
  }
  return open;
}

// The 7 is the length of "Bearer ". A missing header becomes an empty one and fails the prefix
// test.
bool FakeBackend::authorized(const FakeRequest& request) const {
  const QByteArray header = request.header("authorization").value_or(QByteArray());
  return header.startsWith("Bearer ") && tokens_.contains(QString::fromUtf8(header.mid(7)));
}

FakeReply FakeBackend::pair(const FakeRequest& request) {
  // Counted before anything is decided, so refused pairings and fixed answers count too; scripted
  // failures do not, as they are answered before this method is called.
  ++pairingCount_;
  if (pairingAnswer_) {
    return *pairingAnswer_;
  }
  if (request.header("x-varnel-client") != QByteArray("native-browser")) {
    return errorReply(403, QStringLiteral("Unknown client."));
  }
  const QString token = newToken("client", pairingCount_);
  tokens_.insert(token);
  Json answer{{"client_token", foundation::jsonString(token)}};
  // The time is only told to the client: authorized() looks at the set of tokens alone, so an old
  // token works until it is revoked.
  if (pairingLifetime_) {
    answer["expires_at"] =
        foundation::jsonString((foundation::Time::now() + *pairingLifetime_).toUtc().toIso8601());
  }
  return jsonReply(answer);
}

FakeReply FakeBackend::revoke(const FakeRequest& request) {
  tokens_.remove(QString::fromUtf8(request.header("authorization").value_or(QByteArray()).mid(7)));
  return jsonReply(Json{{"revoked", true}});
}

// Turns a client's path into a real one under the root, or nothing if it lands outside. With the
// root /tmp/w, "a/../b" gives /tmp/w/b, "../x" gives nothing, and "/b" is also taken from the
// root. A new file in a folder that does not exist gives nothing either, as that folder has no
// canonical path.
std::optional<QString> FakeBackend::resolve(const QString& path) const {
  const QString rootPath = QFileInfo(root_).canonicalFilePath();
  const QString wanted = QDir::cleanPath(rootPath + u'/' + path);
  const QFileInfo info(wanted);
  // A file that does not exist yet is judged by its folder.
  const QString real = info.exists()
                           ? info.canonicalFilePath()
                           : QFileInfo(info.absolutePath()).canonicalFilePath() + u'/' + info.fileName();
  // The root itself must pass, since an empty path means it. The added slash keeps a neighbour
  // such as /tmp/work from passing as part of /tmp/w.
  if (real != rootPath && !real.startsWith(rootPath + u'/')) {
    return std::nullopt;
  }
  return real;
}

FakeReply FakeBackend::workspace(const FakeRequest& request) {
  if (root_.isEmpty() || !request.path.startsWith("/api/workspace/")) {
    return errorReply(404, QStringLiteral("Not found."));
  }
  if (request.method == "POST" && request.path == kConnectPath) {
    const QString id = QStringLiteral("ws-%1").arg(sessions_.size() + 1);
    sessions_.insert(id);
    return jsonReply(
        Json{{"sessionId", foundation::jsonString(id)}, {"cwd", "/"}, {"files", listing(root_, {})}});
  }
  // "/api/workspace/ws-1/files" splits into "ws-1" and "files". value() gives an empty array past
  // the end, so a bare id has an empty action.
  const QList<QByteArray> parts = request.path.mid(QByteArrayLiteral("/api/workspace/").size()).split('/');
  const QString id = foundation::decodeUriComponent(QString::fromUtf8(parts.value(0)));
  if (!sessions_.contains(id)) {
    return errorReply(404, QStringLiteral("Unknown workspace session."));
  }
  const QByteArray action = parts.value(1);
  if (request.method == "DELETE" && parts.size() == 1) {
    sessions_.remove(id);
    return jsonReply(Json{{"closed", true}});
  }
  if (request.method == "POST" && action == "terminal-ticket") {
    // value_or() evaluates its argument either way, so ticketCount_ also rises when a fixed ticket
    // is handed out.
    const QString ticket = fixedTicket_.value_or(newToken("ticket", ++ticketCount_));
    tickets_.insert(ticket);
    return jsonReply(Json{{"ticket", foundation::jsonString(ticket)}});
  }
  // The actions below share this check, so a path outside the root gets 403 even if the action is
  // unknown. Without a path the target is the root.
  const QString relative = queryValue(request, "path");
  const std::optional<QString> target = resolve(relative);
  if (!target) {
    return errorReply(403, QStringLiteral("Path is outside the workspace."));
  }
  if (request.method == "GET" && action == "files") {
    return jsonReply(Json{{"files", listing(*target, relative)}});
  }
  if (request.method == "GET" && action == "file") {
    QFile file(*target);
    if (!file.open(QIODevice::ReadOnly)) {
      return errorReply(404, QStringLiteral("No such file."));
    }
    return jsonReply(Json{{"content", foundation::jsonString(QString::fromUtf8(file.readAll()))}});
  }
  if (request.method == "PUT" && action == "file") {
    QFile file(*target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      return errorReply(500, QStringLiteral("The file could not be written."));
    }
    // An object without "content" leaves the file empty, as opening it has already cut it to
    // nothing.
    file.write(
        QByteArray::fromStdString(foundation::parseJson(request.body).value("content", std::string())));
    return jsonReply(Json{{"saved", true}});
  }
  return errorReply(404, QStringLiteral("Not found."));
}

}  // namespace test
