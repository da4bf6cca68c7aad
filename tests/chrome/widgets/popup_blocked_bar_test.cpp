#include "varnel/browser/widgets/popup_blocked_bar.h"

#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "print_qstring.h"
#include "quiet_start.h"
#include "varnel/browser/widgets/surface_guard_notice.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using varnel::browser::PopupBlockedBar;
using varnel::browser::PopupBlockedBarInputs;
using varnel::browser::SurfaceGuardNotice;

// A page that keeps opening windows, one blocked every 400 ms, does not keep "Always show" from the keys:
// each repeated block of the same page only counts up, and the line that told the user to wait stays. A
// block from the tab's next page is a new offer, and waits afresh.
TEST(PopupBlockedBarTest, RepeatedBlocksOfTheSamePageLeaveItsWaitAndItsLine) {
  foundation::FakeClock clock(test::quietStart());
  foundation::ClockOverride clockOverride(clock);
  foundation::async::FakeTimerSource timers(&clock);
  foundation::async::TimerSourceOverride timersOverride(timers);
  int allowed = 0;
  varnel::browser::PopupBlockedBarCallbacks callbacks;
  callbacks.onAllowAlways = [&allowed] { ++allowed; };
  PopupBlockedBar bar(std::move(callbacks));
  const auto blocked = [](int count, qint64 document) {
    PopupBlockedBarInputs inputs;
    inputs.blockedCount = count;
    inputs.tabId = QStringLiteral("t1");
    inputs.document = document;
    return inputs;
  };
  bar.setInputs(blocked(1, 7));
  bar.resize(900, 32);
  bar.show();
  bar.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
  bar.allowButton()->setFocus();

  timers.advance(100ms);
  QTest::keyClick(bar.allowButton(), Qt::Key_Space);
  EXPECT_EQ(allowed, 0);
  auto* notice = bar.findChild<SurfaceGuardNotice*>();
  ASSERT_NE(notice, nullptr);
  for (int count = 2; count <= 4; ++count) {
    timers.advance(400ms);
    bar.setInputs(blocked(count, 7));
    EXPECT_TRUE(notice->isVisible()) << "the line wiped by block " << count;
  }
  EXPECT_EQ(bar.text(), QStringLiteral("Pop-up blocked · 4"));
  // A second after the refused key, with the page still blocking.
  timers.advance(100ms);
  QTest::keyClick(bar.allowButton(), Qt::Key_Space);
  EXPECT_EQ(allowed, 1);

  bar.setInputs(blocked(1, 8));
  EXPECT_FALSE(notice->isVisible());
  timers.advance(100ms);
  QTest::keyClick(bar.allowButton(), Qt::Key_Space);
  EXPECT_EQ(allowed, 1) << "the next page's bar pressed before it could be read";
}

}  // namespace
