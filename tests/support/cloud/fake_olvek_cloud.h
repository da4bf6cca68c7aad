#pragma once

#include "fake_http_server.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <map>
#include <optional>

namespace test {

// The Olvek cloud and its identity service on a loopback port: web search, the chat stream as scripted
// server-sent events (optionally split into pieces of a few bytes), text recognition, the OAuth
// authorize page (whose form redirects to "olvek-browser://oauth/callback"), both token grants with
// PKCE checked, sign-out and the profile. Access tokens are three-part tokens whose "exp" claim lies the
// chosen lifetime after the process clock's now; an expired, revoked or unknown token is answered 401.
// Any route can be told to answer a few requests with a chosen status first.
class FakeOlvekCloud {
 public:
  static constexpr const char* kSearchPath = "/v1/varnel/search";
  static constexpr const char* kChatPath = "/v1/chat/stream";
  static constexpr const char* kOcrPath = "/v1/vision/ocr";
  static constexpr const char* kAuthorizePath = "/v1/identity/oauth/authorize";
  static constexpr const char* kApprovePath = "/v1/identity/oauth/approve";
  static constexpr const char* kTokenPath = "/v1/identity/oauth/token";
  static constexpr const char* kLogoutPath = "/v1/identity/logout";
  static constexpr const char* kProfilePath = "/v1/identity/me";

  // `port`: an ephemeral one when 0.
  explicit FakeOlvekCloud(quint16 port = 0);

  QUrl origin() const { return server_.url(QString()); }
  FakeHttpServer& server() { return server_; }
  const QList<FakeRequest>& requests() const { return server_.requests(); }
  QList<FakeRequest> requestsTo(const QByteArray& path) const;

  // The next `count` requests to `path` are answered with `status` and a small JSON error body.
  void failNext(const QByteArray& path, int status, int count = 1);

  // Tokens: how long new access tokens live, and whether token answers carry a refresh token.
  void setTokenLifetime(std::chrono::seconds lifetime) { tokenLifetime_ = lifetime; }
  void setIssuesRefreshToken(bool issues) { issuesRefreshToken_ = issues; }
  // A session as a completed sign-in would get it: {access token, refresh token}.
  std::pair<QString, QString> issueSession();
  // Makes every access token issued so far unusable (answered 401).
  void revokeAccessTokens();
  // A three-part token whose payload holds `claims` (for expiry tests).
  static QString makeToken(const QByteArray& claims);

  // The chat answer: event blocks (see sseEvent) sent in one body, in pieces of `chunkBytes` bytes when
  // not zero, else one piece per block.
  void setChatEvents(QList<QByteArray> blocks, int chunkBytes = 0);
  // One answer per chat request, in order; the last one answers every request after it. A request
  // turned away (a scripted failure, no access) uses up no answer.
  void setChatReplies(QList<QList<QByteArray>> replies, int chunkBytes = 0);
  void setChatDelay(std::chrono::milliseconds delay) { chatDelay_ = delay; }
  void setSearchAnswer(QByteArray json) { searchAnswer_ = std::move(json); }
  void setOcrAnswer(QByteArray json) { ocrAnswer_ = std::move(json); }
  void setProfileAnswer(QByteArray json) { profileAnswer_ = std::move(json); }
  // The authorize page's form redirects with error=access_denied instead of a code.
  void setDeclinesSignIn(bool declines) { declines_ = declines; }

  int refreshCount() const { return refreshCount_; }

 private:
  std::optional<FakeReply> scripted(const FakeRequest& request);
  // Whether the request carries a live access token (a guest carries a device id instead).
  bool authorized(const FakeRequest& request) const;
  bool isGuest(const FakeRequest& request) const;
  QByteArray tokenAnswer();
  FakeReply search(const FakeRequest& request);
  FakeReply chat(const FakeRequest& request);
  FakeReply ocr(const FakeRequest& request);
  FakeReply authorize(const FakeRequest& request);
  FakeReply approve(const FakeRequest& request);
  FakeReply token(const FakeRequest& request);
  FakeReply logout(const FakeRequest& request);
  FakeReply profile(const FakeRequest& request);

  FakeHttpServer server_;
  std::map<QByteArray, QList<int>> failures_;
  std::chrono::seconds tokenLifetime_{3600};
  bool issuesRefreshToken_ = true;
  bool declines_ = false;
  int issued_ = 0;
  int refreshCount_ = 0;
  QSet<QString> accessTokens_;
  QSet<QString> refreshTokens_;
  // Authorization code to the PKCE challenge it was issued for.
  QHash<QString, QString> codes_;
  QList<QList<QByteArray>> chatReplies_;
  int chatChunkBytes_ = 0;
  std::chrono::milliseconds chatDelay_{1};
  QByteArray searchAnswer_;
  QByteArray ocrAnswer_;
  QByteArray profileAnswer_;
};

}  // namespace test
