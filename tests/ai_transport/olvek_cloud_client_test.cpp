/*
 * Drives the cloud client's chat, search, search-page answer and text recognition against a fake
 * cloud, checking both what the caller gets back and what the cloud was sent. The helpers and the
 * extra clients that some tests build share the fixture's guest service, settings and fake cloud,
 * so sessions and message counts carry over from call to call inside a test. A test typically
 * scripts the fake first, with failNext, setChatEvents or a route, then runs the request to its
 * end and reads the recorded requests. Failures are compared as exact text, so rewording a message
 * in the client means changing it here too.
 */
#include "varnel/services/olvek_cloud_client.h"

#include "cloud_test_fixture.h"
#include "foundation/http/http_client.h"
#include "varnel/security/ai_privacy_exception.h"
#include "varnel/services/answer_cap.h"
#include "varnel/services/olvek_auth_service.h"

#include <QTimer>

namespace {

using foundation::Json;
using test::FakeOlvekCloud;
using test::sseEvent;
using varnel::security::AiTransferKind;
using varnel::services::CloudRequestException;
using varnel::services::OlvekAuthService;
using varnel::services::OlvekCloudClient;

// Expected both as the failure of a chat and as the session error kept by the guest service, so
// the two must stay word for word the same.
const QString kExpiredSession = QStringLiteral("Your session has expired. Sign in to OLVEK again.");

// Adds one client bound to the fixture's guest service and guard, and helpers that turn a request
// into a value, so that tests compare text instead of catching exceptions.
class OlvekCloudClientTest : public test::CloudFixture {
 protected:
  // Blocks until the stream has ended; a failure comes back in the outcome beside the pieces that
  // arrived before it. All calls go through client_, so for a guest several of them count as a
  // single request.
  test::StreamOutcome chat(const Json& context = Json::object(), AiTransferKind kind = AiTransferKind::chat) {
    return test::runTask(
        test::collect(client_.streamChat(context, QStringLiteral("What is this?"), {}, kind)));
  }

  // For tests where it matters which client sends: a new client stands for a new request of the
  // user's, while reusing one continues the same request.
  test::StreamOutcome chatWith(OlvekCloudClient& client) {
    return test::runTask(test::collect(client.streamChat(Json::object(), QStringLiteral("What is this?"))));
  }

  // Returns an empty string when the search succeeds, so a test that expects a refusal fails on
  // the comparison instead of passing unnoticed.
  QString searchFailure(int numResults = 10) {
    try {
      test::runTask(client_.searchVarnel(QStringLiteral("cats"), numResults));
    } catch (...) {
      return test::failureText(std::current_exception());
    }
    return {};
  }

  // Initialised while the fixture object is being constructed, before GoogleTest calls SetUp, so
  // guests_ and guard() must be usable as soon as the base class constructor returns.
  OlvekCloudClient client_{guests_, guard()};
};

TEST_F(OlvekCloudClientTest, SignedInChatSendsTheBearerTokenAndTheGuardedContext) {
  // The sign-in dialog's part: the authorize page, its redirect, the code exchange, the saved session.
  const auto pkce = OlvekAuthService::generatePKCE();
  foundation::http::HttpClient browser;
  foundation::http::HttpRequest page;
  page.url = cloud_.server().url(QStringLiteral("/v1/identity/oauth/approve?state=") + pkce.state +
                                 QStringLiteral("&code_challenge=") + pkce.challenge);
  // The callback address is read from the redirect's location header and the redirect is not
  // followed, so nothing has to listen at that address.
  const QString callback = QString::fromUtf8(*test::runTask(browser.send(page)).headers.value("location"));
  // State, challenge and verifier must come from the same generatePKCE call: the state goes into
  // the callback check, whose result is then exchanged together with the verifier.
  const Json tokens = test::runTask(OlvekAuthService::exchangeOAuthCode(
      OlvekAuthService::validateOAuthCallback(callback, pkce.state), pkce.verifier));
  test::runTask(guests_->onLoginSuccess(foundation::toQString(tokens["access_token"]),
                                        tokens["expires_in"].get<qint64>(),
                                        foundation::toQString(tokens["refresh_token"])));
  // Stops the test if the sign-in saved nothing, because the header checks below rest on a stored
  // session.
  ASSERT_TRUE(test::runTask(secure_->read(QStringLiteral("varnel_cloud_session_v2"))).has_value());

  QStringList stages;
  // The note holds a password on purpose: "password: hunter2" must reach the cloud as
  // "password=[REDACTED]", while the harmless pageContent passes unchanged. Stages arrive through
  // the callback and do not mix with the answer's pieces.
  const auto outcome = test::runTask(test::collect(client_.streamChat(
      Json{{"pageContent", "text"}, {"note", "password: hunter2"}}, QStringLiteral("Explain"),
      [&stages](const QString& stage) { stages.append(stage); })));
  EXPECT_EQ(outcome.pieces, (QStringList{"Hello", " there"}));
  EXPECT_EQ(outcome.failure, QString());
  EXPECT_EQ(stages, QStringList{"thinking"});

  const test::FakeRequest sent = cloud_.requestsTo(FakeOlvekCloud::kChatPath).back();
  EXPECT_EQ(sent.header("authorization"),
            "Bearer " + QByteArray::fromStdString(tokens["access_token"].get<std::string>()));
  // The bearer token and the guest device header exclude each other; the guest test below checks
  // the opposite pair.
  EXPECT_FALSE(sent.header("x-guest-device-id").has_value());
  EXPECT_EQ(sent.header("accept"), QByteArray("text/event-stream"));
  EXPECT_EQ(sent.header("x-olvek-product"), QByteArray("varnel-browser"));
  const Json body = foundation::parseJson(sent.body);
  EXPECT_EQ(body["message"], "Explain");
  EXPECT_EQ(body["model"], "auto");
  // Compares the whole object, so a key added to the context fails here as well. The client itself
  // contributes device_id and is_guest to the caller's two keys.
  EXPECT_EQ(body["context"], (Json{{"pageContent", "text"},
                                   {"note", "password=[REDACTED]"},
                                   {"device_id", guests_->deviceId()->toStdString()},
                                   {"is_guest", false}}));
  EXPECT_EQ(guests_->guestMessageCount(), 0);
}

// A build whose cloud runs on this machine sends tokens and chats only while the cloud's port is held
// by this user's process; another user's listener on that port gets nothing, from the chat, the search,
// the text recognition or the token renewal.
TEST_F(OlvekCloudClientTest, ALocalCloudPortHeldByAnotherUserGetsNothing) {
  signIn();
  // Taken after signIn, so that requests made by the sign-in itself are not mistaken for ones that
  // got past the port check.
  const qsizetype before = cloud_.requests().size();
  QList<quint16> asked;
  // The callback takes the place of the check on who holds the port: it notes the port it was
  // asked about and answers false, which must make the client refuse.
  const varnel::services::OlvekCloudOriginOverride heldByOther(cloud_.origin(), [&asked](quint16 port) {
    asked.append(port);
    return false;
  });
  const QString refused = QStringLiteral(
      "The cloud's port on this computer is held by another user's program, so nothing was sent.");
  EXPECT_EQ(chat().failure, refused);
  EXPECT_EQ(searchFailure(), refused);
  try {
    test::runTask(client_.recognizeText(QByteArray("%PDF-1.4"), QStringLiteral("a.pdf")));
    ADD_FAILURE() << "text recognition went ahead";
  } catch (...) {
    EXPECT_EQ(test::failureText(std::current_exception()), refused);
  }
  try {
    test::runTask(OlvekAuthService::refreshSession(QStringLiteral("refresh-token-of-the-user")));
    ADD_FAILURE() << "the renewal went ahead";
  } catch (...) {
    EXPECT_EQ(test::failureText(std::current_exception()), refused);
  }
  EXPECT_EQ(cloud_.requests().size(), before);
  // front() on an empty list is invalid, so the test has to stop here if the check was not
  // consulted at all.
  ASSERT_FALSE(asked.isEmpty());
  EXPECT_EQ(asked.front(), cloud_.origin().port());
}

TEST_F(OlvekCloudClientTest, ATokenAboutToExpireIsRenewedOnceForThreeConcurrentChats) {
  // The token from this sign-in lives 30 seconds, short enough to count as about to expire. The
  // lifetime goes back to 3600 seconds before the chats, so the renewed token is not due for
  // renewal itself and the count can stay at one.
  cloud_.setTokenLifetime(std::chrono::seconds(30));
  signIn();
  cloud_.setTokenLifetime(std::chrono::seconds(3600));
  // All three tasks are created before the first is waited for, so that they need the renewed
  // token at the same time. Waiting for each in turn would let the first finish renewing before
  // the second asked.
  auto first = test::collect(client_.streamChat(Json::object(), QStringLiteral("one")));
  auto second = test::collect(client_.streamChat(Json::object(), QStringLiteral("two")));
  auto third = test::collect(client_.streamChat(Json::object(), QStringLiteral("three")));
  for (auto* task : {&first, &second, &third}) {
    EXPECT_EQ(test::runTask(std::move(*task)).pieces, (QStringList{"Hello", " there"}));
  }
  EXPECT_EQ(cloud_.refreshCount(), 1);
  const auto chats = cloud_.requestsTo(FakeOlvekCloud::kChatPath);
  ASSERT_EQ(chats.size(), 3);
  // The first and the last chat carry the same token, and it is the one now stored, so the waiting
  // chats went out with the renewed token and not with the expiring one.
  EXPECT_EQ(chats[0].header("authorization"), chats[2].header("authorization"));
  EXPECT_EQ(chats[0].header("authorization"), "Bearer " + guests_->accessToken()->toUtf8());
}

TEST_F(OlvekCloudClientTest, A401IsRenewedOnceAndASecondOneClearsTheSession) {
  signIn();
  const QString original = *guests_->accessToken();
  // One 401 stays hidden from the caller: the client renews the token, repeats the chat and
  // delivers the full answer.
  cloud_.failNext(FakeOlvekCloud::kChatPath, 401);
  EXPECT_EQ(chat().pieces, (QStringList{"Hello", " there"}));
  EXPECT_EQ(cloud_.refreshCount(), 1);
  EXPECT_NE(guests_->accessToken(), original);

  // Two 401s in a row: the first causes a renewal, the repeat with the new token meets the second,
  // and the client gives up. The refresh count therefore goes from 1 to 2 and not to 3.
  cloud_.failNext(FakeOlvekCloud::kChatPath, 401, 2);
  EXPECT_EQ(chat().failure, kExpiredSession);
  EXPECT_EQ(cloud_.refreshCount(), 2);
  EXPECT_FALSE(guests_->hasSession());
  EXPECT_EQ(guests_->sessionError(), kExpiredSession);
  // The session must be gone from the secure store as well as from memory, or a restart could
  // bring the refused one back.
  EXPECT_FALSE(test::runTask(secure_->read(QStringLiteral("varnel_cloud_session_v2"))).has_value());
  // Later requests repeat the reason until the user signs in again.
  EXPECT_EQ(chat().failure, kExpiredSession);
}

TEST_F(OlvekCloudClientTest, AGuestSendsFiveChatsAndTheSixthIsRefusedBeforeSending) {
  for (int i = 0; i < 5; ++i) {
    // A new client for each message, because one client counts only once however many chats it
    // sends. Five clients use up the guest's five messages.
    OlvekCloudClient request(guests_, guard());
    EXPECT_EQ(chatWith(request).failure, QString()) << i;
  }
  const auto chats = cloud_.requestsTo(FakeOlvekCloud::kChatPath);
  ASSERT_EQ(chats.size(), 5);
  EXPECT_EQ(chats[0].header("x-guest-device-id"), guests_->deviceId()->toUtf8());
  EXPECT_FALSE(chats[0].header("authorization").has_value());
  EXPECT_EQ(foundation::parseJson(chats[0].body)["context"]["is_guest"], true);
  EXPECT_EQ(guests_->remainingGuestMessages(), 0);

  OlvekCloudClient sixth(guests_, guard());
  // The text carries no HTTP status, unlike the refusal of a 403 from the cloud, since this one is
  // decided before sending. The request count staying at 5 confirms it.
  EXPECT_EQ(chatWith(sixth).failure, QStringLiteral("GUEST_LIMIT_REACHED"));
  EXPECT_EQ(cloud_.requestsTo(FakeOlvekCloud::kChatPath).size(), 5);
}

// One request of the user's may take several chats (an agent task plans each step with one): a guest's
// request counts once, and its later chats go on though that count was the fifth.
TEST_F(OlvekCloudClientTest, AGuestsRequestCountsOnceHoweverManyChatsItTakes) {
  // Sends three chats through one client, the way a task of several steps would.
  const auto threeChats = [this](OlvekCloudClient& request) {
    for (int step = 0; step < 3; ++step) EXPECT_EQ(chatWith(request).failure, QString()) << step;
  };
  OlvekCloudClient first(guests_, guard());
  threeChats(first);
  EXPECT_EQ(guests_->guestMessageCount(), 1);

  // The first client left the count at 1; three more increments bring it to 4, so the next
  // client's first chat is the fifth and last one allowed. Its second and third chats must still
  // pass with the count already at 5.
  for (int used = 1; used < 4; ++used) test::runTask(guests_->incrementGuestMessageCount());
  OlvekCloudClient fifth(guests_, guard());
  threeChats(fifth);
  EXPECT_EQ(guests_->guestMessageCount(), 5);
  // Two clients with three chats each make six chats sent, while the message count stands at five.
  EXPECT_EQ(cloud_.requestsTo(FakeOlvekCloud::kChatPath).size(), 6);

  OlvekCloudClient sixth(guests_, guard());
  EXPECT_EQ(chatWith(sixth).failure, QStringLiteral("GUEST_LIMIT_REACHED"));
  EXPECT_EQ(cloud_.requestsTo(FakeOlvekCloud::kChatPath).size(), 6);
}

// A chat the cloud refused counts nothing, so the request's next accepted chat is the one that counts.
TEST_F(OlvekCloudClientTest, AGuestsRequestCountsAtItsFirstAcceptedChat) {
  // All three chats use the same client: the 502 leaves the count at 0, the next chat raises it to
  // 1, and the third adds nothing.
  cloud_.failNext(FakeOlvekCloud::kChatPath, 502);
  EXPECT_EQ(chat().failure, QStringLiteral("OLVEK Cloud rejected this request. (HTTP 502)"));
  EXPECT_EQ(guests_->guestMessageCount(), 0);
  EXPECT_EQ(chat().failure, QString());
  EXPECT_EQ(chat().failure, QString());
  EXPECT_EQ(guests_->guestMessageCount(), 1);
}

TEST_F(OlvekCloudClientTest, RefusalsByStatusAndSessionKind) {
  // The same status reads differently by session: a 403 tells a guest that the limit is reached,
  // but tells a signed-in user that the request was rejected.
  cloud_.failNext(FakeOlvekCloud::kChatPath, 403);
  EXPECT_EQ(chat().failure, QStringLiteral("GUEST_LIMIT_REACHED (HTTP 403)"));
  cloud_.failNext(FakeOlvekCloud::kChatPath, 401);
  EXPECT_EQ(chat().failure, QStringLiteral("OLVEK Cloud rejected this request. (HTTP 401)"))
      << "a guest is not renewed";
  EXPECT_EQ(cloud_.refreshCount(), 0);
  EXPECT_EQ(guests_->guestMessageCount(), 0) << "only accepted chats count";

  // Signing in halfway switches the kind of session under the same client, which must look it up
  // for each request and not remember it from the guest chats.
  signIn();
  cloud_.failNext(FakeOlvekCloud::kChatPath, 403);
  EXPECT_EQ(chat().failure, QStringLiteral("OLVEK Cloud rejected this request. (HTTP 403)"));
  cloud_.failNext(FakeOlvekCloud::kChatPath, 502);
  EXPECT_EQ(chat().failure, QStringLiteral("OLVEK Cloud rejected this request. (HTTP 502)"));
}

TEST_F(OlvekCloudClientTest, StreamEventsAreReadByNameAndField) {
  // Each case gives the events sent, the pieces expected and the failure, empty for a normal end.
  // Unnamed and "token" events are read; an event named "delta" is skipped. Content wins over
  // delta as soon as it is a string, even an empty one: {"content":"","delta":"d"} yields nothing,
  // whereas a null content yields "d". "[DONE]" ends the reading, and an answer without pieces is
  // a failure. An error key counts even when its value is null. Pieces delivered before a failure
  // are kept.
  const struct {
    const char* name;
    QList<QByteArray> events;
    QStringList pieces;
    QString failure;
  } cases[] = {
      {"content then delta",
       {sseEvent(R"({"content":"a"})", "token"), sseEvent(R"({"delta":"b"})")},
       {"a", "b"},
       {}},
      {"other names skipped",
       {sseEvent(R"({"content":"x"})", "delta"), sseEvent(R"({"content":"y"})", "token")},
       {"y"},
       {}},
      {"empty content hides delta",
       {sseEvent(R"({"content":"","delta":"d"})", "token"), sseEvent(R"({"content":"z"})")},
       {"z"},
       {}},
      {"null content falls back", {sseEvent(R"({"content":null,"delta":"d"})", "token")}, {"d"}, {}},
      {"blank data skipped", {sseEvent("  "), sseEvent(R"({"content":"k"})")}, {"k"}, {}},
      {"done first",
       {sseEvent("[DONE]"), sseEvent(R"({"content":"late"})")},
       {},
       "OLVEK Cloud returned no answer."},
      {"ends without done", {sseEvent(R"({"content":"only"})")}, {"only"}, {}},
      {"not an object",
       {sseEvent(R"({"content":"a"})"), sseEvent("[1]")},
       {"a"},
       "OLVEK Cloud returned an invalid stream event."},
      {"not json", {sseEvent("{oops")}, {}, "OLVEK Cloud returned an invalid stream event."},
      {"error key null",
       {sseEvent(R"({"error":null,"content":"a"})")},
       {},
       "OLVEK Cloud could not generate an answer. Please retry."},
      {"error event",
       {sseEvent(R"({})", "error")},
       {},
       "OLVEK Cloud could not generate an answer. Please retry."},
  };
  signIn();
  for (const auto& c : cases) {
    // Pieces of three bytes: events split anywhere, even inside a character.
    cloud_.setChatEvents(c.events, 3);
    const auto outcome = chat();
    EXPECT_EQ(outcome.pieces, c.pieces) << c.name;
    EXPECT_EQ(outcome.failure, c.failure) << c.name;
  }
}

// A hostile cloud's event of 90,000 keys, under the decoder's size limit: its readers look up a few
// keys, so it is refused as soon as it holds more than a thousand, and nothing after it is read.
TEST_F(OlvekCloudClientTest, AnEventOfTensOfThousandsOfKeysIsRefused) {
  signIn();
  const QByteArray keys = test::objectOfManyKeys(90000);
  // If the object outgrew the decoder's size limit, the decoder could refuse it first, and the
  // number of keys would no longer be what this test checks.
  ASSERT_LT(keys.size(), 1048576);
  cloud_.setChatEvents({sseEvent(R"({"content":"a"})", "token"), sseEvent(keys, "token"),
                        sseEvent(R"({"content":"late"})", "token")});
  const auto outcome = chat();
  EXPECT_EQ(outcome.pieces, QStringList{"a"});
  EXPECT_EQ(outcome.failure, QStringLiteral("OLVEK Cloud returned an invalid stream event."));
}

TEST_F(OlvekCloudClientTest, SwitchingCloudAiOffMidStreamEndsTheAnswerAtTheNextEvent) {
  cloud_.setChatEvents(
      {sseEvent(R"({"content":"first"})"), sseEvent(R"({"content":"second"})"), sseEvent("[DONE]")});
  // The callback passed to collect switches the setting off while the answer is running. The piece
  // already delivered is kept; the next event is checked against the new setting and ends the
  // stream.
  const auto outcome =
      test::runTask(test::collect(client_.streamChat(Json::object(), QStringLiteral("q")), [this] {
        changeSettings([](varnel::PrivacySettings& settings) { settings.cloudAiEnabled = false; });
      }));
  EXPECT_EQ(outcome.pieces, QStringList{"first"});
  EXPECT_EQ(outcome.failure, QStringLiteral("Cloud AI is disabled in Privacy Center."));

  EXPECT_EQ(chat().failure, QStringLiteral("Cloud AI is disabled in Privacy Center."));
  EXPECT_EQ(cloud_.requestsTo(FakeOlvekCloud::kChatPath).size(), 1) << "nothing is sent once it is off";
}

TEST_F(OlvekCloudClientTest, AnAccountChangeOrCancelEndsARunningAnswer) {
  signIn();
  // The logout runs to its end inside the callback, so the account has already changed when the
  // client turns to the next event.
  const auto changed = test::runTask(test::collect(client_.streamChat(Json::object(), QStringLiteral("q")),
                                                   [this] { test::runTask(guests_->onLogout()); }));
  EXPECT_EQ(changed.failure, QStringLiteral("Your account changed. Please try again."));

  // The logout above leaves no session, so this chat and the one after it go out as a guest's.
  const auto cancelled = test::runTask(
      test::collect(client_.streamChat(Json::object(), QStringLiteral("q")), [this] { client_.cancel(); }));
  EXPECT_EQ(cancelled.pieces, QStringList{"Hello"});
  // Either text is accepted, because the test does not fix at which point the cancellation takes
  // hold.
  EXPECT_TRUE(cancelled.failure == QStringLiteral("Request cancelled.") ||
              cancelled.failure == QStringLiteral("The request was cancelled."))
      << cancelled.failure.toStdString();
  EXPECT_EQ(chat().pieces, (QStringList{"Hello", " there"})) << "a later request runs normally";
}

// Whoever cancels an answer may be taking down what the guard reads the privacy settings from (a page
// or a task closing): once cancelled, the answer's next event is not authorised.
TEST_F(OlvekCloudClientTest, ACancelledAnswerNoLongerReadsThePrivacySettings) {
  // One chunk: the second event is already read when the first is cancelled.
  cloud_.setChatEvents({sseEvent(R"({"content":"Hello"})", "token"),
                        sseEvent(R"({"content":" there"})", "token"), sseEvent("[DONE]")},
                       1 << 20);
  int reads = 0;
  // Keeps the fixture's guard as the source of the settings and wraps it in a second guard that
  // counts how often they are read.
  const varnel::security::AiDataGuard stored = guard();
  OlvekCloudClient client(guests_, varnel::security::AiDataGuard([&reads, stored] {
                            ++reads;
                            return stored.settings();
                          }));
  // No count of reads can be -1, so the final comparison also fails if the callback that cancels
  // did not run.
  int readsAtCancel = -1;
  const auto outcome =
      test::runTask(test::collect(client.streamChat(Json::object(), QStringLiteral("q")), [&] {
        client.cancel();
        // Noted right after the cancel, so a single settings read for the second event would make
        // the two numbers differ.
        readsAtCancel = reads;
      }));
  EXPECT_EQ(outcome.pieces, QStringList{"Hello"});
  EXPECT_EQ(reads, readsAtCancel) << outcome.failure.toStdString();
}

TEST_F(OlvekCloudClientTest, SearchClampsRedactsAndKeepsOnlyWebResults) {
  // Of the six entries three survive: the mailto address, the address with a user name and
  // password, and the bare string are dropped. That leaves a.example, c.example and d.example, in
  // the order received.
  cloud_.setSearchAnswer(R"({"results":[
      {"title":"A","url":"https://www.a.example/x","snippet":"s","score":0.5,"published_date":"2024-01-01"},
      {"url":"mailto:ann@example.com"},
      {"url":"https://user:pw@b.example/"},
      "not an object",
      {"url":"https://c.example/","description":"d"},
      {"url":"http://d.example/"}]})");
  // The query is 23 characters plus 600, well over the 500 checked below, and asks for 50 results,
  // which must be lowered to 10.
  const auto results =
      test::runTask(client_.searchVarnel(QStringLiteral("my password is hunter2 ") + QString(600, 'x'), 50));
  ASSERT_EQ(results.size(), 3);
  EXPECT_EQ(results[0].title, QStringLiteral("A"));
  EXPECT_EQ(results[0].site, QStringLiteral("a.example"));
  EXPECT_EQ(results[1].title, QStringLiteral("c.example"));
  EXPECT_EQ(results[1].snippet, QStringLiteral("d"));
  const Json body = foundation::parseJson(cloud_.requestsTo(FakeOlvekCloud::kSearchPath).back().body);
  EXPECT_EQ(body["num_results"], 10);
  EXPECT_EQ(body["freshness"], "any");
  EXPECT_EQ(body["safe_search"], true);
  EXPECT_TRUE(foundation::toQString(body["query"]).startsWith(QStringLiteral("my password=[REDACTED] xxx")));
  EXPECT_LE(foundation::toQString(body["query"]).size(), 500);

  // The lower bound: a request for 0 results is raised to 1.
  EXPECT_EQ(test::runTask(client_.searchVarnel(QStringLiteral("cats"), 0)).size(), 1);
  EXPECT_EQ(foundation::parseJson(cloud_.requestsTo(FakeOlvekCloud::kSearchPath).back().body)["num_results"],
            1);

  // A score of the wrong type fails the whole search, unlike an unusable address, which costs just
  // its own entry.
  cloud_.setSearchAnswer(R"({"results":[{"url":"https://a.example/","score":"high"}]})");
  EXPECT_EQ(searchFailure(), QStringLiteral("The value of \"score\" must be a number."));
  cloud_.failNext(FakeOlvekCloud::kSearchPath, 503);
  EXPECT_EQ(searchFailure(), QStringLiteral("OLVEK search is unavailable. (HTTP 503)"));
  cloud_.server().route("POST", FakeOlvekCloud::kSearchPath,
                        test::FakeReply::json(QByteArray(9 * 1024 * 1024, ' ')));
  EXPECT_EQ(searchFailure(), QStringLiteral("The server's response is too large."));
}

TEST_F(OlvekCloudClientTest, CancelEndsASearchInFlightAndLaterSearchesRun) {
  test::FakeReply slow = test::FakeReply::json(R"({"results":[]})");
  // The reply holds back its head for 5 seconds while the cancel comes after 50 milliseconds, so
  // the search is still waiting for an answer when it is cancelled.
  slow.headDelay = std::chrono::seconds(5);
  cloud_.server().route("POST", FakeOlvekCloud::kSearchPath, slow);
  // Armed before the search starts, because searchFailure blocks until the search ends and the
  // timer can fire only while it waits.
  QTimer::singleShot(std::chrono::milliseconds(50), [this] { client_.cancel(); });
  const QString failure = searchFailure();
  EXPECT_TRUE(failure == QStringLiteral("Request cancelled.") ||
              failure == QStringLiteral("The request was cancelled."))
      << failure.toStdString();

  // The same client searches again, so a cancel must not stick to it. Null results count as an
  // empty list and not as an error.
  cloud_.server().route("POST", FakeOlvekCloud::kSearchPath, test::FakeReply::json(R"({"results":null})"));
  EXPECT_TRUE(test::runTask(client_.searchVarnel(QStringLiteral("cats"))).isEmpty());
}

TEST_F(OlvekCloudClientTest, SearchPageAnswerFallsBackToASentenceWhenTheChatFails) {
  const auto result = test::runTask(client_.getStreamResult(QStringLiteral("cats")));
  EXPECT_EQ(result.answer, QStringLiteral("Hello there"));
  ASSERT_EQ(result.results.size(), 1);
  const Json context =
      foundation::parseJson(cloud_.requestsTo(FakeOlvekCloud::kChatPath).back().body)["context"];
  // The results travel to the chat under a key that marks them as untrusted, reduced to title, url
  // and snippet.
  EXPECT_EQ(context["untrusted_search_results"],
            Json::array(
                {{{"title", "Example"}, {"url", "https://www.example.com/a"}, {"snippet", "An example."}}}));
  EXPECT_EQ(foundation::parseJson(cloud_.requestsTo(FakeOlvekCloud::kSearchPath).back().body)["num_results"],
            8);

  // Only the chat fails here: its error is replaced by a fixed sentence, and the results already
  // found are still returned.
  cloud_.failNext(FakeOlvekCloud::kChatPath, 500);
  const auto fallback = test::runTask(client_.getStreamResult(QStringLiteral("cats")));
  EXPECT_EQ(fallback.answer,
            QStringLiteral("The AI answer is unavailable. You can read the search results below."));
  EXPECT_EQ(fallback.results.size(), 1);
}

// The search page shows the answer only once it is complete: one that goes on and on is cut at the
// answer's limit and says so, and its results still come.
TEST_F(OlvekCloudClientTest, SearchPageAnswerEndsAtTheAnswersLength) {
  QList<QByteArray> events;
  // 25 events of 5,000 characters make 125,000, which has to stay above AnswerCap::kMaxLength or
  // nothing would be cut.
  for (int i = 0; i < 25; ++i)
    events.append(sseEvent(R"({"content":")" + QByteArray(5000, 'y') + R"("})", "token"));
  cloud_.setChatEvents(events);
  const auto result = test::runTask(client_.getStreamResult(QStringLiteral("cats")));
  // The notice comes on top of the limit: kMaxLength characters of the answer, an empty line, then
  // the notice.
  EXPECT_EQ(result.answer, QString(varnel::services::AnswerCap::kMaxLength, u'y') + QStringLiteral("\n\n") +
                               varnel::services::AnswerCap::kLengthReached);
  EXPECT_EQ(result.results.size(), 1);
}

TEST_F(OlvekCloudClientTest, TextRecognitionSendsOneEscapedFilePartWithinTheSizeLimit) {
  // 20 * 1024 * 1024 = 20971520 bytes, the largest size accepted; the 20971521 bytes further down
  // are one too many.
  const QByteArray bytes(20971520, 'b');
  EXPECT_EQ(test::runTask(client_.recognizeText(bytes, QStringLiteral("scan \"1\"\r\n.png"))),
            QStringLiteral("recognised text"));
  const test::FakeRequest upload = cloud_.requestsTo(FakeOlvekCloud::kOcrPath).back();
  const QByteArray type = upload.header("content-type").value_or(QByteArray());
  ASSERT_TRUE(type.startsWith("multipart/form-data; boundary="));
  const QByteArray boundary = type.mid(type.indexOf('=') + 1);
  // Quotes and line breaks in the name are percent-encoded: a bare quote would end the filename
  // early, and a bare line break would begin a new header line in the part.
  EXPECT_TRUE(upload.body.startsWith(
      "--" + boundary +
      "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"scan %221%22%0D%0A.png\""
      "\r\nContent-Type: application/octet-stream\r\n\r\nbbb"));
  EXPECT_TRUE(upload.body.endsWith("bbb\r\n--" + boundary + "--\r\n"));
  EXPECT_FALSE(upload.header("accept").has_value());

  // Gives the failure's text, or an empty string when the recognition succeeds.
  const auto failure = [this](QByteArray data, QString name) {
    try {
      test::runTask(client_.recognizeText(std::move(data), std::move(name)));
    } catch (...) {
      return test::failureText(std::current_exception());
    }
    return QString();
  };
  EXPECT_EQ(failure(QByteArray(20971521, 'b'), QStringLiteral("big.pdf")),
            QStringLiteral("Choose a file smaller than 20 MB."));
  // The name alone decides here, as the content is a single harmless character.
  EXPECT_EQ(failure("x", QStringLiteral("bank-account.pdf")),
            QStringLiteral("Files identified as credentials or verification information must stay local."));
  EXPECT_EQ(cloud_.requestsTo(FakeOlvekCloud::kOcrPath).size(), 1) << "refused before any request";
  cloud_.failNext(FakeOlvekCloud::kOcrPath, 500);
  EXPECT_EQ(failure("x", QStringLiteral("a.png")),
            QStringLiteral("OLVEK Cloud could not process this file. (HTTP 500)"));
  // Comes last because the setting stays off for the rest of the test and would hide the other
  // refusals.
  changeSettings([](varnel::PrivacySettings& settings) { settings.shareUploadedFiles = false; });
  EXPECT_EQ(failure("x", QStringLiteral("a.png")),
            QStringLiteral("Document sharing is disabled in Privacy Center."));
}

}  // namespace
