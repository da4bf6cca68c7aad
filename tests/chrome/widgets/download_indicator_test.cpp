#include "download_widgets_fixture.h"

#include "foundation/async/timer_source.h"
#include "varnel/browser/widgets/download_indicator.h"
#include "varnel/browser/widgets/download_row.h"
#include "varnel_design/kit/elided_label.h"

namespace {

using namespace std::chrono_literals;
using test::runTask;
using varnel::DownloadItem;
using varnel::DownloadStatus;
using varnel::browser::DownloadIndicator;

class DownloadIndicatorTest : public test::DownloadWidgetsTest {
 protected:
  DownloadIndicator& indicator() {
    if (!indicator_) {
      indicator_ = std::make_unique<DownloadIndicator>(
          container_, [this] { ++openedPage_; }, &window_);
      window_.show();
    }
    return *indicator_;
  }
  // The id of the download in the card, or "" while it is hidden.
  QString shownId() {
    indicator();
    return indicator_->isHidden() || !indicator_->row() ? QString() : indicator_->row()->item().id;
  }
  QString moreText() {
    return indicator_->moreButton()->isHidden() ? QString() : indicator_->moreButton()->text();
  }

  foundation::async::FakeTimerSource timers_;
  foundation::async::TimerSourceOverride useTimers_{timers_};
  std::unique_ptr<DownloadIndicator> indicator_;
  int openedPage_ = 0;
};

TEST_F(DownloadIndicatorTest, AFinishedDownloadStaysFiveSecondsThenTheCardGoes) {
  indicator();
  EXPECT_TRUE(indicator_->isHidden());
  DownloadItem running = engineItem(QStringLiteral("tab:1"), DownloadStatus::active);
  observe(running);
  EXPECT_EQ(shownId(), running.id);
  observe(running.copyWith({.status = DownloadStatus::completed}));
  EXPECT_EQ(shownId(), running.id);
  EXPECT_TRUE(indicator_->row()
                  ->findChild<varnel::design::ElidedLabel*>(QStringLiteral("download-meta"))
                  ->text()
                  .endsWith(u"Complete"));
  timers_.advance(4900ms);
  EXPECT_EQ(shownId(), running.id);
  timers_.advance(100ms);
  EXPECT_EQ(shownId(), QString());
  // Seen once, it does not come back when the list changes again.
  observe(engineItem(QStringLiteral("tab:2"), DownloadStatus::cancelled));
  EXPECT_EQ(shownId(), QString());
}

TEST_F(DownloadIndicatorTest, TheFirstRunningDownloadIsShownWithTheCountOfTheOthers) {
  indicator();
  observe(engineItem(QStringLiteral("tab:old"), DownloadStatus::active));
  observe(engineItem(QStringLiteral("tab:new"), DownloadStatus::active));
  // Newest first: the list reads new, old.
  EXPECT_EQ(shownId(), QStringLiteral("tab:new"));
  EXPECT_EQ(moreText(), QStringLiteral("+1 more downloads"));
  indicator_->moreButton()->click();
  EXPECT_EQ(openedPage_, 1);

  // A download that just completed comes first in the list; the running one is still the one shown.
  observe(engineItem(QStringLiteral("tab:new"), DownloadStatus::completed));
  observe(engineItem(QStringLiteral("tab:third"), DownloadStatus::completed));
  EXPECT_EQ(shownId(), QStringLiteral("tab:old"));
  EXPECT_EQ(moreText(), QStringLiteral("+2 more downloads"));

  // With only finished downloads visible, the last of them.
  observe(engineItem(QStringLiteral("tab:old"), DownloadStatus::failed));
  EXPECT_EQ(shownId(), QStringLiteral("tab:old"));
  observe(engineItem(QStringLiteral("tab:old"), DownloadStatus::cancelled));
  EXPECT_EQ(shownId(), QStringLiteral("tab:new"));
  EXPECT_EQ(moreText(), QStringLiteral("+1 more downloads"));
}

TEST_F(DownloadIndicatorTest, OnlyDownloadsOfTheActiveTabsPrivacyShow) {
  runTask(app_.tabs->restoreSession());
  indicator();
  observe(engineItem(QStringLiteral("tab:regular"), DownloadStatus::active));
  observe(engineItem(QStringLiteral("tab:secret"), DownloadStatus::active, true));
  EXPECT_EQ(shownId(), QStringLiteral("tab:regular"));
  EXPECT_EQ(moreText(), QString());
  runTask(app_.tabs->createTab({.isPrivate = true}));
  EXPECT_EQ(shownId(), QStringLiteral("tab:secret"));
}

TEST_F(DownloadIndicatorTest, DownloadsThatFinishedBeforeTheCardAppearedNeverShow) {
  // One from the previous run, whose restore ends only after the card is there.
  DownloadItem earlier = engineItem(QStringLiteral("earlier"), DownloadStatus::completed);
  earlier.createdAt = foundation::Time::parse(u"2020-01-01T10:00:00");
  runTask(app_.store->saveDownloads({earlier}));
  app_.held.holdNext();
  observe(engineItem(QStringLiteral("tab:done"), DownloadStatus::completed));
  indicator();
  app_.held.release();
  runTask(downloads().ready());
  ASSERT_EQ(downloads().state().size(), 2);
  EXPECT_EQ(shownId(), QString());
  EXPECT_EQ(timers_.pendingCount(), 0u);
}

}  // namespace
