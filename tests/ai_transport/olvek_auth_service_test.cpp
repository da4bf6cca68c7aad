/*
 * Checks OLVEK sign-in from the first PKCE pair to sign-out. The plain tests cover the pure steps:
 * building the authorize address, recognising and validating the callback, spotting an error page
 * and reading a profile. The fixture tests send real requests to a local fake cloud, with the
 * service's origin overridden to point at it. Most cases sit in tables whose rows differ in one
 * detail, so a row shows which rule decides. Failures are compared by their exact sentence, and
 * where it matters also by status code and by whether the session is to be treated as invalid.
 */
#include "varnel/services/olvek_auth_service.h"

#include "fake_olvek_cloud.h"
#include "foundation/errors.h"
#include "foundation/http/http_client.h"
#include "run_task.h"
#include "varnel/services/olvek_auth_exception.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::FakeOlvekCloud;
using varnel::services::OlvekAuthException;
using varnel::services::OlvekAuthService;
using varnel::services::OlvekCloudOriginOverride;
using varnel::services::OlvekUserProfile;

TEST(OlvekAuthService, PkceMatchesTheRfcExampleAndFreshPairsHaveTheirLengths) {
  // RFC 7636, appendix B.
  EXPECT_EQ(OlvekAuthService::pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
            QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
  const auto pair = OlvekAuthService::generatePKCE();
  const auto second = OlvekAuthService::generatePKCE();
  // Unpadded base64url carries six bits per character, so 43 characters hold 32 bytes (256 / 6,
  // rounded up) and the 22 of the state hold 16 bytes.
  EXPECT_EQ(pair.verifier.size(), 43);
  EXPECT_EQ(pair.challenge, OlvekAuthService::pkceChallenge(pair.verifier));
  EXPECT_EQ(pair.state.size(), 22);
  EXPECT_NE(pair.verifier, second.verifier);
  EXPECT_NE(pair.state, second.state);
  // These values are placed in query strings, where the padding and the two special characters of
  // ordinary base64 would need escaping.
  for (const QString& value : {pair.verifier, pair.challenge, pair.state}) {
    EXPECT_FALSE(value.contains(QLatin1Char('=')) || value.contains(QLatin1Char('+')) ||
                 value.contains(QLatin1Char('/')))
        << value.toStdString();
  }
}

TEST(OlvekAuthService, AuthorizeUrlListsItsParametersInOrderAsQueryComponents) {
  // The override works for as long as this object lives, so it must be a named variable that
  // outlasts the call.
  const OlvekCloudOriginOverride origin(QUrl(QStringLiteral("https://id.olvek.test")));
  // Compared as one string, which fixes both the order and the encoding: spaces in the scope
  // become plus signs, while the colon and slashes of the redirect address become %3A and %2F.
  EXPECT_EQ(
      OlvekAuthService::buildAuthorizeUrl(QStringLiteral("ch-1"), QStringLiteral("st_2")),
      QStringLiteral("https://id.olvek.test/v1/identity/oauth/authorize?response_type=code&client_id=varnel"
                     "&redirect_uri=olvek-browser%3A%2F%2Foauth%2Fcallback"
                     "&scope=openid+profile+email+cloud.read+cloud.write"
                     "&code_challenge=ch-1&code_challenge_method=S256&state=st_2"));
}

TEST(OlvekAuthService, RecognisesOnlyTheExactCallbackAddress) {
  // Scheme and host match in any letter case and the query is ignored. A port, user name, fragment
  // or trailing slash makes it a different address, and text that is no URL answers false instead
  // of failing.
  const struct {
    const char* url;
    bool callback;
  } cases[] = {
      {"olvek-browser://oauth/callback", true},
      {"olvek-browser://oauth/callback?code=a&state=b&extra=1", true},
      {"OLVEK-BROWSER://OAUTH/callback?code=a", true},
      {"olvek-browser://oauth:80/callback?code=a", false},
      {"olvek-browser://user@oauth/callback?code=a", false},
      {"olvek-browser://oauth/callback?code=a#frag", false},
      {"olvek-browser://oauth/callback/?code=a", false},
      {"olvek-browser://other/callback", false},
      {"https://oauth/callback", false},
      {"not a url at all", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OlvekAuthService::isOAuthCallback(QString::fromLatin1(c.url)), c.callback) << c.url;
  }
}

TEST(OlvekAuthService, ValidatesACallbackInTheFixedOrder) {
  // The checks run in the order destination, state, provider error, code. A callback with both an
  // error and a wrong state therefore gets the state sentence, so a declined sign-in is believed
  // only when it belongs to this attempt. A repeated state or code counts as invalid, an empty
  // error parameter still counts as an error, and a code that is blank after decoding counts as
  // missing. In the first row %2B decodes to a plus sign.
  const struct {
    const char* url;
    const char* outcome;  // the code, or the failure sentence
  } cases[] = {
      {"olvek-browser://oauth/callback?code=c%2B1&state=s", "c+1"},
      {"https://example.com/callback?code=c&state=s", "Unexpected sign-in callback destination."},
      {"olvek-browser://oauth/callback?code=c", "Sign-in state does not match this session."},
      {"olvek-browser://oauth/callback?code=c&state=s&state=s", "Sign-in state does not match this session."},
      {"olvek-browser://oauth/callback?error=access_denied&state=wrong",
       "Sign-in state does not match this session."},
      {"olvek-browser://oauth/callback?error=&state=s", "Sign-in was declined by the account provider."},
      {"olvek-browser://oauth/callback?state=s", "Authorization code missing in callback."},
      {"olvek-browser://oauth/callback?code=%20&state=s", "Authorization code missing in callback."},
      {"olvek-browser://oauth/callback?code=a&code=b&state=s", "Authorization code missing in callback."},
  };
  for (const auto& c : cases) {
    QString outcome;
    // The code and the failure sentence land in the same string, so one comparison covers both
    // kinds of row.
    try {
      outcome = OlvekAuthService::validateOAuthCallback(QString::fromLatin1(c.url), QStringLiteral("s"));
    } catch (const foundation::FormatError& error) {
      outcome = error.message();
    }
    EXPECT_EQ(outcome, QString::fromLatin1(c.outcome)) << c.url;
  }
}

TEST(OlvekAuthService, SignInPageErrorOnlyForJsonFromTheIdentityHostOverHttps) {
  const OlvekCloudOriginOverride origin(QUrl(QStringLiteral("https://id.olvek.test")));
  const QString sentence =
      QStringLiteral("OLVEK could not continue this sign-in. Start a new sign-in attempt.");
  // The media type is compared without regard to case or parameters. The address must use https,
  // the identity host and one of the identity paths, so JSON from another host or path is not
  // taken for a sign-in error. A missing type gives no error.
  const struct {
    std::optional<QString> type;
    const char* url;
    bool error;
  } cases[] = {
      {QStringLiteral("application/JSON; charset=utf-8"), "https://id.olvek.test/v1/identity/oauth/authorize",
       true},
      {QStringLiteral("application/json"), "https://id.olvek.test/identity/x", true},
      {QStringLiteral("application/json"), "https://id.olvek.test/api/v1/identity/x", true},
      {QStringLiteral("text/html"), "https://id.olvek.test/v1/identity/oauth/authorize", false},
      {QStringLiteral("application/json"), "https://other.test/v1/identity/x", false},
      {QStringLiteral("application/json"), "http://id.olvek.test/v1/identity/x", false},
      {QStringLiteral("application/json"), "https://id.olvek.test/v1/other", false},
      {std::nullopt, "https://id.olvek.test/v1/identity/x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OlvekAuthService::signInPageError(c.type, QString::fromLatin1(c.url)).has_value(), c.error)
        << c.url;
  }
  // The table checks only whether there is an error; this checks its wording.
  EXPECT_EQ(OlvekAuthService::signInPageError(QStringLiteral("application/json"),
                                              QStringLiteral("https://id.olvek.test/v1/identity/x")),
            sentence);
}

TEST(OlvekUserProfile, ReadsNamesAndPlansWithTheirFallbacks) {
  // The name is taken from profile.full_name, then full_name, then username; the plan from plan,
  // then profile.tier, then tier. In the fourth row "pro" wins over the profile's "team", and "Ann
  // P" wins over "Ann". A null counts as absent and falls through to the default.
  const struct {
    const char* answer;
    const char* name;
    const char* plan;
  } cases[] = {
      {R"({})", "OLVEK User", "free"},
      {R"({"username":"ann","tier":"basic"})", "ann", "basic"},
      {R"({"full_name":"Ann","username":"ann","profile":{"tier":"team"},"tier":"basic"})", "Ann", "team"},
      {R"({"plan":"pro","profile":{"full_name":"Ann P","tier":"team"},"full_name":"Ann"})", "Ann P", "pro"},
      {R"({"profile":null,"email":null})", "OLVEK User", "free"},
  };
  for (const auto& c : cases) {
    const OlvekUserProfile profile = OlvekUserProfile::fromJson(foundation::parseJson(QByteArray(c.answer)));
    EXPECT_EQ(profile.displayName, QString::fromLatin1(c.name)) << c.answer;
    EXPECT_EQ(profile.plan, QString::fromLatin1(c.plan)) << c.answer;
    // No row supplies an email, so both a missing and a null one must read as an empty string.
    EXPECT_EQ(profile.email, QString()) << c.answer;
  }
  // A value of the wrong type is an error, unlike a missing one: falling back here would hide a
  // malformed answer.
  for (const char* bad :
       {R"({"email":5})", R"({"profile":"x"})", R"({"id":1})", R"({"profile":{"avatar_url":2}})"}) {
    EXPECT_THROW(OlvekUserProfile::fromJson(foundation::parseJson(QByteArray(bad))), foundation::FormatError)
        << bad;
  }
}

// Gives each test its own fake cloud. The cloud must be declared before the override, which takes
// its origin while being constructed.
class OlvekAuthServiceServer : public ::testing::Test {
 protected:
  FakeOlvekCloud cloud_;
  OlvekCloudOriginOverride origin_{cloud_.origin()};

  // The failure's message, status and session flag, or "ok".
  template <typename T>
  std::tuple<QString, std::optional<int>, bool> outcome(QCoro::Task<T>&& task) {
    // Only OlvekAuthException becomes a tuple. Another exception type escapes and fails the test,
    // so the service has to translate its transport and parsing errors.
    try {
      test::runTask(std::move(task));
    } catch (const OlvekAuthException& error) {
      return {error.message(), error.statusCode(), error.sessionInvalid()};
    }
    return {QStringLiteral("ok"), std::nullopt, false};
  }
};

TEST_F(OlvekAuthServiceServer, TokenAnswersAndStatusesMapToTheirSentences) {
  const QString expired = QStringLiteral("Your sign-in session has expired. Sign in to OLVEK again.");
  const QString invalid = QStringLiteral("OLVEK Identity returned an invalid session. Please sign in again.");
  const QString unavailable = QStringLiteral("OLVEK Identity is unavailable. Please try again.");
  const auto [access, refresh] = cloud_.issueSession();
  // Runs against the fake's normal token endpoint first, because the loop below replaces that
  // route for the rest of the test.
  EXPECT_EQ(outcome(OlvekAuthService::refreshSession(refresh)),
            std::make_tuple(QStringLiteral("ok"), std::optional<int>(), false));

  // A 200 answer still needs a usable token: ten characters after trimming is too short, eleven is
  // enough, and a number is refused instead of being converted to text. Those failures carry no
  // status. A 400 or 401 marks the session invalid, while a 500 or a redirect counts as an outage
  // and leaves it alone.
  const struct {
    int status;
    QByteArray body;
    std::tuple<QString, std::optional<int>, bool> expected;
  } cases[] = {
      {200, R"({"access_token":"  0123456789  "})", {invalid, std::nullopt, false}},
      {200, R"({"access_token":"01234567890"})", {QStringLiteral("ok"), std::nullopt, false}},
      {200, R"({"access_token":12345678901})", {invalid, std::nullopt, false}},
      {200, R"([1])", {invalid, std::nullopt, false}},
      {400, "{}", {expired, 400, true}},
      {401, "{}", {expired, 401, true}},
      {500, "{}", {unavailable, 500, false}},
      {302, "", {unavailable, 302, false}},
  };
  for (const auto& c : cases) {
    cloud_.server().route("POST", FakeOlvekCloud::kTokenPath, test::FakeReply::json(c.body, c.status));
    EXPECT_EQ(outcome(OlvekAuthService::refreshSession(refresh)), c.expected)
        << c.status << " " << c.body.toStdString();
  }
  // The decoder's own message would quote the body, and with it a token.
  cloud_.server().route("POST", FakeOlvekCloud::kTokenPath,
                        test::FakeReply::json(R"({"access_token":"secret-token-value")"));
  // The body lacks its closing brace, so decoding fails. Matching the full sentence proves that
  // nothing from the body got into the message.
  EXPECT_EQ(outcome(OlvekAuthService::refreshSession(refresh)),
            std::make_tuple(invalid, std::optional<int>(), false));
}

TEST_F(OlvekAuthServiceServer, ExchangesACodeForTheVerifierItWasIssuedFor) {
  const auto pkce = OlvekAuthService::generatePKCE();
  // What the sign-in view does: open the authorize page, submit its form, catch the redirect.
  const QString url = OlvekAuthService::buildAuthorizeUrl(pkce.challenge, pkce.state);
  foundation::http::HttpClient http;
  foundation::http::HttpRequest request;
  request.url = QUrl(url);
  EXPECT_EQ(test::runTask(http.send(request)).status, 200);
  // Stands in for submitting the form: the state and challenge travel in the query, and the fake
  // ties the code it issues to that challenge.
  request.url = cloud_.server().url(QStringLiteral("/v1/identity/oauth/approve?state=") + pkce.state +
                                    QStringLiteral("&code_challenge=") + pkce.challenge);
  const auto redirect = test::runTask(http.send(request));
  // An assertion that stops the test, since everything after it needs the redirect. The client
  // returns the 302 itself, which is what lets the test read the custom-scheme address from the
  // location header.
  ASSERT_EQ(redirect.status, 302);
  const QString callback = QString::fromUtf8(redirect.headers.value("location").value_or(QByteArray()));
  ASSERT_TRUE(OlvekAuthService::isOAuthCallback(callback));
  const QString code = OlvekAuthService::validateOAuthCallback(callback, pkce.state);

  // The failed attempt uses up the code, so the correct verifier is refused right after it with
  // the same sentence.
  EXPECT_EQ(std::get<0>(outcome(OlvekAuthService::exchangeOAuthCode(code, QStringLiteral("wrong-verifier")))),
            QStringLiteral("Your sign-in session has expired. Sign in to OLVEK again."));
  EXPECT_EQ(std::get<0>(outcome(OlvekAuthService::exchangeOAuthCode(code, pkce.verifier))),
            QStringLiteral("Your sign-in session has expired. Sign in to OLVEK again."))
      << "a code is good for one exchange";

  // Approving again with the same pair yields a fresh code, which then succeeds because the right
  // verifier is used on the first try.
  request.url = cloud_.server().url(QStringLiteral("/v1/identity/oauth/approve?state=") + pkce.state +
                                    QStringLiteral("&code_challenge=") + pkce.challenge);
  const QString second = OlvekAuthService::validateOAuthCallback(
      QString::fromUtf8(*test::runTask(http.send(request)).headers.value("location")), pkce.state);
  const Json answer = test::runTask(OlvekAuthService::exchangeOAuthCode(second, pkce.verifier));
  EXPECT_TRUE(answer.contains("refresh_token"));

  // The newest of the three exchanges, the one that succeeded.
  const auto token = cloud_.requestsTo(FakeOlvekCloud::kTokenPath).back();
  EXPECT_EQ(token.header("content-type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
  EXPECT_EQ(token.header("x-olvek-product"), QByteArray("varnel-browser"));
  // The form fields have a fixed order. The code's value varies from run to run, so the check
  // covers the start of the body and its end but not the middle.
  EXPECT_TRUE(token.body.startsWith("grant_type=authorization_code&client_id=varnel&code=code-"));
  EXPECT_TRUE(token.body.endsWith("&redirect_uri=olvek-browser%3A%2F%2Foauth%2Fcallback"));
}

TEST_F(OlvekAuthServiceServer, SignOutCountsA401AsSignedOutAndProfileStatusesMap) {
  const auto [access, refresh] = cloud_.issueSession();
  EXPECT_EQ(std::get<0>(outcome(OlvekAuthService::fetchUserProfile(access))), QStringLiteral("ok"));
  const auto logout = cloud_.requestsTo(FakeOlvekCloud::kProfilePath).back();
  EXPECT_EQ(logout.header("authorization"), "Bearer " + access.toUtf8());

  // This revocation reaches the fake and ends the token for good, which the profile check further
  // down depends on.
  EXPECT_EQ(std::get<0>(outcome(OlvekAuthService::revokeSession(access))), QStringLiteral("ok"));
  EXPECT_EQ(cloud_.requestsTo(FakeOlvekCloud::kLogoutPath).back().body, QByteArray("{}"));
  // Queues one failure for the next request to that path. A 401 means the server no longer knows
  // the session, which is the result sign-out wanted, so it counts as success.
  cloud_.failNext(FakeOlvekCloud::kLogoutPath, 401);
  EXPECT_EQ(std::get<0>(outcome(OlvekAuthService::revokeSession(access))), QStringLiteral("ok"));
  cloud_.failNext(FakeOlvekCloud::kLogoutPath, 500);
  // A failed revocation reports no status and does not mark the session invalid, although the
  // server answered 500: the sentence tells the user that the app itself is signed out.
  EXPECT_EQ(
      outcome(OlvekAuthService::revokeSession(access)),
      std::make_tuple(QStringLiteral("Signed out of this app. OLVEK could not confirm the server sign-out."),
                      std::optional<int>(), false));

  // No failure is queued for this path; the 401 comes from the token having been revoked above. It
  // marks the session invalid, whereas the queued 503 below asks for a retry and does not.
  EXPECT_EQ(outcome(OlvekAuthService::fetchUserProfile(access)),
            std::make_tuple(QStringLiteral("Your session has expired. Sign in again."),
                            std::optional<int>(401), true));
  cloud_.failNext(FakeOlvekCloud::kProfilePath, 503);
  EXPECT_EQ(outcome(OlvekAuthService::fetchUserProfile(access)),
            std::make_tuple(QStringLiteral("Your OLVEK account could not be loaded. Please retry."),
                            std::optional<int>(503), false));
}

}  // namespace
