/*
 * Answers cloud requests by path, either with preset bodies or from the sign-in state it keeps.
 * Each route first uses up a queued failure for its path and otherwise runs its handler. In a
 * sign-in, the authorize page's form leads to approve, which stores the PKCE challenge under a
 * code; the token route redeems that code for a session, whose access token is then looked up on
 * later requests. Search, chat and text recognition also accept a guest, while the profile needs
 * an access token.
 */
#include "fake_olvek_cloud.h"
#include "json_reply.h"

#include "foundation/json.h"
#include "foundation/time.h"
#include "foundation/url.h"

#include <QCryptographicHash>

namespace test {

namespace {

using foundation::Json;

constexpr const char* kCallback = "olvek-browser://oauth/callback";

// The padding is dropped because an S256 challenge is unpadded: a 32-byte digest gives 43
// characters here, not 44, and a trailing "=" would make the comparison in token() fail.
QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

FakeReply cloudError(int status, const char* code) { return jsonReply(Json{{"error", code}}, status); }

// The match is exact, so "bearer x" counts as no token, while "Bearer " with nothing after it
// gives an empty token.
std::optional<QByteArray> bearerOf(const FakeRequest& request) {
  const QByteArray header = request.header("authorization").value_or(QByteArray());
  if (!header.startsWith("Bearer ")) {
    return std::nullopt;
  }
  return header.mid(7);
}

// Reads query strings and form bodies alike. The first match wins, and a missing name looks the
// same as an empty value.
QString queryValue(const QByteArray& text, const char* name) {
  for (const auto& [key, value] : foundation::parseQuery(QString::fromUtf8(text))) {
    if (key == QLatin1String(name)) {
      return value;
    }
  }
  return {};
}

QByteArray queryOf(const FakeRequest& request) {
  const qsizetype mark = request.target.indexOf('?');
  return mark < 0 ? QByteArray() : request.target.mid(mark + 1);
}

// Double quotes are escaped too, which matters because the values are placed inside quoted
// attributes.
QString htmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

FakeOlvekCloud::FakeOlvekCloud(quint16 port) : server_(port) {
  chatReplies_ = {{sseEvent(R"({"stage":"thinking"})", "stage"), sseEvent(R"({"content":"Hello"})", "token"),
                   sseEvent(R"({"content":" there"})", "token"), sseEvent("[DONE]")}};
  searchAnswer_ =
      R"({"results":[{"title":"Example","url":"https://www.example.com/a","snippet":"An example."}]})";
  ocrAnswer_ = R"({"text":"recognised text"})";
  profileAnswer_ = R"({"email":"ann@example.com","full_name":"Ann Example","plan":"pro"})";

  // The routes keep `this`, so the object must stay at the same address while the server runs. A
  // scripted failure returns before the handler, so it changes no session, code or queued chat
  // answer.
  const auto bind = [this](const char* method, const char* path,
                           FakeReply (FakeOlvekCloud::*handler)(const FakeRequest&)) {
    server_.route(method, path, [this, handler](const FakeRequest& request) {
      if (std::optional<FakeReply> reply = scripted(request)) {
        return *reply;
      }
      return (this->*handler)(request);
    });
  };
  bind("POST", kSearchPath, &FakeOlvekCloud::search);
  bind("POST", kChatPath, &FakeOlvekCloud::chat);
  bind("POST", kOcrPath, &FakeOlvekCloud::ocr);
  bind("GET", kAuthorizePath, &FakeOlvekCloud::authorize);
  bind("GET", kApprovePath, &FakeOlvekCloud::approve);
  bind("POST", kTokenPath, &FakeOlvekCloud::token);
  bind("POST", kLogoutPath, &FakeOlvekCloud::logout);
  bind("GET", kProfilePath, &FakeOlvekCloud::profile);
}

QList<FakeRequest> FakeOlvekCloud::requestsTo(const QByteArray& path) const {
  QList<FakeRequest> matching;
  for (const FakeRequest& request : server_.requests()) {
    if (request.path == path) {
      matching.append(request);
    }
  }
  return matching;
}

// Calls add up in order: 500 twice and then 429 once gives 500, 500, 429. A count of zero or less
// adds nothing.
void FakeOlvekCloud::failNext(const QByteArray& path, int status, int count) {
  for (int i = 0; i < count; ++i) {
    failures_[path].append(status);
  }
}

std::optional<FakeReply> FakeOlvekCloud::scripted(const FakeRequest& request) {
  const auto found = failures_.find(request.path);
  // A used-up list stays in the map, so an entry may be present but empty.
  if (found == failures_.end() || found->second.isEmpty()) {
    return std::nullopt;
  }
  return cloudError(found->second.takeFirst(), "scripted_failure");
}

// The signature is a fixed text; authorized() goes by the set of issued tokens, so a token made
// here directly is not accepted.
QString FakeOlvekCloud::makeToken(const QByteArray& claims) {
  return QString::fromLatin1(base64Url(R"({"alg":"none","typ":"JWT"})") + '.' + base64Url(claims) + '.' +
                             base64Url("fake-signature"));
}

std::pair<QString, QString> FakeOlvekCloud::issueSession() {
  ++issued_;
  // Milliseconds are cut to whole seconds: at 1,000,900 ms a lifetime of 3600 gives 4600. A
  // lifetime of zero gives a token that is already expired.
  const qint64 exp = foundation::Time::now().millisecondsSinceEpoch() / 1000 + tokenLifetime_.count();
  // The running number keeps two tokens issued in the same second different; otherwise signing out
  // of one session would end the other.
  const QString access =
      makeToken(QStringLiteral(R"({"sub":"user-1","exp":%1,"jti":"%2"})").arg(exp).arg(issued_).toUtf8());
  const QString refresh = QStringLiteral("refresh-token-%1-").arg(issued_) + QString(24, QLatin1Char('r'));
  accessTokens_.insert(access);
  refreshTokens_.insert(refresh);
  return {access, refresh};
}

// Refresh tokens stay valid, so a client can still get a new session through the refresh grant.
void FakeOlvekCloud::revokeAccessTokens() { accessTokens_.clear(); }

void FakeOlvekCloud::setChatEvents(QList<QByteArray> blocks, int chunkBytes) {
  setChatReplies({std::move(blocks)}, chunkBytes);
}

void FakeOlvekCloud::setChatReplies(QList<QList<QByteArray>> replies, int chunkBytes) {
  // An empty list becomes one answer without events, because chat() takes the first element and
  // needs one to be there.
  chatReplies_ = replies.isEmpty() ? QList<QList<QByteArray>>{{}} : std::move(replies);
  chatChunkBytes_ = chunkBytes;
}

bool FakeOlvekCloud::authorized(const FakeRequest& request) const {
  const std::optional<QByteArray> token = bearerOf(request);
  if (!token || !accessTokens_.contains(QString::fromUtf8(*token))) {
    return false;
  }
  const QList<QByteArray> parts = token->split('.');
  // Only tokens from issueSession() get this far, so the second part is the payload written there.
  const Json claims =
      foundation::parseJson(QByteArray::fromBase64(parts.value(1), QByteArray::Base64UrlEncoding));
  return claims.value("exp", 0.0) * 1000.0 >
         static_cast<double>(foundation::Time::now().millisecondsSinceEpoch());
}

// Any authorization header rules out a guest, so an expired token sent with a device id is still
// answered 401.
bool FakeOlvekCloud::isGuest(const FakeRequest& request) const {
  return !request.header("authorization") && request.header("x-guest-device-id").has_value();
}

// Each call issues a new session. The refresh token is registered even when the answer leaves it
// out.
QByteArray FakeOlvekCloud::tokenAnswer() {
  const auto [access, refresh] = issueSession();
  Json answer{{"access_token", foundation::jsonString(access)},
              {"token_type", "Bearer"},
              {"expires_in", tokenLifetime_.count()}};
  if (issuesRefreshToken_) {
    answer["refresh_token"] = foundation::jsonString(refresh);
  }
  return foundation::dumpJsonUtf8(answer);
}

FakeReply FakeOlvekCloud::search(const FakeRequest& request) {
  if (!authorized(request) && !isGuest(request)) {
    return cloudError(401, "unauthorized");
  }
  return FakeReply::json(searchAnswer_);
}

FakeReply FakeOlvekCloud::chat(const FakeRequest& request) {
  if (!authorized(request) && !isGuest(request)) {
    return cloudError(401, "unauthorized");
  }
  // With answers A and B, the first request takes A, and B stays in the list for every later one.
  const QList<QByteArray> blocks = chatReplies_.size() > 1 ? chatReplies_.takeFirst() : chatReplies_.first();
  FakeReply reply = FakeReply::events(blocks, chatDelay_);
  // The cuts ignore event and character boundaries: 10 bytes in pieces of 4 arrive as 4, 4 and 2.
  if (chatChunkBytes_ > 0) {
    const QByteArray body = blocks.join();
    reply.chunks.clear();
    for (qsizetype at = 0; at < body.size(); at += chatChunkBytes_) {
      reply.chunks.append(body.mid(at, chatChunkBytes_));
    }
  }
  return reply;
}

FakeReply FakeOlvekCloud::ocr(const FakeRequest& request) {
  if (!authorized(request) && !isGuest(request)) {
    return cloudError(401, "unauthorized");
  }
  return FakeReply::json(ocrAnswer_);
}

FakeReply FakeOlvekCloud::authorize(const FakeRequest& request) {
  const QByteArray query = queryOf(request);
  if (queryValue(query, "response_type") != u"code" || queryValue(query, "client_id") != u"varnel" ||
      queryValue(query, "redirect_uri") != QLatin1String(kCallback) ||
      queryValue(query, "code_challenge_method") != u"S256" ||
      queryValue(query, "code_challenge").isEmpty()) {
    return FakeReply::text("<!doctype html><title>Bad request</title><p>Invalid sign-in request.", 400,
                           "text/html");
  }
  // The hidden fields carry the state and challenge to approve(), as nothing is stored at this
  // step. All three values are filled in by one call, so a "%3" inside the state stays plain text.
  const QString page = QStringLiteral(
                           "<!doctype html><html><head><title>Sign in to OLVEK</title></head><body>"
                           "<form id=\"signin\" method=\"get\" action=\"%1\">"
                           "<input type=\"hidden\" name=\"state\" value=\"%2\">"
                           "<input type=\"hidden\" name=\"code_challenge\" value=\"%3\">"
                           "<button id=\"approve\" type=\"submit\">Sign in</button></form></body></html>")
                           .arg(QLatin1String(kApprovePath), htmlEscaped(queryValue(query, "state")),
                                htmlEscaped(queryValue(query, "code_challenge")));
  return FakeReply::text(page.toUtf8(), 200, "text/html; charset=utf-8");
}

FakeReply FakeOlvekCloud::approve(const FakeRequest& request) {
  const QByteArray query = queryOf(request);
  // Encoded again so that a "&" or "#" in the state cannot end the parameter early.
  const QString state = foundation::encodeQueryComponent(queryValue(query, "state"));
  if (declines_) {
    return FakeReply::redirect(302, QByteArray(kCallback) + "?error=access_denied&state=" + state.toUtf8());
  }
  const QString code = QStringLiteral("code-%1").arg(codes_.size() + 1);
  codes_.insert(code, queryValue(query, "code_challenge"));
  return FakeReply::redirect(302,
                             QByteArray(kCallback) + "?code=" + code.toUtf8() + "&state=" + state.toUtf8());
}

FakeReply FakeOlvekCloud::token(const FakeRequest& request) {
  const QString grant = queryValue(request.body, "grant_type");
  if (queryValue(request.body, "client_id") != u"varnel") {
    return cloudError(401, "invalid_client");
  }
  if (grant == u"authorization_code") {
    const QString code = queryValue(request.body, "code");
    const QString verifier = queryValue(request.body, "code_verifier");
    const QByteArray challenge =
        base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
    // Taking the code removes it before the verifier and redirect address are compared, so a
    // failed attempt uses it up as well.
    if (!codes_.contains(code) || codes_.take(code) != QString::fromLatin1(challenge) ||
        queryValue(request.body, "redirect_uri") != QLatin1String(kCallback)) {
      return cloudError(400, "invalid_grant");
    }
    return FakeReply::json(tokenAnswer());
  }
  if (grant == u"refresh_token") {
    // Counted before the lookup, so refused refresh tokens count too, but scripted failures and a
    // wrong client id do not.
    ++refreshCount_;
    // The token is not removed, so it can be used again, and earlier sessions stay valid beside
    // the new one.
    if (!refreshTokens_.contains(queryValue(request.body, "refresh_token"))) {
      return cloudError(401, "invalid_grant");
    }
    return FakeReply::json(tokenAnswer());
  }
  return cloudError(400, "unsupported_grant_type");
}

// Ends only the access token sent; the answer is the same with an unknown token or none, and
// refresh tokens are kept.
FakeReply FakeOlvekCloud::logout(const FakeRequest& request) {
  if (const std::optional<QByteArray> token = bearerOf(request)) {
    accessTokens_.remove(QString::fromUtf8(*token));
  }
  return FakeReply::json("{}");
}

FakeReply FakeOlvekCloud::profile(const FakeRequest& request) {
  if (!authorized(request)) {
    return cloudError(401, "unauthorized");
  }
  return FakeReply::json(profileAnswer_);
}

}  // namespace test
