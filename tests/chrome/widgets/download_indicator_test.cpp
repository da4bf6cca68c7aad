#include "download_widgets_fixture.h"
#include "person_pointer.h"

#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "varnel/browser/widgets/download_indicator.h"
#include "varnel/browser/widgets/download_row.h"
#include "varnel_design/kit/elided_label.h"

#include <QMenu>

namespace {

using namespace std::chrono_literals;
using test::runTask;
using varnel::DownloadItem;
using varnel::DownloadStatus;
using varnel::browser::DownloadIndicator;
using varnel::browser::DownloadRow;

class DownloadIndicatorTest : public test::DownloadWidgetsTest {
 protected:
  DownloadIndicator& indicator() {
    if (!indicator_) {
      indicator_ = std::make_unique<DownloadIndicator>(
          container_, [this] { ++openedPage_; }, &window_);
      // The card counts its time on screen only in the window the user is in.
      window_.show();
      window_.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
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

  foundation::FakeClock clock_{foundation::Time::now()};
  foundation::ClockOverride useClock_{clock_};
  foundation::async::FakeTimerSource timers_{&clock_};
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

// A file that waits for the user's choice whether to keep it comes before every other download, running
// ones too, and says what it waits for.
TEST_F(DownloadIndicatorTest, ADownloadWaitingForTheUsersChoiceIsShownFirst) {
  indicator();
  observe(engineItem(QStringLiteral("tab:waits"), DownloadStatus::active));
  manager().awaitChoice(QStringLiteral("tab:waits"), true);
  observe(engineItem(QStringLiteral("tab:runs"), DownloadStatus::active));
  observe(engineItem(QStringLiteral("tab:done"), DownloadStatus::completed));
  EXPECT_EQ(shownId(), QStringLiteral("tab:waits"));
  EXPECT_EQ(moreText(), QStringLiteral("+2 more downloads"));
  EXPECT_TRUE(indicator_->row()
                  ->findChild<varnel::design::ElidedLabel*>(QStringLiteral("download-meta"))
                  ->text()
                  .endsWith(u"Waiting for your choice"));
  manager().awaitChoice(QStringLiteral("tab:waits"), false);
  EXPECT_EQ(shownId(), QStringLiteral("tab:runs"));
}

// Of several files waiting, the one the open warning names is shown, newer ones waiting too or not.
TEST_F(DownloadIndicatorTest, OfTheWaitingDownloadsTheOneTheWarningNamesIsShown) {
  indicator();
  for (const QString& id : {QStringLiteral("tab:older"), QStringLiteral("tab:newer")}) {
    observe(engineItem(id, DownloadStatus::active));
    manager().awaitChoice(id, true);
  }
  indicator_->setAskedAbout(QStringLiteral("tab:older"));
  EXPECT_EQ(shownId(), QStringLiteral("tab:older"));
  EXPECT_EQ(moreText(), QStringLiteral("+1 more downloads"));
  // Named but no longer waiting, it gives way to the file that still waits.
  manager().awaitChoice(QStringLiteral("tab:older"), false);
  EXPECT_EQ(shownId(), QStringLiteral("tab:newer"));
  indicator_->setAskedAbout(QString());
  EXPECT_EQ(shownId(), QStringLiteral("tab:newer"));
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

// The card shows when a page starts a download, at a moment of the page's choosing, maybe under the pointer:
// a click or a Space meant for what was there before opens no file and no menu, until the card has been on
// screen long enough to be read, counted afresh each time it comes into view.
TEST_F(DownloadIndicatorTest, TheCardTakesNoClickBeforeItCouldBeRead) {
  indicator();
  for (const char* name : {"first.txt", "second.txt"}) {
    SCOPED_TRACE(name);
    const QString id = saved("text", QString::fromLatin1(name));
    ASSERT_EQ(shownId(), id);
    DownloadRow* row = indicator_->row();
    const qsizetype openedBefore = launcher_->opened().size();
    auto* options = row->findChild<QAbstractButton*>(QStringLiteral("download-options"));
    const auto menuShown = [row] {
      auto* menu = row->findChild<QMenu*>(QStringLiteral("download-options-menu"));
      return menu && menu->isVisible();
    };
    timers_.advance(400ms);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(8, row->height() / 2));
    QTest::mouseClick(options, Qt::LeftButton);
    options->setFocus();
    QTest::keyClick(options, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(launcher_->opened().size(), openedBefore);
    EXPECT_FALSE(menuShown());

    // Read, and clicked afresh rather than in the run of the refused clicks, with the pointer brought there.
    timers_.advance(500ms);
    test::clickAsAPerson(options);
    ASSERT_TRUE(QTest::qWaitFor(menuShown, test::kEventWaitMs));
    row->findChild<QMenu*>(QStringLiteral("download-options-menu"))->close();
    // Without a window manager the closed menu leaves no window active: the window is the user's again.
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    timers_.advance(500ms);
    test::clickAsAPerson(row, QPoint(8, row->height() / 2));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return launcher_->opened().size() == openedBefore + 1; }, test::kEventWaitMs));

    // The card goes when the download has shown for a while, and comes back with the next.
    timers_.advance(5s);
    ASSERT_EQ(shownId(), QString());
  }
}

// A download that takes the row of the card already on screen is held as if the card had just come into
// view: a click aimed at the file that was there never opens the one a page just put in its place.
TEST_F(DownloadIndicatorTest, ADownloadThatTakesTheShownRowIsHeldAsIfNewlyShown) {
  indicator();
  const QString first = saved("first", QStringLiteral("first.txt"));
  timers_.advance(1s);
  const QString second = saved("second", QStringLiteral("second.txt"));
  ASSERT_EQ(shownId(), first);
  // The first has shown its while: the second takes its row with the card still on screen.
  timers_.advance(4s);
  ASSERT_EQ(shownId(), second);
  DownloadRow* row = indicator_->row();
  const auto clickRow = [row] { test::clickAsAPerson(row, QPoint(8, row->height() / 2)); };

  timers_.advance(400ms);
  clickRow();
  QApplication::processEvents();
  EXPECT_TRUE(launcher_->opened().isEmpty());

  timers_.advance(500ms);
  clickRow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher_->opened().isEmpty(); }, test::kEventWaitMs));
  ASSERT_EQ(launcher_->opened().size(), 1);
  EXPECT_EQ(launcher_->opened().front().fileName(), QStringLiteral("second.txt"));
}

}  // namespace
