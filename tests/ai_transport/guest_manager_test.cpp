/*
 * Checks how GuestManager counts guest messages, loads, saves, renews and ends a signed-in
 * session, and reports storage trouble. A fixture gives every test its own fake clock, in-memory
 * preferences, in-memory secure storage and fake identity service. Managers built within one test
 * share those stores, so a later manager sees what an earlier one saved, as after a restart. Tests
 * plant or read stored values directly, drive the manager through its coroutines, and compare its
 * state, its failure sentences and the stored record. The fake refresh can be held open, which
 * lets a test place a second call or a sign-out in the middle of a renewal.
 */
#include "varnel/services/guest_manager.h"

#include "fake_olvek_cloud.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "held_store.h"
#include "run_task.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/services/cloud_token_store.h"
#include "varnel/services/olvek_auth_exception.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <coroutine>
#include <vector>

namespace {

using foundation::Json;
using foundation::Time;
using varnel::services::GuestManager;
using varnel::services::GuestManagerOptions;
using varnel::services::OlvekAuthException;
using varnel::services::SecureCloudTokenStore;

const QString kExpired = QStringLiteral("Your session has expired. Sign in to OLVEK again.");
const QString kStorage =
    QStringLiteral("Secure account storage is unavailable. Sign in again when it is available.");
// The key the manager's token store uses, so a test can plant a damaged record or inspect a saved
// one without going through a manager.
const QString kRecord = QString::fromLatin1(SecureCloudTokenStore::kKey);

// The identity service's token refresh as the test wants it: counted, answered at once or held until
// the test lets it go, with an answer or a failure the test chooses.
class FakeIdentity {
 public:
  FakeIdentity() : state_(std::make_shared<State>()) {}

  // The callback copies the shared pointer, not the fake itself, so a change made later through
  // hold() or answerWith() also reaches managers that already have the callback.
  std::function<QCoro::Task<Json>(QString)> refresh() const {
    return [state = state_](QString token) { return call(state, std::move(token)); };
  }
  std::function<QCoro::Task<void>(QString)> revoke() const {
    return [state = state_](QString token) { return revokeCall(state, std::move(token)); };
  }

  void hold() { state_->hold = true; }
  // The flag is cleared and the list swapped out before anything resumes. A resumed coroutine runs
  // at once and may start another refresh; that one must pass straight through and must not alter
  // the vector being walked.
  void release() {
    state_->hold = false;
    for (auto handle : std::exchange(state_->waiting, {})) handle.resume();
  }
  // An outcome has to be set before the first refresh, because calling an empty std::function
  // throws std::bad_function_call. The fixture's constructor sets a default.
  void answerWith(std::function<Json()> outcome) { state_->outcome = std::move(outcome); }
  int calls() const { return state_->calls; }
  const QStringList& revoked() const { return state_->revoked; }

 private:
  struct State {
    int calls = 0;
    bool hold = false;
    // Handles are borrowed from suspended coroutines. Each may be resumed once, which is why
    // release() empties the list.
    std::vector<std::coroutine_handle<>> waiting;
    std::function<Json()> outcome;
    QStringList revoked;
  };
  // Suspends the awaiting coroutine unconditionally and parks its handle in the shared state until
  // release() resumes it.
  class Hold {
   public:
    explicit Hold(std::shared_ptr<State> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { state_->waiting.push_back(handle); }
    void await_resume() const noexcept {}

   private:
    std::shared_ptr<State> state_;
  };

  // Static, with the state passed by value, so the coroutine frame owns its own reference while
  // suspended and does not depend on the lambda that started it.
  static QCoro::Task<Json> call(std::shared_ptr<State> state, QString) {
    // Counted before the hold, so calls() already includes a request that is still waiting.
    ++state->calls;
    if (state->hold) {
      Hold hold(state);
      co_await hold;
    }
    // Evaluated after the hold, so the answer is the one set at release time. If the outcome
    // throws, the exception travels through the task to whoever awaits it.
    co_return state->outcome();
  }
  static QCoro::Task<void> revokeCall(std::shared_ptr<State> state, QString token) {
    state->revoked.append(token);
    co_return;
  }

  std::shared_ptr<State> state_;
};

// Members are built in declaration order and destroyed in reverse: the clock must precede its
// override and prefs_ must precede held_, since the later member of each pair refers to the
// earlier one.
class GuestManagerTest : public ::testing::Test {
 protected:
  GuestManagerTest() {
    // Runs anew for each refresh, so every renewal yields a different token that expires an hour
    // after the clock's time at that moment. It carries no refresh_token, which the renewal test
    // relies on.
    identity_.answerWith([this] {
      return Json{{"access_token", tokenExpiringIn(3600).toStdString()}, {"expires_in", 3600}};
    });
  }

  std::unique_ptr<GuestManager> makeManager() {
    return std::make_unique<GuestManager>(
        GuestManagerOptions{held_.source(), secure_, identity_.refresh(), identity_.revoke()});
  }

  // The counter goes into the payload because the clock stands still: two tokens with the same
  // lifetime would otherwise be identical, and checks that a token was replaced would fail. At the
  // starting time, 1714564800 in epoch seconds, a lifetime of 600 gives exp 1714565400. A negative
  // lifetime gives a token that has already expired.
  QString tokenExpiringIn(qint64 seconds) {
    ++tokens_;
    return test::FakeOlvekCloud::makeToken(QStringLiteral(R"({"exp":%1,"n":%2})")
                                               .arg((clock_.now().millisecondsSinceEpoch() / 1000) + seconds)
                                               .arg(tokens_)
                                               .toUtf8());
  }

  // Bypasses the manager, so it has to run before the init() that should see the record.
  void storeRecord(const Json& record) {
    test::runTask(secure_->write(kRecord, foundation::dumpJson(record)));
  }

  std::optional<Json> storedRecord() {
    const auto text = test::runTask(secure_->read(kRecord));
    return text ? std::optional<Json>(foundation::parseJson(*text)) : std::nullopt;
  }

  // The failure's sentence of a session check, or its answer.
  QString check(GuestManager& manager, bool force = false, std::optional<QString> rejected = std::nullopt) {
    // Other exception types are not caught and fail the test, so a check also proves that the
    // manager turned the failure into an OlvekAuthException.
    try {
      return test::runTask(manager.ensureValidSession(force, rejected)) ? QStringLiteral("true")
                                                                        : QStringLiteral("false");
    } catch (const OlvekAuthException& error) {
      return error.message();
    }
  }

  // Time moves only when a test advances it, which makes expiry comparisons exact.
  foundation::FakeClock clock_{Time::parse(u"2024-05-01T12:00:00Z")};
  foundation::ClockOverride clockOverride_{clock_};
  foundation::MemoryPreferenceStore prefs_;
  test::HeldStore held_{&prefs_};
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  FakeIdentity identity_;
  int tokens_ = 0;
};

TEST_F(GuestManagerTest, DeviceIdIsMadeOnceKeptAndReplacedWhenEmpty) {
  auto first = makeManager();
  test::runTask(first->init());
  const QString id = first->deviceId().value_or(QString());
  // The pattern fits the first sixteen hex digits of a random UUID without its dashes, where the
  // thirteenth digit is the version, 4.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^dev_[0-9a-f]{12}4[0-9a-f]{3}$")).match(id).hasMatch())
      << id.toStdString();
  EXPECT_EQ(prefs_.getString(QString::fromLatin1(GuestManager::kDeviceIdKey)), id);

  auto second = makeManager();
  test::runTask(second->init());
  EXPECT_EQ(second->deviceId(), id);

  // An empty stored id counts as missing, so the third manager has to make a new one instead of
  // loading the blank.
  test::runTask(prefs_.setString(QString::fromLatin1(GuestManager::kDeviceIdKey), QString()));
  auto third = makeManager();
  test::runTask(third->init());
  EXPECT_NE(third->deviceId().value_or(QString()), QString());
  EXPECT_NE(third->deviceId(), id);
}

TEST_F(GuestManagerTest, StoredGuestCountIsClampedAndIncrementsStopAtTheLimit) {
  // Loaded counts are forced into the range 0 to 5: 9 becomes 5 and -1 becomes 0. The pair with 3
  // must stay last, because the increments below continue from that stored value.
  for (const auto& [stored, loaded] : {std::pair{9, 5}, std::pair{-1, 0}, std::pair{3, 3}}) {
    test::runTask(prefs_.setInt(QString::fromLatin1(GuestManager::kMessageCountKey), stored));
    auto manager = makeManager();
    test::runTask(manager->init());
    EXPECT_EQ(manager->guestMessageCount(), loaded) << stored;
  }
  // No init() here: reaching 4 on the first increment shows that the call loads the stored 3
  // before adding to it.
  auto manager = makeManager();
  EXPECT_EQ(test::runTask(manager->incrementGuestMessageCount()), 4);
  EXPECT_EQ(test::runTask(manager->incrementGuestMessageCount()), 5);
  EXPECT_EQ(test::runTask(manager->incrementGuestMessageCount()), 5);
  EXPECT_FALSE(manager->canSendMessage());
  EXPECT_EQ(manager->remainingGuestMessages(), 0);
  EXPECT_EQ(prefs_.getInt(QString::fromLatin1(GuestManager::kMessageCountKey)), 5);
}

TEST_F(GuestManagerTest, TwoIncrementsInFlightStoreTheHigherCount) {
  auto manager = makeManager();
  test::runTask(manager->init());
  // The slow writes keep the first increment's save unfinished when the second begins. QCoro tasks
  // start running when called, so both are under way before either is awaited.
  prefs_.setWriteDelay(std::chrono::milliseconds(30));
  auto first = manager->incrementGuestMessageCount();
  auto second = manager->incrementGuestMessageCount();
  EXPECT_EQ(test::runTask(std::move(second)), 2);
  EXPECT_EQ(test::runTask(std::move(first)), 1);
  // The save of 1 must not land after the save of 2, or a guest would regain a message.
  EXPECT_EQ(prefs_.getInt(QString::fromLatin1(GuestManager::kMessageCountKey)), 2);
}

TEST_F(GuestManagerTest, ASignedInUserIsNeitherCountedNorLimited) {
  // Starts the guest at the limit, so being allowed to send after sign-in can come only from the
  // session.
  test::runTask(prefs_.setInt(QString::fromLatin1(GuestManager::kMessageCountKey), 5));
  auto manager = makeManager();
  test::runTask(manager->onLoginSuccess(tokenExpiringIn(3600), 3600, QStringLiteral("refresh-1")));
  EXPECT_TRUE(manager->canSendMessage());
  // A signed-in increment answers 0 and leaves the guest count at 5, so signing out brings the
  // limit straight back.
  EXPECT_EQ(test::runTask(manager->incrementGuestMessageCount()), 0);
  EXPECT_EQ(manager->guestMessageCount(), 5);

  test::runTask(manager->onLogout());
  EXPECT_FALSE(manager->canSendMessage());
}

TEST_F(GuestManagerTest, LoadsTheStoredSessionAndTakesAnUnreadableExpiryFromTheToken) {
  const QString token = tokenExpiringIn(600);
  // The stored expiry cannot be parsed, so the manager falls back to the exp claim inside the
  // token: 600 seconds after 12:00:00 is 12:10:00.
  storeRecord(
      Json{{"access_token", token.toStdString()}, {"refresh_token", nullptr}, {"expires_at", "garbage"}});
  auto manager = makeManager();
  test::runTask(manager->init());
  EXPECT_TRUE(manager->isAuthenticated());
  EXPECT_TRUE(manager->expiresAt()->isAtSameMomentAs(clock_.now() + std::chrono::seconds(600)));

  // A token that is not a three-part token has no known expiry and counts until the cloud refuses it.
  storeRecord(Json{{"access_token", "opaque-access-token"}, {"refresh_token", "r"}});
  auto opaque = makeManager();
  test::runTask(opaque->init());
  EXPECT_EQ(opaque->expiresAt(), std::nullopt);
  // With no known expiry, even a year on the clock cannot end the session.
  clock_.advance(std::chrono::hours(24 * 365));
  EXPECT_TRUE(opaque->isAuthenticated());
  EXPECT_EQ(check(*opaque), QStringLiteral("true"));
}

TEST_F(GuestManagerTest, ADamagedRecordOrUnavailableKeyringLeavesNoSessionAndTheStorageSentence) {
  // All three are valid JSON with the wrong shape: not an object, a numeric access token, and an
  // array as refresh token. Text that is not JSON at all is tried separately below.
  const Json damaged[] = {Json("not an object"), Json{{"access_token", 5}},
                          Json{{"refresh_token", Json::array()}}};
  for (const Json& record : damaged) {
    storeRecord(record);
    auto manager = makeManager();
    test::runTask(manager->init());
    EXPECT_FALSE(manager->hasSession()) << record.dump();
    EXPECT_EQ(manager->storageError(), kStorage) << record.dump();
  }
  test::runTask(secure_->write(kRecord, QStringLiteral("{broken")));
  auto broken = makeManager();
  test::runTask(broken->init());
  EXPECT_EQ(broken->storageError(), kStorage);

  secure_->setUnavailable(true);
  auto unavailable = makeManager();
  test::runTask(unavailable->init());
  EXPECT_FALSE(unavailable->hasSession());
  EXPECT_EQ(unavailable->storageError(), kStorage);
  // The device id lives in the preferences, so a keyring failure must not take it away.
  EXPECT_TRUE(unavailable->deviceId().has_value());
}

TEST_F(GuestManagerTest, LegacyClearTextTokensMoveToTheKeyringAndAreAlwaysRemoved) {
  const QString access = QString::fromLatin1(GuestManager::kLegacyAccessTokenKey);
  const QString refresh = QString::fromLatin1(GuestManager::kLegacyRefreshTokenKey);
  test::runTask(prefs_.setString(access, QStringLiteral("legacy-access-token")));
  test::runTask(prefs_.setString(refresh, QStringLiteral("legacy-refresh")));
  auto manager = makeManager();
  test::runTask(manager->init());
  EXPECT_EQ(manager->accessToken(), QStringLiteral("legacy-access-token"));
  // The moved record has no expires_at, since neither the old keys nor this opaque token supplies
  // an expiry.
  EXPECT_EQ(storedRecord(),
            (Json{{"access_token", "legacy-access-token"}, {"refresh_token", "legacy-refresh"}}));
  EXPECT_FALSE(prefs_.contains(access));
  EXPECT_FALSE(prefs_.contains(refresh));

  // When the keyring refuses the move, the clear-text tokens go all the same: the user signs in again.
  test::runTask(secure_->remove(kRecord));
  test::runTask(prefs_.setString(access, QStringLiteral("legacy-access-token")));
  // Switched off only after the earlier record is removed, because the removal itself needs
  // working storage.
  secure_->setUnavailable(true);
  auto refused = makeManager();
  test::runTask(refused->init());
  EXPECT_FALSE(refused->hasSession());
  EXPECT_EQ(refused->storageError(), kStorage);
  EXPECT_FALSE(prefs_.contains(access));
}

TEST_F(GuestManagerTest, SignInSavesTheRecordAndATooShortTokenIsRefused) {
  auto manager = makeManager();
  const quint64 before = manager->sessionVersion();
  try {
    // Surrounding spaces do not count towards the length: this is ten characters after trimming
    // and is refused, while the eleven-character token below is accepted.
    test::runTask(manager->onLoginSuccess(QStringLiteral(" 0123456789 "), 60, std::nullopt));
    ADD_FAILURE() << "a ten-character token was taken";
  } catch (const foundation::FormatError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("The provider returned an invalid access token."));
  }
  EXPECT_EQ(storedRecord(), std::nullopt);

  test::runTask(manager->onLoginSuccess(QStringLiteral("01234567890"), 90, QStringLiteral("refresh-1")));
  EXPECT_GT(manager->sessionVersion(), before);
  EXPECT_TRUE(manager->isAuthenticated());
  // The expiry comes from the lifetime passed in, as this token has no claims to read: 12:00:00
  // plus 90 seconds is 12:01:30, stored in UTC with milliseconds.
  EXPECT_EQ(storedRecord(), (Json{{"access_token", "01234567890"},
                                  {"refresh_token", "refresh-1"},
                                  {"expires_at", "2024-05-01T12:01:30.000Z"}}));
}

TEST_F(GuestManagerTest, AnExpiringTokenIsRenewedAndWithoutARefreshTokenKeptUntilItExpires) {
  auto manager = makeManager();
  // Thirty seconds left is close enough to expiry to trigger a renewal without force, yet the
  // token is still valid.
  test::runTask(manager->onLoginSuccess(tokenExpiringIn(30), 30, QStringLiteral("refresh-1")));
  EXPECT_EQ(check(*manager), QStringLiteral("true"));
  EXPECT_EQ(identity_.calls(), 1);
  EXPECT_TRUE(manager->expiresAt()->isAtSameMomentAs(clock_.now() + std::chrono::seconds(3600)));
  EXPECT_EQ(storedRecord()->value("refresh_token", std::string()), "refresh-1")
      << "an answer without one keeps it";

  auto without = makeManager();
  test::runTask(without->onLoginSuccess(tokenExpiringIn(30), 30, std::nullopt));
  // Nothing can renew this session, but its token is good for another 30 seconds, so the check
  // still succeeds. One second past that it ends the session, and the identity service is not
  // called.
  EXPECT_EQ(check(*without), QStringLiteral("true"));
  clock_.advance(std::chrono::seconds(31));
  EXPECT_EQ(check(*without), kExpired);
  EXPECT_FALSE(without->hasSession());
  EXPECT_EQ(without->sessionError(), kExpired);
  EXPECT_EQ(check(*without), kExpired) << "repeated until a new sign-in";
  EXPECT_EQ(identity_.calls(), 1);
}

TEST_F(GuestManagerTest, ConcurrentRenewalsShareOneRefreshAndAReplacedTokenNeedsNone) {
  auto manager = makeManager();
  const QString rejected = tokenExpiringIn(3600);
  test::runTask(manager->onLoginSuccess(rejected, 3600, QStringLiteral("refresh-1")));
  // Holding the refresh makes the two checks overlap. Without it the first would finish before the
  // second began, and sharing would not be tested.
  identity_.hold();
  auto first = manager->ensureValidSession(true, rejected);
  auto second = manager->ensureValidSession(true, rejected);
  EXPECT_EQ(identity_.calls(), 1);
  identity_.release();
  EXPECT_TRUE(test::runTask(std::move(first)));
  EXPECT_TRUE(test::runTask(std::move(second)));
  EXPECT_NE(manager->accessToken(), rejected);

  // A request that met a 401 with the old token after the renewal finished: no second refresh.
  EXPECT_EQ(check(*manager, true, rejected), QStringLiteral("true"));
  EXPECT_EQ(identity_.calls(), 1);
}

TEST_F(GuestManagerTest, SignOutDuringARenewalDiscardsItsResult) {
  auto manager = makeManager();
  const QString token = tokenExpiringIn(3600);
  test::runTask(manager->onLoginSuccess(token, 3600, QStringLiteral("refresh-1")));
  identity_.hold();
  auto renewal = manager->ensureValidSession(true, token);
  // The sign-out completes while the refresh is suspended. The late answer must then be dropped:
  // saving it would sign the user back in.
  test::runTask(manager->signOut());
  EXPECT_EQ(identity_.revoked(), QStringList{token});
  identity_.release();
  // A renewal overtaken by sign-out answers false and leaves no session error, because the user
  // chose to leave.
  EXPECT_FALSE(test::runTask(std::move(renewal)));
  EXPECT_FALSE(manager->hasSession());
  EXPECT_EQ(storedRecord(), std::nullopt);
  EXPECT_EQ(manager->sessionError(), std::nullopt);
}

TEST_F(GuestManagerTest, RenewalFailuresClearOrKeepTheSessionByKindAndUrgency) {
  const auto failWith = [this](OlvekAuthException error) {
    // The error is captured by value, since the stored lambda runs after failWith has returned.
    identity_.answerWith([error]() -> Json { throw error; });
  };
  const QString identityDown = QStringLiteral("OLVEK Identity is unavailable. Please try again.");
  // A refusal (401 or 422) ends the session when the renewal was forced or the token has expired;
  // a 503 keeps it in every row. An unforced renewal that fails while the token is still good goes
  // unnoticed and answers true. Lifetime -5 means expired five seconds before sign-in, and 30
  // means valid but due for renewal.
  const struct {
    const char* name;
    OlvekAuthException error;
    bool force;
    qint64 lifetime;
    QString outcome;
    bool kept;
  } cases[] = {
      {"forced 401", OlvekAuthException(QStringLiteral("x"), 401, true), true, 3600, kExpired, false},
      {"unforced 401, token still good", OlvekAuthException(QStringLiteral("x"), 401, true), false, 30,
       "true", true},
      {"unforced 422, token expired", OlvekAuthException(QStringLiteral("x"), 422), false, -5, kExpired,
       false},
      {"forced 503", OlvekAuthException(identityDown, 503), true, 3600, identityDown, true},
      {"unforced 503, token still good", OlvekAuthException(identityDown, 503), false, 30, "true", true},
      {"unforced 503, token expired", OlvekAuthException(identityDown, 503), false, -5, identityDown, true},
  };
  for (const auto& c : cases) {
    failWith(c.error);
    auto manager = makeManager();
    test::runTask(
        manager->onLoginSuccess(tokenExpiringIn(c.lifetime), c.lifetime, QStringLiteral("refresh-1")));
    EXPECT_EQ(check(*manager, c.force), c.outcome) << c.name;
    EXPECT_EQ(manager->hasSession(), c.kept) << c.name;
    // Memory and storage must agree. Each row's sign-in overwrites the record, so an earlier row
    // cannot affect this check.
    EXPECT_EQ(storedRecord().has_value(), c.kept) << c.name;
  }

  // A failure that is not an OlvekAuthException is reported with the manager's own connection
  // sentence, not the original message, and the session is kept.
  identity_.answerWith(
      []() -> Json { throw foundation::StateError(QStringLiteral("The connection failed.")); });
  auto manager = makeManager();
  test::runTask(manager->onLoginSuccess(tokenExpiringIn(3600), 3600, QStringLiteral("refresh-1")));
  EXPECT_EQ(check(*manager, true),
            QStringLiteral("Your session could not be renewed. Check your connection and retry."));
  EXPECT_TRUE(manager->hasSession());
}

TEST_F(GuestManagerTest, ListenersHearChangesUntilDisposed) {
  auto manager = makeManager();
  int changes = 0;
  const auto subscription = manager->listen([&changes] { ++changes; });
  test::runTask(manager->init());
  EXPECT_EQ(changes, 1);
  test::runTask(manager->onLoginSuccess(tokenExpiringIn(3600), 3600, std::nullopt));
  EXPECT_EQ(changes, 2);
  const quint64 version = manager->sessionVersion();
  manager->dispose();
  // Disposal raises the version just as sign-in does. Afterwards a session check answers false
  // instead of throwing, and an increment finishes without notifying the listener.
  EXPECT_GT(manager->sessionVersion(), version);
  EXPECT_FALSE(manager->hasSession());
  EXPECT_FALSE(test::runTask(manager->ensureValidSession()));
  test::runTask(manager->incrementGuestMessageCount());
  EXPECT_EQ(changes, 2);
}

TEST_F(GuestManagerTest, TheProviderStartsTheLoadAtOnceAndDisposesTheManagerWithTheContainer) {
  foundation::ProviderContainer container;
  // The overrides must be in place before the first read, because reading creates the manager with
  // whatever sources the container then has.
  container.overrideWith(varnel::app::preferenceSourceProvider,
                         [this](foundation::Ref&) { return held_.source(); });
  container.overrideWith(
      varnel::app::secureStorageProvider,
      [this](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> { return secure_; });
  // Armed before the read so that the store catches the load the provider starts; the test has not
  // called init() at that point.
  held_.holdNext();
  const auto manager = container.read(varnel::services::guestManagerProvider);
  EXPECT_TRUE(held_.isHolding()) << "the load began when the provider created the manager";
  held_.release();
  // Awaiting init() after the release lets the load finish, so its change notice cannot be counted
  // by the listener added below.
  test::runTask(manager->init());
  EXPECT_TRUE(manager->deviceId().has_value());

  int changes = 0;
  const auto subscription = manager->listen([&changes] { ++changes; });
  const quint64 version = manager->sessionVersion();
  container.dispose();
  EXPECT_GT(manager->sessionVersion(), version);
  test::runTask(manager->incrementGuestMessageCount());
  EXPECT_EQ(changes, 0);
}

}  // namespace
