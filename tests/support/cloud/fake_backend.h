#pragma once

#include "fake_http_server.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <map>
#include <optional>

namespace test {

// The optional backend on a loopback port: client-session pairing (and its DELETE), the chat stream as
// scripted server-sent events, search answers, research runs, the provider list, and a workspace over a
// real folder (connect, list, read, write, terminal ticket, close) that refuses paths leading out of
// it, symbolic links included. Requests must carry a client token it paired or one added as a saved
// credential; others are answered 401. Any route can be told to answer a few requests with a status.
class FakeBackend {
 public:
  static constexpr const char* kSessionPath = "/api/client/session";
  static constexpr const char* kChatPath = "/api/ai/chat/stream";
  static constexpr const char* kSearchPath = "/api/search/answer";
  static constexpr const char* kResearchPath = "/api/research";
  static constexpr const char* kProvidersPath = "/api/ai/providers";
  static constexpr const char* kConnectPath = "/api/workspace/connect";

  // `workspaceRoot`: the folder the workspace shows; without one the workspace routes answer 404.
  explicit FakeBackend(QString workspaceRoot = {});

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
};

}  // namespace test
