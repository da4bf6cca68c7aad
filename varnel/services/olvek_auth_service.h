#pragma once

#include "foundation/http/http_request.h"
#include "foundation/http/http_response.h"
#include "foundation/json.h"
#include "foundation/url.h"
#include "varnel/services/olvek_user_profile.h"
#include "varnel/services/pkce_pair.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace varnel::services {

// The Olvek account protocol: the OAuth 2.0 authorization-code sign-in with PKCE (S256), token
// refresh, server sign-out and the account profile. Stateless; the session itself is the
// GuestManager's. Requests go to the identity origin (olvekCloudOrigin), never follow redirects and
// fail with the HTTP layer's error when the service cannot be reached. No token, code or callback
// address appears in any error text or log.
class OlvekAuthService {
 public:
  static constexpr const char* kClientId = "varnel";
  static constexpr const char* kRedirectUri = "olvek-browser://oauth/callback";
  static constexpr const char* kScope = "openid profile email cloud.read cloud.write";
  static constexpr std::chrono::seconds kHeadTimeout{25};
  static constexpr std::chrono::seconds kBodyTimeout{15};
  // No identity answer is anywhere near this; a larger one is refused rather than held in memory.
  static constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;
  // A stored token shorter than this is no session.
  static constexpr qsizetype kMinTokenLength = 11;

  // A fresh verifier (32 random bytes), its challenge and a state (16 random bytes), all base64url
  // without padding.
  static PKCEPair generatePKCE();
  // The S256 challenge of a verifier: base64url of the SHA-256 of its ASCII bytes, without padding.
  static QString pkceChallenge(const QString& verifier);
  // The authorize page for the sign-in web view, its seven parameters in the fixed order.
  static QString buildAuthorizeUrl(const QString& challenge, const QString& state);
  // Whether an address is our redirect URI (a query allowed; no port, user information or fragment).
  static bool isOAuthCallback(const QString& url);
  // The authorization code of a caught callback. Raises foundation::FormatError with the reason when
  // the address, the state, an error answer or the code is not what this attempt expects.
  static QString validateOAuthCallback(const QString& callbackUrl, const QString& expectedState);

  // The token answer (a JSON object with a usable "access_token"). Raise OlvekAuthException.
  static QCoro::Task<foundation::Json> exchangeOAuthCode(QString code, QString verifier);
  static QCoro::Task<foundation::Json> refreshSession(QString refreshToken);
  // Signs the token out at the server; a 401 counts as signed out.
  static QCoro::Task<void> revokeSession(QString accessToken);
  static QCoro::Task<OlvekUserProfile> fetchUserProfile(QString accessToken);

  // The sentence to show when the sign-in view shows a JSON document of the identity service instead
  // of its sign-in form; nothing otherwise.
  static std::optional<QString> signInPageError(const std::optional<QString>& contentType,
                                                const QString& pageUrl);

 private:
  static QCoro::Task<foundation::Json> tokenRequest(foundation::QueryItems fields);
  static QCoro::Task<foundation::http::HttpResponse> send(foundation::http::HttpRequest request);
  static QString base64Url(const QByteArray& bytes);
};

}  // namespace varnel::services
