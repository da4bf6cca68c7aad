/*
 * Talks to the OLVEK identity service: it prepares an OAuth sign-in with PKCE, checks the
 * callback, trades codes and refresh tokens for sessions, reads the profile and signs out. The
 * verifier and state from generatePKCE must be kept until the callback arrives: the state is
 * compared there and the verifier goes into the code exchange, while the authorize address carries
 * only the challenge made from it. Requests go out through send, which sets the limits and checks
 * the listener. The sessionInvalid flag of a thrown OlvekAuthException tells callers whether a new
 * sign-in is needed.
 */
#include "varnel/services/olvek_auth_service.h"

#include "foundation/errors.h"
#include "foundation/http/http_client.h"
#include "foundation/http/http_response.h"
#include "varnel/services/olvek_auth_exception.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QScopedPointer>
#include <QtDebug>

namespace varnel::services {

namespace {

using foundation::FormatError;
using foundation::Json;
using foundation::http::HttpRequest;
using foundation::http::HttpResponse;

// Uses the operating system's generator, since the verifier and state must be unpredictable. The
// array can start uninitialized because each byte is overwritten.
QByteArray randomBytes(qsizetype count) {
  QByteArray bytes(count, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return bytes;
}

QByteArray bearer(const QString& token) { return "Bearer " + token.toUtf8(); }

// The values of one query parameter, decoded, in order.
QStringList valuesOf(const foundation::QueryItems& items, const QString& name) {
  QStringList values;
  for (const auto& [key, value] : items) {
    if (key == name) {
      values.append(value);
    }
  }
  return values;
}

bool hasUsableAccessToken(const Json& answer) {
  if (!answer.is_object()) {
    return false;
  }
  const auto token = answer.find("access_token");
  // The length is measured without surrounding white space, so padding cannot lift a short token
  // over the minimum. Other fields of the answer are not looked at.
  return token != answer.end() && token->is_string() &&
         foundation::toQString(*token).trimmed().size() >= OlvekAuthService::kMinTokenLength;
}

}  // namespace

PKCEPair OlvekAuthService::generatePKCE() {
  // 32 random bytes give a verifier of 43 characters, the shortest that PKCE allows; the 16 bytes
  // of the state give 22.
  const QString verifier = base64Url(randomBytes(32));
  return PKCEPair{verifier, pkceChallenge(verifier), base64Url(randomBytes(16))};
}

QString OlvekAuthService::pkceChallenge(const QString& verifier) {
  // The hash covers the verifier's characters, not the random bytes behind them, as the S256
  // method requires. Latin-1 loses nothing here, because base64Url yields only ASCII.
  return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

QString OlvekAuthService::buildAuthorizeUrl(const QString& challenge, const QString& state) {
  const foundation::QueryItems parameters{
      {QStringLiteral("response_type"), QStringLiteral("code")},
      {QStringLiteral("client_id"), QString::fromLatin1(kClientId)},
      {QStringLiteral("redirect_uri"), QString::fromLatin1(kRedirectUri)},
      {QStringLiteral("scope"), QString::fromLatin1(kScope)},
      {QStringLiteral("code_challenge"), challenge},
      {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
      {QStringLiteral("state"), state},
  };
  return olvekCloudUrl(QStringLiteral("/v1/identity/oauth/authorize")).toString(QUrl::FullyEncoded) +
         QLatin1Char('?') + foundation::buildQuery(parameters);
}

bool OlvekAuthService::isOAuthCallback(const QString& url) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  // The parts are compared exactly, so /callback/ with a trailing slash is refused, as is a port,
  // user info or a fragment. A query is allowed and left to validateOAuthCallback.
  return parsed && parsed->scheme() == u"olvek-browser" && parsed->host() == u"oauth" &&
         parsed->path() == u"/callback" && parsed->port() < 0 && parsed->userInfo().isEmpty() &&
         !parsed->hasFragment();
}

QString OlvekAuthService::validateOAuthCallback(const QString& callbackUrl, const QString& expectedState) {
  if (!isOAuthCallback(callbackUrl)) {
    throw FormatError(QStringLiteral("Unexpected sign-in callback destination."));
  }
  const foundation::QueryItems items = foundation::queryItems(*foundation::parseUrl(callbackUrl));
  const QStringList states = valuesOf(items, QStringLiteral("state"));
  // A repeated parameter is refused like a missing one, since two values would leave open which
  // one counts. The state is checked before error and code, so nothing else in a callback for
  // another sign-in is acted on.
  if (states.size() != 1 || states.front() != expectedState) {
    throw FormatError(QStringLiteral("Sign-in state does not match this session."));
  }
  if (!valuesOf(items, QStringLiteral("error")).isEmpty()) {
    throw FormatError(QStringLiteral("Sign-in was declined by the account provider."));
  }
  const QStringList codes = valuesOf(items, QStringLiteral("code"));
  if (codes.size() != 1 || codes.front().trimmed().isEmpty()) {
    throw FormatError(QStringLiteral("Authorization code missing in callback."));
  }
  return codes.front();
}

QCoro::Task<Json> OlvekAuthService::exchangeOAuthCode(QString code, QString verifier) {
  foundation::QueryItems fields;
  fields.append({QStringLiteral("grant_type"), QStringLiteral("authorization_code")});
  fields.append({QStringLiteral("client_id"), QString::fromLatin1(kClientId)});
  fields.append({QStringLiteral("code"), code});
  fields.append({QStringLiteral("code_verifier"), verifier});
  // OAuth has the server compare this with the redirect address of the authorize request, so both
  // must use the same constant.
  fields.append({QStringLiteral("redirect_uri"), QString::fromLatin1(kRedirectUri)});
  co_return co_await tokenRequest(std::move(fields));
}

QCoro::Task<Json> OlvekAuthService::refreshSession(QString refreshToken) {
  foundation::QueryItems fields;
  fields.append({QStringLiteral("grant_type"), QStringLiteral("refresh_token")});
  fields.append({QStringLiteral("client_id"), QString::fromLatin1(kClientId)});
  fields.append({QStringLiteral("refresh_token"), refreshToken});
  co_return co_await tokenRequest(std::move(fields));
}

QCoro::Task<void> OlvekAuthService::revokeSession(QString accessToken) {
  HttpRequest request;
  request.method = "POST";
  request.url = olvekCloudUrl(QStringLiteral("/v1/identity/logout"));
  request.headers = {{"Authorization", bearer(accessToken)}, {"Content-Type", "application/json"}};
  request.body = "{}";
  const HttpResponse response = co_await send(std::move(request));
  // A 401 counts as done: the server no longer accepts this token, so there is nothing left to
  // end.
  if (!foundation::http::isSuccessStatus(response.status) && response.status != 401) {
    throw OlvekAuthException(
        QStringLiteral("Signed out of this app. OLVEK could not confirm the server sign-out."));
  }
}

QCoro::Task<OlvekUserProfile> OlvekAuthService::fetchUserProfile(QString accessToken) {
  HttpRequest request;
  request.url = olvekCloudUrl(QStringLiteral("/v1/identity/me"));
  request.headers = {{"Authorization", bearer(accessToken)}};
  const HttpResponse response = co_await send(std::move(request));
  // Only this status sets sessionInvalid here, which makes loadOlvekAccount renew the token and
  // try once more. A 500 leaves it false and goes straight to the caller.
  if (response.status == 401) {
    throw OlvekAuthException(QStringLiteral("Your session has expired. Sign in again."), 401, true);
  }
  if (response.status != 200) {
    throw OlvekAuthException(QStringLiteral("Your OLVEK account could not be loaded. Please retry."),
                             response.status);
  }
  co_return OlvekUserProfile::fromJson(foundation::parseJson(response.body, foundation::kMessageLimits));
}

std::optional<QString> OlvekAuthService::signInPageError(const std::optional<QString>& contentType,
                                                         const QString& pageUrl) {
  const std::optional<QUrl> page = foundation::parseUrl(pageUrl);
  if (!contentType || !page || page->scheme() != u"https" ||
      foundation::urlHost(*page) != foundation::urlHost(olvekCloudOrigin())) {
    return std::nullopt;
  }
  const QString path = page->path();
  const bool identityPath = path.startsWith(QStringLiteral("/identity/")) ||
                            path.startsWith(QStringLiteral("/v1/identity/")) ||
                            path.startsWith(QStringLiteral("/api/v1/identity/"));
  // On these paths JSON means that the service answered with data where a page was expected.
  // Searching for the word also covers types such as application/problem+json; charset=utf-8.
  if (!identityPath || !contentType->toLower().contains(QStringLiteral("json"))) {
    return std::nullopt;
  }
  return QStringLiteral("OLVEK could not continue this sign-in. Start a new sign-in attempt.");
}

QCoro::Task<Json> OlvekAuthService::tokenRequest(foundation::QueryItems fields) {
  HttpRequest request;
  request.method = "POST";
  request.url = olvekCloudUrl(QStringLiteral("/v1/identity/oauth/token"));
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}};
  request.body = foundation::buildQuery(fields).toUtf8();
  const HttpResponse response = co_await send(std::move(request));
  if (foundation::http::isSuccessStatus(response.status)) {
    // An answer that does not decode is refused without the decoder's message, which quotes the body
    // and so could quote a token.
    Json answer;
    try {
      answer = foundation::parseJson(response.body, foundation::kMessageLimits);
    } catch (const foundation::FormatError&) {
      // Null is not an object, so the check below refuses it with the same message as a token that
      // is too short.
      answer = nullptr;
    }
    if (!hasUsableAccessToken(answer)) {
      throw OlvekAuthException(
          QStringLiteral("OLVEK Identity returned an invalid session. Please sign in again."));
    }
    co_return answer;
  }
  // Holds for both grants: a refused code or refresh token calls for a new sign-in. Other
  // statuses, such as 503, leave sessionInvalid false, so callers can tell an outage from a dead
  // session.
  if (response.status == 400 || response.status == 401) {
    throw OlvekAuthException(QStringLiteral("Your sign-in session has expired. Sign in to OLVEK again."),
                             response.status, true);
  }
  throw OlvekAuthException(QStringLiteral("OLVEK Identity is unavailable. Please try again."),
                           response.status);
}

QCoro::Task<HttpResponse> OlvekAuthService::send(HttpRequest request) {
  request.headers.emplaceBack("X-Olvek-Product", "varnel-browser");
  request.headerTimeout = kHeadTimeout;
  request.maxBodyBytes = kMaxAnswerBytes;
  // Tested before a client exists, so no token, code or verifier is sent when the check fails.
  if (!olvekCloudListenerTrusted()) {
    qWarning() << "The identity service's loopback port is held by another user's process; not signing in.";
    throw OlvekAuthException(kUntrustedCloudListener);
  }
  // The deletion is left to the event loop, because this coroutine may be resumed from inside one
  // of the client's own callbacks, where the client must not be destroyed at once.
  QScopedPointer<foundation::http::HttpClient, QScopedPointerDeleteLater> client(
      new foundation::http::HttpClient);
  auto stream = co_await client->open(std::move(request));
  stream->setBodyDeadline(kBodyTimeout);
  QByteArray body = co_await stream->readAll();
  co_return HttpResponse{stream->status(), stream->headers(), std::move(body), stream->url()};
}

QString OlvekAuthService::base64Url(const QByteArray& bytes) {
  // Writes - and _ in place of + and / and leaves out the = padding, so the result needs no
  // escaping in a query; 32 bytes become 43 characters instead of 44.
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace varnel::services
