/*
 * Runs the backend client against a fake HTTP backend that records what reaches it, and checks
 * both the failure texts and the recorded requests. Before a request goes out, the client applies
 * the privacy switches, the origin rules and, on loopback, a port ownership check, and it needs a
 * credential that is either saved or obtained by pairing. Many tests therefore assert on the
 * recorded list, since a locally refused request must leave it unchanged. The fixture serves a
 * temporary directory as the workspace root, and the secure store is shared by the clients a test
 * builds, so a credential saved there reaches them too.
 */
#include "varnel/services/varnel_api.h"

#include "cloud_test_fixture.h"
#include "fake_backend.h"
#include "foundation/provider_container.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/security/ai_privacy_exception.h"
#include "varnel/services/backend_token_store.h"
#include "varnel/services/loopback_listener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using foundation::Json;
using test::FakeBackend;
using test::sseEvent;
using varnel::security::AiTransferKind;
using varnel::services::BackendChatMessage;
using varnel::services::BackendTokenStore;
using varnel::services::LoopbackListener;
using varnel::services::VarnelApi;

const QString kStopped = QStringLiteral("Request stopped.");
// Covers an error status from the backend and also a port check that refuses once a credential is
// in hand. A refusal before pairing gives the pairing message instead.
const QString kRejected =
    QStringLiteral("The configured backend rejected or could not complete this request.");

class VarnelApiTest : public test::CloudFixture {
 protected:
  // The body runs after the member initialisers, so backend_ already serves root_ when
  // src/main.txt appears in it.
  VarnelApiTest() {
    QDir(root_.path()).mkpath(QStringLiteral("src"));
    QFile file(root_.filePath(QStringLiteral("src/main.txt")));
    file.open(QIODevice::WriteOnly);
    file.write("hello");
  }

  std::unique_ptr<VarnelApi> makeApi(const QString& origin, VarnelApi::LocalPortCheck check = {}) {
    return std::make_unique<VarnelApi>(origin, secure_, guard(), std::move(check));
  }

  // Runs the task to its end and returns the exception's text, or a null string if nothing was
  // thrown. Comparing with QString() therefore asserts success; the task's value is dropped.
  template <typename T>
  QString failure(QCoro::Task<T>&& task) {
    try {
      test::runTask(std::move(task));
    } catch (...) {
      return test::failureText(std::current_exception());
    }
    return {};
  }

  // The message carries a password on purpose, so each chat that is sent also exercises redaction.
  // Failures come back in the outcome next to the pieces received before them, not as an
  // exception.
  test::StreamOutcome chat(VarnelApi& api, VarnelApi::AbortRegistration registration = {}) {
    return test::runTask(test::collect(api.streamChat(
        Json{{"pageContent", "page"}}, {{QStringLiteral("user"), QStringLiteral("my password is hunter2")}},
        std::move(registration), QStringLiteral("openai"), AiTransferKind::chat)));
  }

  // Declaration order matters: backend_ needs the path of root_, and api_ needs the origin of
  // backend_. Destruction runs the other way, so the client goes before its server.
  QTemporaryDir root_;
  FakeBackend backend_{root_.path()};
  std::unique_ptr<VarnelApi> api_ = makeApi(backend_.origin());
};

TEST_F(VarnelApiTest, OriginRulesAllowHttpsAndLoopbackHttpOnly) {
  const QString refused = QStringLiteral("Use HTTPS or HTTP localhost for the backend origin.");
  const QString needsCredential = QStringLiteral("Configure a backend access credential in Settings.");
  const QString pairing =
      QStringLiteral("Local backend pairing failed. Configure an access credential in Settings.");
  // Three outcomes tell how far an origin gets. An accepted HTTPS origin stops at the missing
  // credential, loopback HTTP goes on to pairing and fails at the port check, and the rest are
  // refused as origins. A bare trailing slash is accepted, but a path, query, fragment or user
  // info is not.
  const struct {
    const char* origin;
    QString outcome;
  } cases[] = {
      {"https://backend.example", needsCredential},
      {"https://backend.example:8443/", needsCredential},
      {"http://localhost:9", pairing},
      {"http://127.0.0.1:9", pairing},
      {"http://[::1]:9", pairing},
      {"http://backend.example", refused},
      {"https://backend.example/api", refused},
      {"https://backend.example/?x=1", refused},
      {"https://backend.example/#top", refused},
      {"https://user:pw@backend.example", refused},
      {"ftp://backend.example", refused},
      {"not a url", refused},
  };
  for (const auto& c : cases) {
    // The port check refuses, so nothing is sent anywhere.
    auto api = makeApi(QString::fromLatin1(c.origin), [](quint16) { return false; });
    EXPECT_EQ(failure(api->listAiProviders()), c.outcome) << c.origin;
  }
}

TEST_F(VarnelApiTest, WithTheBackendSwitchOffOnlyTheSessionRevocationIsSent) {
  changeSettings([](varnel::PrivacySettings& settings) { settings.backendEnabled = false; });
  const QString off = QStringLiteral("Enable the optional backend in Privacy Center before connecting.");
  EXPECT_EQ(failure(api_->listAiProviders()), off);
  EXPECT_EQ(failure(api_->connectWorkspace()), off);
  EXPECT_EQ(failure(api_->research(QStringLiteral("q"))), off);
  EXPECT_EQ(chat(*api_).failure, off);
  EXPECT_TRUE(backend_.requests().isEmpty());

  // Revocation has to work with the switch off, or a user who turned the backend off could not
  // withdraw its session. This client has no token yet, so it pairs first and then deletes, which
  // makes two requests.
  EXPECT_EQ(failure(api_->revokeLocalSession()), QString());
  ASSERT_EQ(backend_.requests().size(), 2);
  EXPECT_EQ(backend_.requests()[0].method, QByteArray("POST")) << "paired first";
  EXPECT_EQ(backend_.requests()[1].method, QByteArray("DELETE"));
  EXPECT_TRUE(backend_.validTokens().isEmpty());
}

TEST_F(VarnelApiTest, ThreeConcurrentRequestsPairOnceAndAChatStreams) {
  // QCoro tasks start when called, so all three requests are under way before the first is
  // awaited. They must share one pairing instead of each starting its own.
  auto first = api_->listAiProviders();
  auto second = api_->connectWorkspace();
  auto third = api_->listAiProviders();
  EXPECT_EQ(test::runTask(std::move(first)).size(), 2u);
  EXPECT_EQ(test::runTask(std::move(second))["cwd"], "/");
  EXPECT_EQ(test::runTask(std::move(third))[0]["name"], "openai");
  EXPECT_EQ(backend_.pairingCount(), 1);

  const auto outcome = chat(*api_);
  EXPECT_EQ(outcome.pieces, (QStringList{"Backend", " answer"}));
  EXPECT_EQ(outcome.failure, QString());
  const test::FakeRequest pairing = backend_.requestsTo(FakeBackend::kSessionPath).front();
  EXPECT_EQ(pairing.header("x-varnel-client"), QByteArray("native-browser"));
  EXPECT_EQ(pairing.body, QByteArray("{}"));
  const test::FakeRequest sent = backend_.requestsTo(FakeBackend::kChatPath).back();
  EXPECT_EQ(sent.header("content-type"), QByteArray("application/json"));
  // The whole body is compared, so an extra field would fail too. Redaction rewrites the phrase as
  // well as the value: "password is ..." becomes "password=[REDACTED]".
  EXPECT_EQ(foundation::parseJson(sent.body),
            (Json{{"provider", "openai"},
                  {"messages", Json::array({{{"role", "user"}, {"content", "my password=[REDACTED]"}}})},
                  {"context", Json{{"pageContent", "page"}}}}));
  EXPECT_EQ(backend_.pairingCount(), 1);
}

TEST_F(VarnelApiTest, PairingAnswersAndExpiryDecideWhetherToPairAgain) {
  // A lifetime of 5 s lies inside the 10 s margin, so the second call cannot reuse the first token
  // and pairs again. The fresh token still serves the request it was fetched for.
  backend_.setPairingLifetime(std::chrono::seconds(5));
  EXPECT_EQ(failure(api_->listAiProviders()), QString());
  EXPECT_EQ(failure(api_->listAiProviders()), QString());
  EXPECT_EQ(backend_.pairingCount(), 2) << "a token within 10 s of its expiry is not used";

  // Valid JSON, but the token has 31 characters and is refused as too short. A new client is built
  // for each answer because it holds no earlier token and has to pair.
  backend_.setPairingAnswer(test::FakeReply::json(R"({"client_token":")" + QByteArray(31, 'x') + R"("})"));
  EXPECT_EQ(failure(makeApi(backend_.origin())->listAiProviders()),
            QStringLiteral("Invalid backend client session."));
  // The string and the object are left open, so this body does not parse. The failure must be the
  // same fixed text, with nothing of the reply's token quoted in it.
  backend_.setPairingAnswer(
      test::FakeReply::json(R"({"client_token":"secret-credential-)" + QByteArray(40, 'x')));
  EXPECT_EQ(failure(makeApi(backend_.origin())->listAiProviders()),
            QStringLiteral("Invalid backend client session."));
  backend_.setPairingAnswer(test::FakeReply::json("{}", 500));
  EXPECT_EQ(failure(makeApi(backend_.origin())->listAiProviders()),
            QStringLiteral("Local backend pairing failed. Configure an access credential in Settings."));
}

TEST_F(VarnelApiTest, A401ForgetsTheCredentialSoTheNextRequestPairsAgain) {
  EXPECT_EQ(failure(api_->listAiProviders()), QString());
  // The 401 is reported to the caller, not retried within the same call. The next call finds no
  // credential and pairs, taking the count from 1 to 2; the 500 further down leaves it at 2.
  backend_.failNext(FakeBackend::kProvidersPath, 401);
  EXPECT_EQ(failure(api_->listAiProviders()), kRejected);
  EXPECT_EQ(failure(api_->listAiProviders()), QString());
  EXPECT_EQ(backend_.pairingCount(), 2);
  backend_.failNext(FakeBackend::kProvidersPath, 500);
  EXPECT_EQ(failure(api_->listAiProviders()), kRejected);
  EXPECT_EQ(failure(api_->listAiProviders()), QString());
  EXPECT_EQ(backend_.pairingCount(), 2) << "other statuses keep it";
}

TEST_F(VarnelApiTest, ALoopbackPortHeldByAnotherUserGetsNoRequestPairedOrNot) {
  auto refusing = makeApi(backend_.origin(), [](quint16) { return false; });
  EXPECT_EQ(failure(refusing->listAiProviders()),
            QStringLiteral("Local backend pairing failed. Configure an access credential in Settings."));
  EXPECT_TRUE(backend_.requests().isEmpty());

  // A saved credential skips the pairing, not the check.
  const QString saved(40, QLatin1Char('k'));
  // The backend would accept this credential, so the empty request list below can only come from
  // the port check.
  backend_.addCredential(saved);
  test::runTask(BackendTokenStore(secure_).save(backend_.origin(), saved));
  EXPECT_EQ(failure(refusing->listAiProviders()), kRejected);
  EXPECT_EQ(chat(*refusing).failure, kRejected);
  EXPECT_TRUE(backend_.requests().isEmpty());
}

TEST_F(VarnelApiTest, APortThatChangesHandsAfterPairingGetsNoFurtherRequest) {
  bool ours = true;
  QList<quint16> asked;
  auto api = makeApi(backend_.origin(), [&](quint16 port) {
    asked.append(port);
    return ours;
  });
  const Json session = test::runTask(api->connectWorkspace());
  const QString id = foundation::toQString(session["sessionId"]);
  EXPECT_EQ(asked, QList<quint16>({backend_.server().port(), backend_.server().port()}))
      << "the pairing and the request each";

  // The client still holds its token from here on, yet reads, writes, searches and even the
  // revocation must stop before sending. Ownership is asked again for each request, not remembered
  // from the pairing.
  ours = false;
  const qsizetype sent = backend_.requests().size();
  EXPECT_EQ(failure(api->readWorkspaceFile(id, QStringLiteral("src/main.txt"))), kRejected);
  EXPECT_EQ(failure(api->writeWorkspaceFile(id, QStringLiteral("src/x.txt"), QStringLiteral("x"))),
            kRejected);
  EXPECT_EQ(failure(api->searchAnswer(QStringLiteral("q"), std::nullopt)), kRejected);
  EXPECT_EQ(failure(api->revokeLocalSession()), kRejected);
  EXPECT_EQ(backend_.requests().size(), sent);

  // The terminal's socket follows its ticket at once: a port taken meanwhile gets no address to it.
  const QByteArray ticketPath = "/api/workspace/" + id.toUtf8() + "/terminal-ticket";
  // This check passes until the backend has recorded a ticket request and fails from then on. The
  // ticket is therefore fetched once, and the refusal falls between receiving it and handing out
  // the socket address.
  auto terminal = makeApi(backend_.origin(),
                          [this, ticketPath](quint16) { return backend_.requestsTo(ticketPath).isEmpty(); });
  EXPECT_EQ(failure(terminal->workspaceTerminalUri(id)), kRejected);
  EXPECT_EQ(backend_.requestsTo(ticketPath).size(), 1);
}

TEST_F(VarnelApiTest, LoopbackListenerOwnershipIsReadFromTheKernelTables) {
  const QByteArray header =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
  // Builds one table row in the kernel's layout. Ports are hexadecimal, so 2253 is 8787, the port
  // asked for below, and state 0A marks a listening socket.
  const auto row = [](const char* local, const char* state, int uid) {
    return QByteArray("   0: ") + local + " 00000000:0000 " + state +
           " 00000000:00000000 00:00000000 00000000  " + QByteArray::number(uid) +
           "        0 1 1 0000000000000000 100 0 0 10 0\n";
  };
  const QByteArray noTcp6 = header;
  // The port counts as owned if a listener reachable over loopback exists and every such listener
  // belongs to the given user or root. One foreign listener on ::1 spoils the result even beside
  // our own, while one bound to another interface is ignored. No listener at all counts as not
  // owned.
  const struct {
    const char* name;
    QByteArray tcp;
    QByteArray tcp6;
    bool owned;
  } cases[] = {
      {"own loopback listener", header + row("0100007F:2253", "0A", 1000), noTcp6, true},
      {"root's wildcard listener", header + row("00000000:2253", "0A", 0), noTcp6, true},
      {"another user's", header + row("0100007F:2253", "0A", 1001), noTcp6, false},
      {"another user's on ::", noTcp6, header + row("00000000000000000000000000000000:2253", "0A", 1001),
       false},
      {"another user's on ::1 beside ours", header + row("0100007F:2253", "0A", 1000),
       header + row("00000000000000000000000001000000:2253", "0A", 1001), false},
      {"nobody listening", header + row("0100007F:2253", "01", 1001), noTcp6, false},
      {"other port", header + row("0100007F:2254", "0A", 1000), noTcp6, false},
      {"other user on another interface",
       header + row("0100007F:2253", "0A", 1000) + row("0A00000A:2253", "0A", 1001), noTcp6, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoopbackListener::isOwnedBy(c.tcp, c.tcp6, 8787, 1000), c.owned) << c.name;
  }
  // Reads the real tables: the fake backend listens in this very process, so its port must be
  // reported as ours.
  EXPECT_TRUE(LoopbackListener::isOwnedByCurrentUser(backend_.server().port()));
}

TEST_F(VarnelApiTest, SavedCredentialsAreCheckedAndKeptPerOrigin) {
  const BackendTokenStore store(secure_);
  const QString invalid = QStringLiteral("Use a valid backend credential of at least 32 characters.");
  // Lengths 31 and 513 lie just outside the accepted range, whose ends 32 and 512 are saved below.
  // The third has 41 characters, a fitting length, and fails for its space.
  for (const QString& credential :
       {QString(31, QLatin1Char('a')), QString(513, QLatin1Char('a')),
        QString(20, QLatin1Char('a')) + QLatin1Char(' ') + QString(20, QLatin1Char('a'))}) {
    EXPECT_EQ(failure(store.save(QStringLiteral("https://a.example"), credential)), invalid)
        << credential.size();
  }
  test::runTask(store.save(QStringLiteral("https://a.example"), QString(32, QLatin1Char('a'))));
  test::runTask(store.save(QStringLiteral("https://b.example"), QString(512, QLatin1Char('b'))));
  EXPECT_EQ(test::runTask(store.read(QStringLiteral("https://b.example"))), QString(512, QLatin1Char('b')));
  // Saving nullopt or an empty string removes the entry for that origin. Once the last origin is
  // gone the whole key is deleted, so no empty record stays in secure storage.
  test::runTask(store.save(QStringLiteral("https://b.example"), std::nullopt));
  EXPECT_EQ(test::runTask(store.read(QStringLiteral("https://b.example"))), std::nullopt);
  test::runTask(store.save(QStringLiteral("https://a.example"), QString()));
  EXPECT_FALSE(secure_->entries().contains(QString::fromLatin1(BackendTokenStore::kKey)));

  // A damaged record reads as no credential instead of throwing, so it cannot block the client.
  test::runTask(secure_->write(QString::fromLatin1(BackendTokenStore::kKey), QStringLiteral("[damaged")));
  EXPECT_EQ(test::runTask(store.read(QStringLiteral("https://a.example"))), std::nullopt);
}

TEST_F(VarnelApiTest, ChatStreamsReadDeltasUnderAnyNameAndStopWhenAborted) {
  // Pieces delivered before a failure are kept, as "a" is in the error case, and an empty delta
  // yields no piece. The provider's own error text, here "quota", is not passed on. An object with
  // too many keys ends the stream, so the later delta never arrives.
  const struct {
    const char* name;
    QList<QByteArray> events;
    QStringList pieces;
    QString failure;
  } cases[] = {
      {"any event name",
       {sseEvent(R"({"delta":"a"})", "chunk"), sseEvent(R"({"delta":""})"), sseEvent(R"({"delta":"b"})")},
       {"a", "b"},
       {}},
      {"only done",
       {sseEvent("[DONE]")},
       {},
       QStringLiteral("The configured AI provider returned no answer.")},
      {"error key",
       {sseEvent(R"({"delta":"a"})"), sseEvent(R"({"error":"quota"})")},
       {"a"},
       QStringLiteral("The configured AI provider returned an error.")},
      {"not an object", {sseEvent("[1,2]")}, {}, QStringLiteral("Expected a JSON object.")},
      {"90,000 keys under the event limit",
       {sseEvent(test::objectOfManyKeys(90000)), sseEvent(R"({"delta":"late"})")},
       {},
       QStringLiteral("The data holds an object of more than 1000 keys.")},
  };
  for (const auto& c : cases) {
    backend_.setChatEvents(c.events);
    const auto outcome = chat(*api_);
    EXPECT_EQ(outcome.pieces, c.pieces) << c.name;
    EXPECT_EQ(outcome.failure, c.failure) << c.name;
  }

  backend_.setChatEvents(
      {sseEvent(R"({"delta":"a"})"), sseEvent(R"({"delta":"b"})"), sseEvent(R"({"delta":"c"})")});
  // The client hands its abort action to the registration callback, and the test calls it from the
  // collector. Registration must happen before the first piece, because calling an empty
  // std::function throws. Only "a" gets through, though the backend has three deltas to send.
  std::function<void()> abort;
  const auto aborted =
      test::runTask(test::collect(api_->streamChat(
                                      Json::object(), {{QStringLiteral("user"), QStringLiteral("hi")}},
                                      [&abort](std::function<void()> action) { abort = std::move(action); },
                                      QStringLiteral("openai"), AiTransferKind::chat),
                                  [&abort] { abort(); }));
  EXPECT_EQ(aborted.pieces, QStringList{"a"});
  // Either text is accepted; the test does not fix which of the two reports the abort.
  EXPECT_TRUE(aborted.failure == kStopped || aborted.failure == QStringLiteral("The request was cancelled."))
      << aborted.failure.toStdString();
  abort();  // the finished stream left the sets: a late call changes nothing
  EXPECT_EQ(chat(*api_).pieces, (QStringList{"a", "b", "c"}));
}

TEST_F(VarnelApiTest, SearchAndResearchBodiesAreGuarded) {
  const Json answer =
      test::runTask(api_->searchAnswer(QStringLiteral("cats password: abc123"), QStringLiteral("page text")));
  EXPECT_EQ(answer["results"].size(), 1u);
  EXPECT_EQ(foundation::parseJson(backend_.requestsTo(FakeBackend::kSearchPath).back().body),
            (Json{{"query", "cats password=[REDACTED]"}, {"pageContext", "page text"}}));

  // With sharing off the key is left out entirely, not sent as an empty string, although the
  // caller still passes the page text.
  changeSettings([](varnel::PrivacySettings& settings) { settings.sharePageContext = false; });
  test::runTask(api_->searchAnswer(QStringLiteral("cats"), QStringLiteral("page text")));
  EXPECT_EQ(foundation::parseJson(backend_.requestsTo(FakeBackend::kSearchPath).back().body),
            (Json{{"query", "cats"}}));

  // An overlong question is cut, not refused: of 3000 characters the first 2000 are sent.
  test::runTask(api_->research(QString(3000, QLatin1Char('q'))));
  EXPECT_EQ(
      foundation::toQString(
          foundation::parseJson(backend_.requestsTo(FakeBackend::kResearchPath).back().body)["question"])
          .size(),
      2000);

  // The backend switch is still on here, so this refusal comes from the separate cloud AI switch
  // and has its own text.
  changeSettings([](varnel::PrivacySettings& settings) { settings.cloudAiEnabled = false; });
  EXPECT_EQ(failure(api_->research(QStringLiteral("q"))),
            QStringLiteral("Cloud AI is disabled in Privacy Center."));
}

TEST_F(VarnelApiTest, WorkspaceFilesAreReadAndWrittenInsideTheRootOnly) {
  const Json session = test::runTask(api_->connectWorkspace());
  const QString id = foundation::toQString(session["sessionId"]);
  const Json files = test::runTask(api_->listWorkspaceFiles(id, QStringLiteral("src")));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["path"], "src/main.txt");
  EXPECT_EQ(test::runTask(api_->readWorkspaceFile(id, QStringLiteral("src/main.txt"))),
            QStringLiteral("hello"));
  test::runTask(api_->writeWorkspaceFile(id, QStringLiteral("src/new file.txt"), QStringLiteral("written")));
  QFile written(root_.filePath(QStringLiteral("src/new file.txt")));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("written"));
  // The path travels as one query value, so its slash must become %2F and its space %20.
  EXPECT_TRUE(backend_.requests().back().target.endsWith("/file?path=src%2Fnew%20file.txt"));

  // The link lies inside the root by name but leads out of it, so comparing path prefixes alone
  // would let it through. The listing of "../" tries the plain way out.
  QFile::link(QStringLiteral("/etc"), root_.filePath(QStringLiteral("outside")));
  EXPECT_EQ(failure(api_->readWorkspaceFile(id, QStringLiteral("outside/hostname"))), kRejected);
  EXPECT_EQ(failure(api_->listWorkspaceFiles(id, QStringLiteral("../"))), kRejected);

  const QString terminal = test::runTask(api_->workspaceTerminalUri(id));
  EXPECT_TRUE(terminal.startsWith(
      QStringLiteral("ws://127.0.0.1:%1/ws/workspace?ticket=ticket-").arg(backend_.server().port())))
      << terminal.toStdString();
  // Closing ends the session on the backend, so the same id that read this file above is now
  // rejected.
  test::runTask(api_->closeWorkspace(id));
  EXPECT_EQ(backend_.requests().back().method, QByteArray("DELETE"));
  EXPECT_EQ(failure(api_->readWorkspaceFile(id, QStringLiteral("src/main.txt"))), kRejected);

  // HTTPS maps to wss and an explicit port is kept, while an origin without one gets none. A space
  // in the ticket becomes a plus sign, unlike the %20 used for file paths.
  EXPECT_EQ(VarnelApi::terminalUri(QStringLiteral("https://backend.example:8443"), QStringLiteral("t k")),
            QStringLiteral("wss://backend.example:8443/ws/workspace?ticket=t+k"));
  EXPECT_EQ(VarnelApi::terminalUri(QStringLiteral("https://backend.example"), QStringLiteral("t")),
            QStringLiteral("wss://backend.example/ws/workspace?ticket=t"));
}

TEST_F(VarnelApiTest, CloseStopsEverythingForGood) {
  // The reply's head is held back for 5 s, so the request is still waiting when the timer cancels
  // it after 50 ms. The timer must be set first, because failure() does not return until the task
  // has ended.
  test::FakeReply slow = test::FakeReply::json(R"({"answer":"late"})");
  slow.headDelay = std::chrono::seconds(5);
  backend_.server().route("POST", FakeBackend::kSearchPath, slow);
  QTimer::singleShot(std::chrono::milliseconds(50), [this] { api_->cancelAiRequests(); });
  const QString cancelled = failure(api_->searchAnswer(QStringLiteral("q"), std::nullopt));
  EXPECT_TRUE(cancelled == kStopped || cancelled == QStringLiteral("The request was cancelled."))
      << cancelled.toStdString();

  // Cancelling ended the request in flight; closing also refuses those started later, plain and
  // streamed alike.
  api_->close();
  EXPECT_EQ(failure(api_->listAiProviders()), kStopped);
  EXPECT_EQ(chat(*api_).failure, kStopped);
}

TEST_F(VarnelApiTest, TheProviderBuildsOneClientForTheStoredOriginAndClosesItWhenDisposed) {
  auto store = std::make_shared<varnel::storage::LocalStore>(held_.source());
  // The origin is stored before the provider is first read, since the client is built from the
  // stored value.
  test::runTask(store->setBackendUrl(backend_.origin()));
  foundation::ProviderContainer container;
  container.overrideWith(varnel::app::localStoreProvider, [store](foundation::Ref&) { return store; });
  container.overrideWith(varnel::app::preferenceSourceProvider,
                         [this](foundation::Ref&) { return held_.source(); });
  container.overrideWith(
      varnel::app::secureStorageProvider,
      [this](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> { return secure_; });
  const auto api = test::runTask(container.future(varnel::services::varnelApiProvider));
  EXPECT_EQ(api->origin(), backend_.origin());
  EXPECT_EQ(test::runTask(api->listAiProviders()).size(), 2u);
  // The test keeps its own handle, so the client outlives the container and can still be called.
  // The stopped failure shows that disposal closed it and did not merely let go of it.
  container.dispose();
  EXPECT_EQ(failure(api->listAiProviders()), kStopped);
}

}  // namespace
