/*
 * Checks the store that remembers which web origins may open popups, either for good or for one
 * tab. Each test runs it over an in-memory preference store that is handed over by an asynchronous
 * loader, so loading, writing and their failures can be delayed or forced. Changes are coroutine
 * tasks which the test runs to completion before it looks at three things: the list in memory, the
 * list in the preferences and the number of notifications. The later tests cover overlapping
 * changes, changes asked for before loading ends, a failed load and a disposed store.
 */
#include "varnel/security/popup_permissions.h"

#include "foundation/errors.h"
#include "foundation/preferences/memory_preference_store.h"
#include "print_qstring.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <QCoroTimer>

#include <chrono>

namespace varnel::security {
namespace {

using namespace std::chrono_literals;

const QString kKey = QString::fromLatin1(PopupPermissions::kStorageKey);

// Both parameters are taken by value, so they live in the coroutine frame across the sleep. The
// lambdas that call this are plain functions returning the task, so nothing in the frame refers to
// their captures.
QCoro::Task<foundation::PreferenceStore*> handOver(foundation::PreferenceStore* store,
                                                   std::chrono::milliseconds delay) {
  // A delay of 0ms skips the await, and the task then completes without suspending.
  if (delay.count() > 0) co_await QCoro::sleepFor(delay);
  co_return store;
}

// Sleeps before throwing, so the error arrives after a suspension, as from a real asynchronous
// read. The task carries it to whoever awaits it.
QCoro::Task<foundation::PreferenceStore*> failToOpen() {
  co_await QCoro::sleepFor(1ms);
  throw foundation::StateError(QStringLiteral("Preferences could not be read."));
}

class PopupPermissionsTest : public ::testing::Test {
 protected:
  // A store over the fake preference file, loaded after `delay`.
  std::unique_ptr<PopupPermissions> open(std::chrono::milliseconds delay = 1ms) {
    // The loader captures the fixture and hands out a pointer to preferences_, which the fixture
    // keeps ownership of.
    auto permissions =
        std::make_unique<PopupPermissions>([this, delay] { return handOver(&preferences_, delay); });
    // Calling open() again in one test would replace this subscription while the counter kept its
    // old value.
    subscription_ = permissions->listen([this] { ++notifications_; });
    return permissions;
  }

  // The marker entry tells a missing key apart from a key that holds an empty list.
  QStringList stored() const { return preferences_.getStringList(kKey).value_or(QStringList{"(absent)"}); }

  // The message of the StateError the task raises, or "" when it succeeds.
  static QString failureOf(QCoro::Task<> task) {
    // Just StateError is turned into text; another exception type leaves this function and fails
    // the test.
    try {
      test::runTask(std::move(task));
    } catch (const foundation::StateError& error) {
      return error.message();
    }
    return {};
  }

  foundation::MemoryPreferenceStore preferences_;
  foundation::Subscription subscription_;
  int notifications_ = 0;
};

// The default port, path, query and fragment are dropped, while port 8080 is kept because it is
// not the default for http. An address with user info has no origin, nor does empty text.
TEST_F(PopupPermissionsTest, OriginIsTheNormalisedWebOrigin) {
  EXPECT_EQ(PopupPermissions::origin(QStringLiteral("https://Example.com:443/a?b#c")),
            QStringLiteral("https://example.com"));
  EXPECT_EQ(PopupPermissions::origin(QStringLiteral("http://example.com:8080/")),
            QStringLiteral("http://example.com:8080"));
  EXPECT_FALSE(PopupPermissions::origin(QStringLiteral("varnel://home")).has_value());
  EXPECT_FALSE(PopupPermissions::origin(QStringLiteral("https://user@example.com/")).has_value());
  EXPECT_FALSE(PopupPermissions::origin(QString()).has_value());
}

TEST_F(PopupPermissionsTest, LoadNormalisesSavedEntriesAndDropsOthers) {
  test::runTask(
      preferences_.setStringList(kKey, {"https://example.com:443", "http://news.example:8080/x",
                                        "ftp://files.example", "not a url", "https://example.com"}));
  auto permissions = open();
  test::runTask(permissions->ready());
  EXPECT_EQ(permissions->saved(), QStringList({"https://example.com", "http://news.example:8080"}));
  // The whole load counts as one change, however many entries it brings in.
  EXPECT_EQ(notifications_, 1);
  EXPECT_TRUE(permissions->allows(QStringLiteral("t1"), QStringLiteral("https://example.com/page"), false));
}

// No ready() is needed first, because allow waits for the load itself. The memory list keeps the
// order in which origins were allowed, while the written list is sorted, hence the two different
// expectations.
TEST_F(PopupPermissionsTest, AlwaysEntryIsSavedSortedAndSkipsPrivateTabs) {
  auto permissions = open();
  test::runTask(permissions->allow("t1", "https://zeta.example/page", false, true));
  test::runTask(permissions->allow("t1", "https://alpha.example/", false, true));
  EXPECT_EQ(permissions->saved(), QStringList({"https://zeta.example", "https://alpha.example"}));
  EXPECT_EQ(stored(), QStringList({"https://alpha.example", "https://zeta.example"}));
  EXPECT_TRUE(permissions->allows("t2", "https://zeta.example/other", false));
  EXPECT_FALSE(permissions->allows("t2", "https://zeta.example/other", true));
  // This host merely begins with the allowed one, so a prefix comparison would let it through.
  EXPECT_FALSE(permissions->allows("t2", "https://zeta.example.evil/", false));
}

TEST_F(PopupPermissionsTest, TabOnlyEntriesStayWithTheirTabAndAreNeverWritten) {
  auto permissions = open();
  test::runTask(permissions->ready());
  // Loading notifies too, so the count is taken afterwards and compared as a difference.
  const int notificationsAfterLoad = notifications_;
  test::runTask(permissions->allow("t1", "https://example.com/a", false, false));
  // The last argument asks for a lasting entry, but the private flag before it wins: the origin
  // stays with tab p1 and nothing is written.
  test::runTask(permissions->allow("p1", "https://private.example/a", true, true));
  EXPECT_EQ(notifications_, notificationsAfterLoad + 2);
  EXPECT_TRUE(permissions->allows("t1", "https://example.com/b", false));
  EXPECT_FALSE(permissions->allows("t2", "https://example.com/b", false));
  EXPECT_TRUE(permissions->allows("p1", "https://private.example/b", true));
  EXPECT_TRUE(permissions->saved().isEmpty());
  EXPECT_EQ(preferences_.writeCount(), 0);
  EXPECT_EQ(permissions->originsFor("t1", false), QStringList({"https://example.com"}));

  // Closing a tab drops its entries without a notification, unlike allow, so the count below is
  // still two above the start.
  permissions->closeTab("t1");
  EXPECT_FALSE(permissions->allows("t1", "https://example.com/b", false));
  EXPECT_EQ(notifications_, notificationsAfterLoad + 2);
}

// An address without a web origin is ignored quietly: the task completes without an error, and
// there is neither a write nor a notification.
TEST_F(PopupPermissionsTest, AddressWithoutOriginChangesNothing) {
  auto permissions = open();
  test::runTask(permissions->ready());
  const int notificationsAfterLoad = notifications_;
  test::runTask(permissions->allow("t1", "varnel://home", false, true));
  test::runTask(permissions->allow("t1", "javascript:alert(1)", false, false));
  EXPECT_EQ(notifications_, notificationsAfterLoad);
  EXPECT_TRUE(permissions->originsFor("t1", false).isEmpty());
  EXPECT_EQ(preferences_.writeCount(), 0);
}

// Tab t2 holds its own tab-only entry for the origin. Removing just the saved entry would leave
// popups allowed there.
TEST_F(PopupPermissionsTest, RevokeRemovesTheOriginFromEveryTab) {
  auto permissions = open();
  test::runTask(permissions->allow("t1", "https://a.example/", false, true));
  test::runTask(permissions->allow("t1", "https://b.example/", false, true));
  test::runTask(permissions->allow("t2", "https://a.example/", false, false));
  test::runTask(permissions->revoke("https://a.example"));
  EXPECT_EQ(permissions->saved(), QStringList({"https://b.example"}));
  EXPECT_EQ(stored(), QStringList({"https://b.example"}));
  EXPECT_FALSE(permissions->allows("t2", "https://a.example/", false));
}

// The key itself must be gone; writing an empty list would not satisfy the first check.
TEST_F(PopupPermissionsTest, ClearRemovesTheKeyAndTabEntries) {
  auto permissions = open();
  test::runTask(permissions->allow("t1", "https://a.example/", false, true));
  test::runTask(permissions->allow("t2", "https://b.example/", false, false));
  test::runTask(permissions->clear());
  EXPECT_FALSE(preferences_.contains(kKey));
  EXPECT_TRUE(permissions->saved().isEmpty());
  EXPECT_TRUE(permissions->originsFor("t2", false).isEmpty());
}

// A change has to reach the preferences before it shows in memory. Otherwise a failed write would
// leave the two lists different and listeners told of a change that did not last.
TEST_F(PopupPermissionsTest, FailedWritesAreReportedAndChangeNothing) {
  auto permissions = open();
  test::runTask(permissions->allow("t1", "https://kept.example/", false, true));
  test::runTask(permissions->allow("t2", "https://kept.example/", false, false));
  preferences_.setFailWrites(true);
  const int notificationsBefore = notifications_;

  EXPECT_EQ(failureOf(permissions->allow("t1", "https://new.example/", false, true)),
            QStringLiteral("Popup permission could not be saved."));
  EXPECT_EQ(failureOf(permissions->revoke("https://kept.example")),
            QStringLiteral("Popup permission could not be revoked."));
  EXPECT_EQ(failureOf(permissions->clear()), QStringLiteral("Popup permissions could not be reset."));

  EXPECT_EQ(permissions->saved(), QStringList({"https://kept.example"}));
  EXPECT_TRUE(permissions->allows("t2", "https://kept.example/", false));
  EXPECT_EQ(notifications_, notificationsBefore);

  // The next successful write stores the list as the store knows it, without the failed addition.
  preferences_.setFailWrites(false);
  test::runTask(permissions->allow("t1", "https://later.example/", false, true));
  EXPECT_EQ(stored(), QStringList({"https://kept.example", "https://later.example"}));
}

// QCoro tasks start when they are created, so all four changes are under way before the first is
// awaited, and the 20ms write delay keeps them overlapping. Handled one after another, the list
// goes [b], [b, a], [b, a, c], [a, c]. If each change worked from the list it saw at the start,
// the last write would lose the others.
TEST_F(PopupPermissionsTest, QuickSuccessiveChangesAllLandInOrder) {
  preferences_.setWriteDelay(20ms);
  auto permissions = open();
  QCoro::Task<> first = permissions->allow("t1", "https://b.example/", false, true);
  QCoro::Task<> second = permissions->allow("t1", "https://a.example/", false, true);
  QCoro::Task<> third = permissions->allow("t1", "https://c.example/", false, true);
  QCoro::Task<> fourth = permissions->revoke("https://b.example");
  test::runTask(std::move(first));
  test::runTask(std::move(second));
  test::runTask(std::move(third));
  test::runTask(std::move(fourth));
  EXPECT_EQ(permissions->saved(), QStringList({"https://a.example", "https://c.example"}));
  EXPECT_EQ(stored(), QStringList({"https://a.example", "https://c.example"}));
  // One write for each change: overlapping changes are queued, not merged.
  EXPECT_EQ(preferences_.writeCount(), 4);

  // A revoke followed at once by a new allow of the same origin ends allowed, and the reverse not.
  QCoro::Task<> revoke = permissions->revoke("https://a.example");
  QCoro::Task<> allowAgain = permissions->allow("t1", "https://a.example/", false, true);
  QCoro::Task<> allowTabOnly = permissions->allow("t9", "https://c.example/", false, false);
  QCoro::Task<> revokeC = permissions->revoke("https://c.example");
  test::runTask(std::move(revoke));
  test::runTask(std::move(allowAgain));
  test::runTask(std::move(allowTabOnly));
  test::runTask(std::move(revokeC));
  // From [a, c], the revoke leaves [c], the new allow gives [c, a], the tab-only entry writes
  // nothing, and the last revoke leaves [a] and also clears c from tab t9.
  EXPECT_EQ(stored(), QStringList({"https://a.example"}));
  EXPECT_FALSE(permissions->allows("t9", "https://c.example/", false));
}

// The load takes 30ms, so both changes are asked for while the saved list is still unknown. They
// must be applied on top of the loaded list; writing at once would erase old.example.
TEST_F(PopupPermissionsTest, ChangeAskedBeforeTheLoadFinishesIsKept) {
  test::runTask(preferences_.setStringList(kKey, {"https://old.example"}));
  auto permissions = open(30ms);
  QCoro::Task<> early = permissions->allow("t1", "https://new.example/", false, true);
  QCoro::Task<> earlyTab = permissions->allow("t2", "https://tab.example/", false, false);
  test::runTask(std::move(early));
  test::runTask(std::move(earlyTab));
  EXPECT_EQ(permissions->saved(), QStringList({"https://old.example", "https://new.example"}));
  EXPECT_EQ(stored(), QStringList({"https://new.example", "https://old.example"}));
  EXPECT_TRUE(permissions->allows("t2", "https://tab.example/", false));
}

// Each change reports the load's own message, not the "could not be saved" kind, because it fails
// while waiting for the load and never gets to a write.
TEST_F(PopupPermissionsTest, FailedLoadFailsReadyAndEveryChange) {
  PopupPermissions permissions([] { return failToOpen(); });
  EXPECT_EQ(failureOf(permissions.ready()), QStringLiteral("Preferences could not be read."));
  EXPECT_EQ(failureOf(permissions.allow("t1", "https://a.example/", false, true)),
            QStringLiteral("Preferences could not be read."));
  EXPECT_EQ(failureOf(permissions.revoke("https://a.example")),
            QStringLiteral("Preferences could not be read."));
  EXPECT_EQ(failureOf(permissions.clear()), QStringLiteral("Preferences could not be read."));
  EXPECT_TRUE(permissions.saved().isEmpty());
}

// Disposal comes before the 10ms load has ended. It silences listeners only: the load still
// completes and a later change is still written.
TEST_F(PopupPermissionsTest, DisposedStoreTellsNobody) {
  auto permissions = open(10ms);
  permissions->dispose();
  test::runTask(permissions->ready());
  test::runTask(permissions->allow("t1", "https://a.example/", false, true));
  EXPECT_EQ(notifications_, 0);
  EXPECT_EQ(stored(), QStringList({"https://a.example"}));
}

// The override supplies a store over the fake preferences. The second read compares shared
// pointers, so it passes only if the container returns the very same object.
TEST_F(PopupPermissionsTest, ProviderCreatesOneStorePerContainer) {
  foundation::ProviderContainer container;
  container.overrideWith(popupPermissionsProvider, [this](foundation::Ref&) {
    return std::make_shared<PopupPermissions>([this] { return handOver(&preferences_, 0ms); });
  });
  const auto first = container.read(popupPermissionsProvider);
  EXPECT_EQ(container.read(popupPermissionsProvider), first);
  test::runTask(first->ready());
}

}  // namespace
}  // namespace varnel::security
