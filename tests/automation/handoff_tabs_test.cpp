/*
 * Checks how HandoffTabs turns open tabs into handoff records and opens such records again, using
 * a fake host in place of the browser. The host keeps its tabs in a list, answers scripts from a
 * table of offsets and records the scripts and followed tabs, which the tests read afterwards.
 * Waits run on a fake timer source that the fixture moves forward.
 */
#include "varnel/browser/handoff_tabs.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "run_task.h"
#include "varnel/browser/document_property_script.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using varnel::BrowserTab;
using varnel::browser::HandoffHost;
using varnel::browser::HandoffTabs;
using namespace varnel::services;
using test::runTask;

class FakeHandoffHost : public HandoffHost {
 public:
  bool mounted() const override { return true; }
  QList<BrowserTab> tabs() const override { return tabs_; }
  bool hasLiveView(const QString&) const override { return true; }
  // The readiness question is answered at once and not recorded, so scripts holds only the calls a
  // test cares about. A tab without an entry in offsets gives no result.
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) override {
    if (script.startsWith(varnel::browser::documentPropertyScript(QStringLiteral("readyState")))) {
      co_return QStringLiteral("true");
    }
    scripts.append(tabId + QStringLiteral(": ") + script);
    co_return offsets.value(tabId);
  }
  QCoro::Task<QString> createTab(QString url, QString title) override {
    BrowserTab tab;
    // The number is the count of tabs before this one is added, so a host that starts empty hands
    // out new0, new1 and so on.
    tab.tabId = QStringLiteral("new%1").arg(tabs_.size());
    tab.url = url;
    tab.title = title;
    tabs_.append(tab);
    co_return tab.tabId;
  }
  void followWithAgent(const QString& tabId) override { followed.append(tabId); }

  void add(const QString& id, const QString& url, bool isPrivate = false) {
    BrowserTab tab;
    tab.tabId = id;
    tab.url = url;
    tab.title = id;
    tab.isPrivate = isPrivate;
    tabs_.append(tab);
  }

  QList<BrowserTab> tabs_;
  QHash<QString, std::optional<QString>> offsets;
  QStringList scripts;
  QStringList followed;
};

class HandoffTabsTest : public ::testing::Test {
 protected:
  // Runs a restore to its end, moving time along for its waits.
  void restore(const AutomationHandoff& handoff) {
    auto run = HandoffTabs::restore(host_, handoff, timers_);
    // Gives the restore at most 1000 steps of 100 ms, or 100 seconds of fake time, so this loop
    // ends even if the restore never becomes ready.
    for (int i = 0; i < 1000 && !run.isReady(); ++i) timers_.advance(std::chrono::milliseconds(100));
    runTask(std::move(run));
  }

  foundation::FakeClock clock_{foundation::Time::fromUtc({2024, 5, 1, 10, 0, 0, 0}),
                               QTimeZone(QByteArrayLiteral("UTC"))};
  foundation::ClockOverride clockOverride_{clock_};
  foundation::async::FakeTimerSource timers_{&clock_};
  std::shared_ptr<FakeHandoffHost> host_ = std::make_shared<FakeHandoffHost>();
};

// Private and about:blank tabs are passed over and don't use up the limit of 20, so the 25 web
// tabs yield t0 to t19. A script result that isn't a number, as for t1, becomes offset 0.
TEST_F(HandoffTabsTest, CapturesTheFirstTwentyRegularWebTabsWithTheirOffsets) {
  host_->add(QStringLiteral("private"), QStringLiteral("https://a.test/"), true);
  host_->add(QStringLiteral("blank"), QStringLiteral("about:blank"));
  for (int i = 0; i < 25; ++i)
    host_->add(QStringLiteral("t%1").arg(i), QStringLiteral("https://a.test/%1").arg(i));
  host_->offsets.insert(QStringLiteral("t0"), QStringLiteral("240.5"));
  host_->offsets.insert(QStringLiteral("t1"), QStringLiteral("\"Error: no page\""));
  const QList<AutomationHandoffTab> tabs = runTask(HandoffTabs::capture(host_));
  ASSERT_EQ(tabs.size(), 20);
  EXPECT_EQ(tabs[0].url, QStringLiteral("https://a.test/0"));
  EXPECT_EQ(tabs[0].scrollY, 240.5);
  EXPECT_EQ(tabs[1].scrollY, 0);
  EXPECT_EQ(tabs[19].title, QStringLiteral("t19"));
}

// Offsets are clamped when restored: -50 becomes 0 and 5000000 becomes 1000000. The third address
// carries credentials and ends the run with an error; the two tabs already opened stay, and the
// fourth is never reached.
TEST_F(HandoffTabsTest, RestoresInOrderWithinBoundsAndStopsAtAnInvalidAddress) {
  AutomationHandoff handoff{QStringLiteral("h"),
                            QStringLiteral("Trip"),
                            {{QStringLiteral("https://a.test/1"), QStringLiteral("One"), -50},
                             {QStringLiteral("https://a.test/2"), QStringLiteral("Two"), 5000000},
                             {QStringLiteral("https://me:pw@a.test/3"), QStringLiteral("Three"), 0},
                             {QStringLiteral("https://a.test/4"), QStringLiteral("Four"), 0}},
                            foundation::Time::now()};
  try {
    restore(handoff);
    // Without this line a restore that accepted the address would skip the catch block and its
    // message check.
    ADD_FAILURE() << "restored an invalid address";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("This handoff contains an invalid URL."));
  }
  EXPECT_EQ(host_->scripts,
            QStringList({"new0: window.scrollTo(0, 0)", "new1: window.scrollTo(0, 1000000)"}));
  EXPECT_EQ(host_->followed, QStringList({"new0", "new1"}));
}

}  // namespace
