/*
 * Drives a TabManager through its public calls and compares two views of the outcome: the state it
 * reports at once and the JSON that reaches the preference store. Writes pass from the manager
 * through LocalStore and a HeldStore into a MemoryPreferenceStore, while the checks read that last
 * store directly, so they work even when an access is held back. A fake clock and counted ids make
 * times and names predictable. Tests about timing set a write delay or hold an access first, start
 * tasks without waiting, and run them to their end later.
 */
#include "held_store.h"

#include "event_wait.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/preferences/memory_preference_store.h"
#include "run_task.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"

#include <QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

using namespace std::chrono_literals;
using varnel::BrowserTab;
using varnel::browser::NewTab;
using varnel::browser::TabManager;
using varnel::browser::TabManagerState;

// Also the prefix by which the damaged-value tests find the backup key.
const QString kTabsKey = QString::fromLatin1(varnel::storage::LocalStore::kTabsKey);

// Member order matters here: the held store is built on the preferences, the local store on the
// held store and the manager on the local store. Destruction runs the other way, so the manager
// goes first while everything under it still exists.
class TabManagerTest : public ::testing::Test {
 protected:
  // The clock override is in place before the manager is made. Ids are counted with a
  // pre-increment, so the first tab of a test is t1, the next t2, and an id is not used again
  // after its tab is closed.
  TabManagerTest()
      : clock_(foundation::Time::fromMillisecondsSinceEpoch(1'700'000'000'000)),
        clockOverride_(clock_),
        held_(&prefs_),
        store_(std::make_shared<varnel::storage::LocalStore>(held_.source())),
        tabs_(store_, [this] { return QStringLiteral("t%1").arg(++nextId_); }) {}

  // Runs the creation to its end, so with no hold or delay the stored strip can be checked right
  // after. Tests that need a write still on its way call createTab themselves and keep the task.
  QString create(NewTab tab = {}) { return test::runTask(tabs_.createTab(std::move(tab))); }
  void close(const QString& id) { test::runTask(tabs_.closeTab(id)); }

  QStringList ids() const {
    QStringList out;
    for (const auto& tab : tabs_.state().tabs) out.append(tab.tabId);
    return out;
  }
  // Gives a list rather than one id, so that two tabs marked active, or none, fail the comparison.
  // The checks use it beside activeTabId because the two are separate pieces of state that must
  // agree.
  QStringList activeFlags() const {
    QStringList out;
    for (const auto& tab : tabs_.state().tabs) {
      if (tab.isActive) out.append(tab.tabId);
    }
    return out;
  }
  // Reads the memory store directly, past the held store, so it neither waits for a hold nor uses
  // one up. A missing key and a stored empty array both give an empty list.
  QStringList storedIds() const {
    QStringList out;
    const auto text = prefs_.getString(kTabsKey);
    if (!text) return out;
    for (const auto& tab : foundation::parseJson(*text))
      out.append(QString::fromStdString(tab["tabId"].get<std::string>()));
    return out;
  }
  // The strip as it should be stored: the tabs of the current state, serialised afresh.
  QString stateText() const {
    foundation::Json list = foundation::Json::array();
    for (const auto& tab : tabs_.state().tabs) list.push_back(tab.toJson());
    return foundation::dumpJson(list);
  }
  // Writes through the local store and not the manager, so the manager's own strip stays as it was
  // until restoreSession reads the new value.
  void storeTabs(const QList<std::pair<QString, bool>>& idsAndActive) {
    QList<BrowserTab> stored;
    for (const auto& [id, active] : idsAndActive) {
      BrowserTab tab;
      tab.tabId = id;
      tab.isActive = active;
      tab.createdAt = clock_.now();
      tab.lastVisitedAt = clock_.now();
      stored.append(tab);
    }
    test::runTask(store_->saveTabs(stored));
  }

  foundation::FakeClock clock_;
  foundation::ClockOverride clockOverride_;
  foundation::MemoryPreferenceStore prefs_;
  test::HeldStore held_;
  std::shared_ptr<varnel::storage::LocalStore> store_;
  // Captured through this by the id generator, so the count goes on across restores within one
  // test.
  int nextId_ = 0;
  TabManager tabs_;
};

// The tab asks not to be activated, but with no other tab in the strip it has to become active all
// the same.
TEST_F(TabManagerTest, FirstTabIsActiveAndTheOnlyContextTabEvenInTheBackground) {
  const QString id = create({.activate = false});
  EXPECT_EQ(tabs_.state().activeTabId, id);
  EXPECT_EQ(activeFlags(), QStringList{id});
  EXPECT_EQ(tabs_.state().contextSelectedTabIds, QStringList{id});
  EXPECT_EQ(storedIds(), QStringList{id});
}

TEST_F(TabManagerTest, BackgroundTabIsAppendedAndLeavesActiveTabAndSelectionAlone) {
  const QString first = create();
  const QString second = create();
  tabs_.toggleContextTab(first, true);
  const QStringList selection = tabs_.state().contextSelectedTabIds;
  // The opener sits at index 0, so placing the tab beside it would give first, background, second.
  // The expected order shows it goes to the end instead.
  const QString background =
      create({.url = QStringLiteral("https://a.test/"), .activate = false, .openerTabId = first});
  EXPECT_EQ(ids(), (QStringList{first, second, background}));
  EXPECT_EQ(tabs_.state().activeTabId, second);
  EXPECT_EQ(activeFlags(), QStringList{second});
  EXPECT_EQ(tabs_.state().contextSelectedTabIds, selection);
}

// The regular tab has a real address and no page history, so an opener is all that could let it go
// back. Setting canGoBack on the tab afterwards shows that the earlier refusal came from the
// missing opener and not from the address.
TEST_F(TabManagerTest, OpenerOfOtherPrivacyIsNotRecorded) {
  const QString privateTab = create({.isPrivate = true});
  const QString regular = create({.url = QStringLiteral("https://a.test/"), .openerTabId = privateTab});
  EXPECT_FALSE(tabs_.state().openerTabIds.contains(regular));
  EXPECT_FALSE(tabs_.state().canGoBack());
  tabs_.updateTab(regular, {.canGoBack = true});
  EXPECT_TRUE(tabs_.state().canGoBack());
}

// The strip is t1 to t4 with t4 opened from t1. The nearest neighbour would be t3, so landing on
// t1 proves the opener comes first.
TEST_F(TabManagerTest, ClosingActiveTabActivatesItsOpenerFarAway) {
  const QString opener = create();
  create();
  create();
  const QString child = create({.url = QStringLiteral("https://a.test/"), .openerTabId = opener});
  close(child);
  EXPECT_EQ(tabs_.state().activeTabId, opener);
  EXPECT_EQ(activeFlags(), QStringList{opener});
}

// Closing t3 out of five activates t4, which moves into its place. Closing t5 leaves nothing to
// the right, so the new last tab, t4 again, is taken.
TEST_F(TabManagerTest, ClosingActiveTabWithoutOpenerPrefersRightNeighbourThenNewLast) {
  for (int i = 0; i < 5; ++i) create();
  tabs_.switchTab(QStringLiteral("t3"));
  close(QStringLiteral("t3"));
  EXPECT_EQ(tabs_.state().activeTabId, QStringLiteral("t4"));
  tabs_.switchTab(QStringLiteral("t5"));
  close(QStringLiteral("t5"));
  EXPECT_EQ(tabs_.state().activeTabId, QStringLiteral("t4"));
  EXPECT_EQ(activeFlags(), QStringList{QStringLiteral("t4")});
  EXPECT_EQ(storedIds(), (QStringList{"t1", "t2", "t4"}));
}

// The closed tab b appears on both sides of the opener map: as a child of a and as the opener of
// c. Both entries must go, or c would later point to a tab that no longer exists.
TEST_F(TabManagerTest, ClosingBackgroundTabForgetsItEverywhere) {
  const QString a = create();
  const QString b = create({.openerTabId = a});
  const QString c = create({.openerTabId = b});
  tabs_.switchTab(a);
  tabs_.toggleContextTab(b, true);
  close(b);
  const TabManagerState& state = tabs_.state();
  EXPECT_EQ(state.activeTabId, a);
  EXPECT_FALSE(state.contextSelectedTabIds.contains(b));
  EXPECT_FALSE(state.openerTabIds.contains(b));
  EXPECT_FALSE(state.openerTabIds.contains(c));
  EXPECT_FALSE(state.openerFor(c).has_value());
}

TEST_F(TabManagerTest, ClosingTheOnlyTabStoresEmptyListThenOneFreshTab) {
  const QString only = create({.url = QStringLiteral("https://a.test/"), .title = QStringLiteral("A")});
  // Set after the first tab is stored, so the delay applies just to the writes that closing causes
  // and leaves time to look at the strip between them.
  prefs_.setWriteDelay(20ms);
  const int writesBefore = prefs_.writeCount();
  auto closing = tabs_.closeTab(only);
  // The strip is never seen empty, not even while the writes are on their way.
  ASSERT_EQ(tabs_.state().tabs.size(), 1);
  test::runTask(std::move(closing));
  const BrowserTab fresh = tabs_.state().tabs.first();
  EXPECT_NE(fresh.tabId, only);
  EXPECT_EQ(fresh.url, QString());
  EXPECT_EQ(fresh.title, QStringLiteral("New Tab"));
  EXPECT_TRUE(fresh.isActive);
  // Two writes are expected, not one: the emptied list is stored before the fresh tab, so the two
  // must not be merged.
  EXPECT_EQ(prefs_.writeCount() - writesBefore, 2);
  EXPECT_EQ(storedIds(), QStringList{fresh.tabId});
}

TEST_F(TabManagerTest, UnknownIdsAreIgnored) {
  create();
  const int writes = prefs_.writeCount();
  close(QStringLiteral("missing"));
  tabs_.switchTab(QStringLiteral("missing"));
  tabs_.updateTab(QStringLiteral("missing"), {.title = QStringLiteral("x")});
  EXPECT_EQ(prefs_.writeCount(), writes);
  EXPECT_EQ(ids(), QStringList{"t1"});
}

// The target is a gap counted before the tab is taken out. Moving 0 to 3 in a strip of four puts
// t1 before t4, which is index 2 once it has been removed; a target equal to the strip's length
// means the end.
struct ReorderCase {
  int from;
  int to;
  QStringList expected;
};

class TabManagerReorderTest : public TabManagerTest, public ::testing::WithParamInterface<ReorderCase> {};

TEST_P(TabManagerReorderTest, MovesAsDragAndDropReportsIt) {
  for (int i = 0; i < 4; ++i) create();
  tabs_.reorder(GetParam().from, GetParam().to);
  EXPECT_EQ(ids(), GetParam().expected);
  // reorder returns no task to wait for; without a write delay the new order is already stored
  // when it returns.
  EXPECT_EQ(storedIds(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TabManagerReorderTest,
                         ::testing::Values(ReorderCase{0, 3, {"t2", "t3", "t1", "t4"}},
                                           ReorderCase{3, 0, {"t4", "t1", "t2", "t3"}},
                                           ReorderCase{0, 4, {"t2", "t3", "t4", "t1"}},
                                           ReorderCase{2, 2, {"t1", "t2", "t3", "t4"}}));

// With three tabs the source may be 0 to 2 and the target 0 to 3, since 3 is the gap after the
// last tab. The calls step just past these limits, and a refused move must leave the order
// untouched.
TEST_F(TabManagerTest, ReorderOutsideTheStripFailsWithoutChange) {
  for (int i = 0; i < 3; ++i) create();
  EXPECT_THROW(tabs_.reorder(3, 0), std::out_of_range);
  EXPECT_THROW(tabs_.reorder(0, 4), std::out_of_range);
  EXPECT_THROW(tabs_.reorder(-1, 0), std::out_of_range);
  EXPECT_EQ(ids(), (QStringList{"t1", "t2", "t3"}));
}

// A second tab keeps the strip from running empty when the grouped one is closed, so nothing but
// the group's own lifetime is tested.
TEST_F(TabManagerTest, GroupsOutliveTheirTabs) {
  const QString tab = create();
  create();
  tabs_.createGroup(QStringLiteral("Work"));
  const QString groupId = tabs_.state().groups.last().id;
  tabs_.assignTabToGroup(tab, groupId);
  EXPECT_EQ(tabs_.state().tabs.first().groupId, groupId);
  close(tab);
  ASSERT_EQ(tabs_.state().groups.size(), 1);
  EXPECT_EQ(tabs_.state().groups.first().name, QStringLiteral("Work"));
}

// Unlike closing, switching or updating, assigning a group writes even when the id is not in the
// strip.
TEST_F(TabManagerTest, AssigningAnUnknownTabStillStores) {
  create();
  const int writes = prefs_.writeCount();
  tabs_.assignTabToGroup(QStringLiteral("missing"), QStringLiteral("g"));
  QCoro::waitFor(QCoro::sleepFor(1ms));
  EXPECT_EQ(prefs_.writeCount(), writes + 1);
}

TEST_F(TabManagerTest, ContextSelectionKeepsSelectionOrderAndIncludesPrivateTabs) {
  const QString a = create();
  const QString b = create({.isPrivate = true});
  const QString c = create();
  // Creating tabs changes the selection too, so it is emptied before the order of toggling is
  // tested.
  tabs_.clearAllContextTabs();
  tabs_.toggleContextTab(c, true);
  tabs_.toggleContextTab(a, true);
  tabs_.toggleContextTab(c, true);
  // Selecting c a second time neither adds it twice nor moves it behind a. The order is that of
  // selection, not the strip's a, c.
  EXPECT_EQ(tabs_.state().contextSelectedTabIds, (QStringList{c, a}));
  tabs_.toggleContextTab(c, false);
  EXPECT_EQ(tabs_.state().contextSelectedTabIds, QStringList{a});
  tabs_.selectAllContextTabs();
  EXPECT_EQ(tabs_.state().contextSelectedTabIds, (QStringList{a, b, c}));
  tabs_.clearAllContextTabs();
  EXPECT_TRUE(tabs_.state().contextSelectedTabIds.isEmpty());
}

// The child has an opener throughout and just its address changes. An empty address and the home
// page refuse going back; an ordinary address allows it through the opener.
TEST_F(TabManagerTest, CanGoBackNeverFromHomeOrEmptyEvenWithOpener) {
  const QString opener = create({.url = QStringLiteral("https://a.test/")});
  const QString child = create({.url = QString(), .openerTabId = opener});
  EXPECT_FALSE(tabs_.state().canGoBack());
  tabs_.updateTab(child, {.url = QStringLiteral("varnel://home")});
  EXPECT_FALSE(tabs_.state().canGoBack());
  tabs_.updateTab(child, {.url = QStringLiteral("https://b.test/")});
  EXPECT_TRUE(tabs_.state().canGoBack());
}

// Five seconds pass between creation and update, so a last visit left alone would differ from the
// clock, and a creation time moved by mistake would no longer be five seconds behind it.
TEST_F(TabManagerTest, UpdatingOnlyLoadingMovesLastVisited) {
  const QString id = create();
  clock_.advance(5s);
  tabs_.updateTab(id, {.isLoading = true});
  const BrowserTab tab = tabs_.state().tabs.first();
  EXPECT_TRUE(tab.isLoading);
  EXPECT_EQ(tab.lastVisitedAt, clock_.now());
  EXPECT_EQ(tab.createdAt, clock_.now() - 5s);
}

TEST_F(TabManagerTest, RestoreWithNothingStoredCreatesOneTabAndStoresItWithoutWaiting) {
  // The first hold catches the read of the restore.
  held_.holdNext();
  auto restoring = tabs_.restoreSession();
  // The read goes on, and the write of the new tab it leads to is held.
  held_.holdNext();
  held_.release();
  // The restore must be ready while its write is still held. The bounded wait turns a restore that
  // waits for that write into a failure.
  ASSERT_TRUE(QTest::qWaitFor([&] { return restoring.isReady(); }, test::kEventWaitMs));
  test::runTask(std::move(restoring));
  ASSERT_EQ(ids().size(), 1);
  EXPECT_TRUE(held_.isHolding());
  held_.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedIds() == ids(); }, test::kEventWaitMs));
}

// With b and c both marked, the first one wins and c loses its mark. With none marked, the first
// tab is taken. The second restore also shows that the stored strip replaces the current one.
TEST_F(TabManagerTest, RestoreActivatesTheFirstMarkedOrTheFirstTab) {
  storeTabs({{"a", false}, {"b", true}, {"c", true}});
  test::runTask(tabs_.restoreSession());
  EXPECT_EQ(tabs_.state().activeTabId, QStringLiteral("b"));
  EXPECT_EQ(activeFlags(), QStringList{"b"});
  EXPECT_EQ(tabs_.state().contextSelectedTabIds, QStringList{"b"});

  storeTabs({{"x", false}, {"y", false}, {"z", false}});
  test::runTask(tabs_.restoreSession());
  EXPECT_EQ(ids(), (QStringList{"x", "y", "z"}));
  EXPECT_EQ(activeFlags(), QStringList{"x"});
}

TEST_F(TabManagerTest, TabsCreatedWhileRestoringAreKeptAndNothingStoredIsLost) {
  storeTabs({{"a", true}, {"b", false}});
  held_.holdNext();
  auto restoring = tabs_.restoreSession();
  // Makes sure the restore has reached its read, so that the creation below really falls in the
  // middle of it.
  ASSERT_TRUE(held_.isHolding());

  auto creating = tabs_.createTab({.url = QStringLiteral("https://new.test/")});
  // The new tab must not be written over the stored ones before they were read.
  EXPECT_EQ(storedIds(), (QStringList{"a", "b"}));
  held_.release();
  test::runTask(std::move(restoring));
  const QString created = test::runTask(std::move(creating));

  // The stored tabs come first and the new one follows. Because it asked to be activated, the
  // stored mark on a is cleared.
  EXPECT_EQ(ids(), (QStringList{"a", "b", created}));
  EXPECT_EQ(tabs_.state().activeTabId, created);
  EXPECT_EQ(activeFlags(), QStringList{created});
  EXPECT_EQ(storedIds(), (QStringList{"a", "b", created}));
}

// The counterpart of the test above: the tab made during the restore does not ask to be activated,
// so the stored b keeps its place as the active tab.
TEST_F(TabManagerTest, BackgroundTabCreatedWhileRestoringLeavesStoredActiveTab) {
  create();
  storeTabs({{"a", false}, {"b", true}});
  held_.holdNext();
  auto restoring = tabs_.restoreSession();
  auto creating = tabs_.createTab({.activate = false});
  held_.release();
  test::runTask(std::move(restoring));
  const QString background = test::runTask(std::move(creating));
  // The tab that existed before the restore is replaced; the one made during it stays.
  EXPECT_EQ(ids(), (QStringList{"a", "b", background}));
  EXPECT_EQ(tabs_.state().activeTabId, QStringLiteral("b"));
}

// The parameter is JSON text for the raw value under the key, which lets a test place values there
// that the manager itself would not write.
class DamagedStoredTabs : public TabManagerTest, public ::testing::WithParamInterface<const char*> {};

// Whatever JSON sits under the key, the restore fails, the value is kept under a backup key and every
// later save goes on.
TEST_P(DamagedStoredTabs, FailRestoreAndAreBackedUpBeforeTheNextWrite) {
  const foundation::Json damaged = foundation::Json::parse(GetParam());
  prefs_.setRaw(kTabsKey, damaged);
  EXPECT_THROW(test::runTask(tabs_.restoreSession()), foundation::FormatError);
  EXPECT_TRUE(tabs_.state().tabs.isEmpty());

  create();
  QString backupKey;
  // The backup is looked up by prefix, so the test does not depend on the rest of its name.
  for (const QString& key : prefs_.keys()) {
    if (key != kTabsKey && key.startsWith(kTabsKey)) backupKey = key;
  }
  ASSERT_FALSE(backupKey.isEmpty());
  ASSERT_NE(prefs_.raw(backupKey), nullptr);
  EXPECT_EQ(*prefs_.raw(backupKey), damaged);
  EXPECT_EQ(storedIds(), QStringList{"t1"});
  // A second save shows that storing goes on normally after the damaged value was put aside.
  create();
  EXPECT_EQ(storedIds(), (QStringList{"t1", "t2"}));
}

// A valid strip is a string holding the JSON text of a list. The cases are a string that is not
// JSON, an object, a bare array, null, and a proper string whose tab id is a number.
INSTANTIATE_TEST_SUITE_P(Values, DamagedStoredTabs,
                         ::testing::Values(R"("not json")", R"({"tabId":"a"})", "[1,2]", "null",
                                           R"("[{\"tabId\":5}]")"));

TEST_F(TabManagerTest, QuickWritesLandInCallOrder) {
  prefs_.setWriteDelay(10ms);
  auto first = tabs_.createTab();
  auto second = tabs_.createTab();
  tabs_.reorder(1, 0);
  test::runTask(std::move(first));
  test::runTask(std::move(second));
  // The reorder has no task to wait for. Thirty milliseconds cover the write on its way and one
  // queued behind it, at ten each.
  QCoro::waitFor(QCoro::sleepFor(30ms));
  EXPECT_EQ(storedIds(), (QStringList{"t2", "t1"}));
}

// Everything changed while a write is on its way shares the one write queued behind it, which stores
// the strip as the burst left it; every operation of the burst still completes.
TEST_F(TabManagerTest, ABurstWhileAWriteRunsSharesOneWriteOfTheLastStrip) {
  create();
  prefs_.setWriteDelay(20ms);
  const int writesBefore = prefs_.writeCount();
  std::vector<QCoro::Task<QString>> created;
  // Adds t2 to t21, half of them in the background. The strip then has 21 tabs, so the reorder
  // below moves t1 to the very end.
  for (int i = 0; i < 20; ++i) created.push_back(tabs_.createTab({.activate = i % 2 == 0}));
  tabs_.reorder(0, 21);
  auto closing = tabs_.closeTab(QStringLiteral("t5"));
  tabs_.switchTab(QStringLiteral("t3"));
  tabs_.assignTabToGroup(QStringLiteral("t3"), QStringLiteral("g"));
  for (auto& task : created) test::runTask(std::move(task));
  test::runTask(std::move(closing));
  QCoro::waitFor(QCoro::sleepFor(60ms));

  // One write was started by the first creation and one carries the rest of the burst. A write for
  // each change would give well over twenty.
  EXPECT_EQ(prefs_.writeCount() - writesBefore, 2);
  EXPECT_EQ(prefs_.getString(kTabsKey), stateText());
}

// Storing at the end drops the write queued before it; a change made after it still gets a write.
TEST_F(TabManagerTest, ChangesAfterStoringAtTheEndAreStoredToo) {
  // Nothing is stored, so this makes t1; the three creations below add t2 to t4.
  test::runTask(tabs_.restoreSession());
  prefs_.setWriteDelay(20ms);
  auto running = tabs_.createTab();
  auto queued = tabs_.createTab();
  tabs_.persistNow();
  auto later = tabs_.createTab();
  test::runTask(std::move(running));
  // This task must still complete although the write it was queued for has been dropped; otherwise
  // its caller would wait forever.
  test::runTask(std::move(queued));
  test::runTask(std::move(later));
  QCoro::waitFor(QCoro::sleepFor(60ms));

  EXPECT_EQ(ids(), (QStringList{"t1", "t2", "t3", "t4"}));
  EXPECT_EQ(prefs_.getString(kTabsKey), stateText());
}

// The private tab stays in the strip and is left out just when the list is written.
TEST_F(TabManagerTest, PrivateTabsAreNeverStored) {
  create();
  create({.isPrivate = true});
  EXPECT_EQ(storedIds(), QStringList{"t1"});
}

}  // namespace
