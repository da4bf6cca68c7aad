/*
 * Checks when a finished page load becomes a history entry, using a fake clock instead of real
 * waiting. The fixture plays the browser: the recorder reads tabs and the history setting through
 * callbacks and hands finished entries to another, which collects them. A test puts a tab in
 * place, reports a load, moves the clock and looks at what was collected. Changes made between the
 * load and the due time show that the tab and the setting still count after scheduling.
 */
#include "varnel/browser/history_recorder.h"
#include "foundation/async/timer_source.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using foundation::async::FakeTimerSource;
using foundation::async::TimerSourceOverride;
using varnel::BrowserTab;
using varnel::HistoryEntry;
using varnel::browser::HistoryRecorder;

class HistoryRecorderTest : public ::testing::Test {
 public:
  HistoryRecorderTest()
      : override_(timers_),
        recorder_({[this](const QString& id) -> std::optional<BrowserTab> {
                     if (!tabs_.contains(id)) return std::nullopt;
                     return tabs_.value(id);
                   },
                   [this] { return recordHistory_; }, [this](HistoryEntry e) { written_.push_back(e); }}) {}

  void show(const QString& id, const QString& url, bool isPrivate = false) {
    BrowserTab tab;
    tab.tabId = id;
    tab.url = url;
    tab.isPrivate = isPrivate;
    // Inserting under an existing id replaces the tab, so a second call changes the address or
    // privacy of the same tab without reporting a load.
    tabs_.insert(id, tab);
  }
  // A load of `url` in tab "t" that started and finished.
  void load(const QString& url) {
    show(QStringLiteral("t"), url);
    recorder_.loadStarted(QStringLiteral("t"));
    recorder_.schedule(QStringLiteral("t"), url, QStringLiteral("Title"));
  }

  FakeTimerSource timers_;
  // Declared after timers_, which it is built from, and before recorder_, so the fake clock is in
  // place for the recorder's whole life.
  TimerSourceOverride override_;
  QHash<QString, BrowserTab> tabs_;
  bool recordHistory_ = true;
  std::vector<HistoryEntry> written_;
  // Last on purpose: destroyed first, while the members its callbacks read through `this` still
  // exist.
  HistoryRecorder recorder_;
};

TEST_F(HistoryRecorderTest, AnEntryIsWrittenFourHundredMillisecondsAfterTheLoadEnded) {
  load(QStringLiteral("https://a.example/"));
  timers_.advance(399ms);
  EXPECT_TRUE(written_.empty());
  timers_.advance(1ms);
  ASSERT_EQ(written_.size(), 1u);
  EXPECT_EQ(written_[0].url, QStringLiteral("https://a.example/"));
  EXPECT_EQ(written_[0].title, QStringLiteral("Title"));
  EXPECT_FALSE(written_[0].id.isEmpty());
  EXPECT_FALSE(recorder_.isPending(QStringLiteral("t")));
}

TEST_F(HistoryRecorderTest, OnlyTheSecondOfTwoQuickLoadsIsRecorded) {
  load(QStringLiteral("https://a.example/one"));
  timers_.advance(300ms);
  load(QStringLiteral("https://a.example/two"));
  // The clock now stands at 699 ms, well past the first load's due time of 400 ms; the second is
  // due at 300 + 400 = 700 ms.
  timers_.advance(399ms);
  EXPECT_TRUE(written_.empty());
  timers_.advance(1ms);
  ASSERT_EQ(written_.size(), 1u);
  EXPECT_EQ(written_[0].url, QStringLiteral("https://a.example/two"));
}

TEST_F(HistoryRecorderTest, NothingIsWrittenWhenThePageWasLeftOrMayNotBeRecorded) {
  struct Case {
    const char* what;
    // Runs 100 ms after the load ended, while the entry is still waiting.
    std::function<void(HistoryRecorderTest&)> meanwhile;
  };
  const std::vector<Case> cases = {
      {"went home", [](HistoryRecorderTest& t) { t.recorder_.leftPage(QStringLiteral("t")); }},
      {"new load", [](HistoryRecorderTest& t) { t.recorder_.loadStarted(QStringLiteral("t")); }},
      {"load error", [](HistoryRecorderTest& t) { t.recorder_.loadFailed(QStringLiteral("t")); }},
      {"closed", [](HistoryRecorderTest& t) { t.tabs_.remove(QStringLiteral("t")); }},
      {"private",
       [](HistoryRecorderTest& t) {
         // Same address as the load, so only the private flag can stop the entry.
         t.show(QStringLiteral("t"), QStringLiteral("https://a.example/"), true);
       }},
      {"history off", [](HistoryRecorderTest& t) { t.recordHistory_ = false; }},
      {"in-page move",
       [](HistoryRecorderTest& t) {
         t.show(QStringLiteral("t"), QStringLiteral("https://a.example/other"));
       }},
      {"forgotten", [](HistoryRecorderTest& t) { t.recorder_.forget(QStringLiteral("t")); }},
  };
  for (const Case& c : cases) {
    // All cases share one recorder, and "history off" leaves this false; without the reset, later
    // cases would pass for the wrong reason.
    recordHistory_ = true;
    written_.clear();
    load(QStringLiteral("https://a.example/"));
    timers_.advance(100ms);
    c.meanwhile(*this);
    timers_.advance(1000ms);
    EXPECT_TRUE(written_.empty()) << c.what;
  }
}

TEST_F(HistoryRecorderTest, TrackingParametersDoNotMakeAnotherPage) {
  load(QStringLiteral("https://a.example/p?utm_source=x"));
  show(QStringLiteral("t"), QStringLiteral("https://a.example/p"));
  timers_.advance(400ms);
  EXPECT_EQ(written_.size(), 1u);
}

TEST(HistoryRecorderLifetimeTest, DestroyingTheRecorderCancelsPendingEntries) {
  FakeTimerSource timers;
  TimerSourceOverride override(timers);
  int written = 0;
  {
    HistoryRecorder recorder({[](const QString& id) -> std::optional<BrowserTab> {
                                BrowserTab tab;
                                tab.tabId = id;
                                tab.url = QStringLiteral("https://a.example/");
                                return tab;
                              },
                              [] { return true; }, [&written](HistoryEntry) { ++written; }});
    // The tab exists, matches the address and history is on, so only the destruction can keep the
    // count at zero.
    recorder.schedule(QStringLiteral("t"), QStringLiteral("https://a.example/"), QStringLiteral("A"));
  }
  timers.advance(1000ms);
  EXPECT_EQ(written, 0);
}

}  // namespace
