#include "varnel/pages/downloads_page.h"
#include "event_wait.h"
#include "library_page_fixture.h"
#include "shown_text.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/download_row.h"
#include "varnel/pages/download_location_dialog.h"
#include "varnel/services/download_notifier.h"
#include "varnel_design/kit/icon_button.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using varnel::DownloadItem;
using varnel::DownloadStatus;
using varnel::pages::DownloadsPage;

DownloadItem download(const char* id, DownloadStatus status, bool isPrivate, qint64 bytes = 1024) {
  DownloadItem item;
  item.id = QString::fromUtf8(id);
  item.fileName = QString::fromUtf8(id);
  item.url = QStringLiteral("https://files.example/") + item.id;
  item.status = status;
  item.isPrivate = isPrivate;
  item.bytesReceived = bytes;
  item.totalBytes = 1 << 20;
  return item;
}

class DownloadsPageTest : public test::LibraryPageTest {
 protected:
  std::shared_ptr<varnel::services::DownloadNotifier> downloads() {
    return container_.read(varnel::services::downloadProvider);
  }

  DownloadsPage* open(const QList<DownloadItem>& items) {
    auto notifier = downloads();
    test::runTask(notifier->ready());
    notifier->set(items);
    return push(new DownloadsPage(container_));
  }

  static QStringList shown(DownloadsPage* page) {
    QStringList ids;
    for (auto* row : page->shownRows()) ids.append(row->item().id);
    return ids;
  }
};

// Counts the paint events each watched widget receives.
class PaintCounter : public QObject {
 public:
  void watch(QWidget* widget) {
    widget->installEventFilter(this);
    counts_[widget] = 0;
  }
  int count(QWidget* widget) const { return counts_.value(widget); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++counts_[static_cast<QWidget*>(watched)];
    return false;
  }

 private:
  QHash<QWidget*, int> counts_;
};

TEST_F(DownloadsPageTest, APrivateTabShowsOnlyPrivateDownloadsAndTheirTotal) {
  test::runTask(
      app_.tabs->createTab({.url = QString(), .title = QStringLiteral("Private"), .isPrivate = true}));
  DownloadsPage* page = open({download("regular.pdf", DownloadStatus::completed, false, 2048),
                              download("private.pdf", DownloadStatus::completed, true, 1024)});
  EXPECT_EQ(shown(page), QStringList{"private.pdf"});
  // One download still reads in the plural.
  EXPECT_EQ(page->summaryCount()->text(), QStringLiteral("1 downloads"));
  EXPECT_EQ(page->summaryBytes()->text(), QStringLiteral("1.0 KB"));
}

TEST_F(DownloadsPageTest, ACategoryWithOnlyRunningTransfersShowsThemAndNoEmptyState) {
  DownloadsPage* page = open({download("a.zip", DownloadStatus::active, false),
                              download("b.pdf", DownloadStatus::completed, false)});
  page->categoryChip(QStringLiteral("Images"))->click();
  EXPECT_EQ(shown(page), QStringList{"a.zip"});
  EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("downloads-no-matches"))->isVisible());
  page->categoryChip(QStringLiteral("All"))->click();
  page->searchField()->setText(QStringLiteral("FILES.example/b"));
  EXPECT_EQ(shown(page), (QStringList{"a.zip", "b.pdf"}));
}

TEST_F(DownloadsPageTest, AProgressTickRedrawsOnlyItsOwnRow) {
  DownloadsPage* page = open({download("a.bin", DownloadStatus::active, false, 100),
                              download("b.bin", DownloadStatus::active, false, 100),
                              download("c.pdf", DownloadStatus::completed, false)});
  ASSERT_EQ(page->shownRows().size(), 3);
  // Every paint still due goes now, so that only the tick's own paints are counted.
  QApplication::processEvents();
  page->window()->repaint();
  PaintCounter paints;
  for (auto* row : page->shownRows()) paints.watch(row);
  QList<DownloadItem> next = downloads()->state();
  next[1] = next[1].copyWith({.bytesReceived = 5000});
  downloads()->set(next);
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count(page->shownRows()[1]) > 0; }, test::kEventWaitMs));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(paints.count(page->shownRows()[0]), 0);
  EXPECT_EQ(paints.count(page->shownRows()[2]), 0);
}

TEST_F(DownloadsPageTest, SavingTheFolderDialogWithSpacesStoresDownloads) {
  test::runTask(container_.read(varnel::app::downloadLocationProvider)
                    ->setLocation(QStringLiteral("/srv/Tom & Jerry")));
  DownloadsPage* page = open({});
  EXPECT_EQ(test::shownToolTip(page->folderButton()->toolTip()),
            QStringLiteral("Location: /srv/Tom & Jerry"));
  EXPECT_EQ(page->currentContent()->objectName(), QStringLiteral("downloads-empty"));
  EXPECT_FALSE(page->optionsButton()->isVisible());
  page->showLocationDialog();
  auto* dialog = page->findChild<varnel::pages::DownloadLocationDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->field()->setText(QStringLiteral("   "));
  dialog->accept();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return test::runTask(app_.store->downloadLocation()) == QStringLiteral("Downloads"); },
      test::kEventWaitMs));
  EXPECT_TRUE(test::shownToolTip(page->folderButton()->toolTip()).endsWith(QStringLiteral("Downloads")));
}

}  // namespace
