#pragma once

#include "fake_http_server.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

#include <chrono>
#include <map>
#include <optional>

namespace test {

// The optional backend on a loopback port: client-session pairing (and its DELETE), the chat stream as
// scripted server-sent events, search answers, research runs, the provider list, and a workspace over a
// real folder (connect, list, read, write, terminal ticket, close) that refuses paths leading out of
// it, symbolic links included, and the workspace terminal: a WebSocket at /ws/workspace on the same
// port, opened with a one-time ticket, that answers each stdin line with a stdout frame holding that
// line (no shell runs). Requests must carry a client token it paired or one added as a saved
// credential; others are answered 401. Any route can be told to answer a few requests with a status
// or later than the others.
class FakeBackend {
 public:
  static constexpr const char* kSessionPath = "/api/client/session";
  static constexpr const char* kChatPath = "/api/ai/chat/stream";
  static constexpr const char* kSearchPath = "/api/search/answer";
  static constexpr const char* kResearchPath = "/api/research";
  static constexpr const char* kProvidersPath = "/api/ai/providers";
  static constexpr const char* kConnectPath = "/api/workspace/connect";
  static constexpr const char* kTerminalPath = "/ws/workspace";

  // `workspaceRoot`: the folder the workspace shows; without one the workspace routes answer 404.
  explicit FakeBackend(QString workspaceRoot = {});
  ~FakeBackend();
  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  // "http://127.0.0.1:PORT", the form the browser stores.
  QString origin() const;
  FakeHttpServer& server() { return server_; }
  const QList<FakeRequest>& requests() const { return server_.requests(); }
  QList<FakeRequest> requestsTo(const QByteArray& path) const;

  void failNext(const QByteArray& path, int status, int count = 1);
  // Pairing answers carry this expiry (none when unset) or, when set, this whole answer.
  void setPairingLifetime(std::optional<std::chrono::seconds> lifetime) { pairingLifetime_ = lifetime; }
  void setPairingAnswer(std::optional<FakeReply> reply) { pairingAnswer_ = std::move(reply); }
  // A credential the user saved in the browser's settings.
  void addCredential(const QString& token) { tokens_.insert(token); }
  void setChatEvents(QList<QByteArray> blocks) { chatBlocks_ = std::move(blocks); }
  void setChatDelay(std::chrono::milliseconds delay) { chatDelay_ = delay; }

  // The next requests to the path (query left out) are answered after the delay.
  void delayNext(const QByteArray& path, std::chrono::milliseconds delay, int count = 1);
  // Terminal tickets are this text instead of fresh ones.
  void setTicket(std::optional<QString> ticket) { fixedTicket_ = std::move(ticket); }
  // The WebSocket handshake is answered after the delay.
  void setHandshakeDelay(std::chrono::milliseconds delay) { handshakeDelay_ = delay; }
  // Sends a text frame on every open terminal.
  void sendTerminalFrame(const QString& frame);
  // The text frames the terminals received, in order.
  const QStringList& terminalInput() const { return terminalInput_; }
  int openTerminals() const;
  // Terminal sockets the client closed before their handshake was answered.
  int abandonedHandshakes() const { return abandonedHandshakes_; }

  int pairingCount() const { return pairingCount_; }
  // Client tokens still valid (paired or added, not revoked).
  const QSet<QString>& validTokens() const { return tokens_; }

 private:
  std::optional<FakeReply> scripted(const FakeRequest& request);
  bool authorized(const FakeRequest& request) const;
  FakeReply pair(const FakeRequest& request);
  FakeReply revoke(const FakeRequest& request);
  FakeReply workspace(const FakeRequest& request);
  // The absolute path of a workspace path, or nothing when it leads out of the root.
  std::optional<QString> resolve(const QString& path) const;
  void acceptTerminal(QTcpSocket* socket, const FakeRequest& request);
  void serveTerminal(QWebSocket* socket);

  FakeHttpServer server_;
  QString root_;
  std::map<QByteArray, QList<int>> failures_;
  std::optional<std::chrono::seconds> pairingLifetime_;
  std::optional<FakeReply> pairingAnswer_;
  QSet<QString> tokens_;
  QSet<QString> sessions_;
  QList<QByteArray> chatBlocks_;
  std::chrono::milliseconds chatDelay_{1};
  int pairingCount_ = 0;
  std::map<QByteArray, QList<std::chrono::milliseconds>> delays_;
  QSet<QString> tickets_;
  int ticketCount_ = 0;
  std::optional<QString> fixedTicket_;
  std::chrono::milliseconds handshakeDelay_{0};
  QWebSocketServer terminals_{QStringLiteral("fake-backend"), QWebSocketServer::NonSecureMode};
  QList<QPointer<QWebSocket>> terminalSockets_;
  QStringList terminalInput_;
  int abandonedHandshakes_ = 0;
};

}  // namespace test
