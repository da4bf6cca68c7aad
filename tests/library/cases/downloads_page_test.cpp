/*
 * Drives the downloads page and reads back its rows, totals, dialogs and messages. Items reach the
 * page in one of two ways: open() puts them straight into the notifier's state, while openStored()
 * saves them in the store first and adds a message bar behind the page. Both wait until the
 * notifier is ready before they push the page. Files and the user's Downloads folder lie under the
 * test's own folder, and a fake chooser decides whether a folder takes files. A table test of the
 * kept-files sentence, which needs no page, closes the set.
 */
#include "varnel/pages/downloads_page.h"
#include "event_wait.h"
#include "library_page_fixture.h"
#include "shown_text.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/download_delete_question.h"
#include "varnel/browser/widgets/download_row.h"
#include "varnel/pages/download_folder_check.h"
#include "varnel/pages/download_location_dialog.h"
#include "varnel/pages/downloads_view.h"
#include "varnel/pages/kept_files_notice.h"
#include "varnel/pages/settings/folder_chooser.h"
#include "varnel/services/download_files.h"
#include "varnel/services/download_notifier.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_platform/fake_known_folders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using varnel::DownloadItem;
using varnel::DownloadStatus;
using varnel::pages::DownloadsPage;

// The id serves as the file name and as the tail of the address, so a row can be found by either.
// The total is fixed at 1 << 20, that is 1,048,576 bytes, whatever `bytes` says; savedAt()
// replaces it where the two must agree.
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

// Judges writability by a set answer: CI runs as root, where permission bits stop nothing.
class FakeFolderChooser : public varnel::pages::FolderChooser {
 public:
  QCoro::Task<std::optional<QString>> choose(QWidget*, QString) override { co_return std::nullopt; }
  bool isWritable(const QString&) override { return writable; }

  bool writable = true;
};

// The members are built before the constructor's body runs, so the lambda captures a chooser that
// already exists. This `chooser_` hides the base fixture's member of the same name, which stays
// the fake for the save-file dialog.
class DownloadsPageTest : public test::LibraryPageTest {
 protected:
  DownloadsPageTest() {
    container_.overrideWith(
        varnel::pages::folderChooserProvider,
        [chooser = chooser_](foundation::Ref&) -> std::shared_ptr<varnel::pages::FolderChooser> {
          return chooser;
        });
  }

  std::shared_ptr<varnel::services::DownloadNotifier> downloads() {
    return container_.read(varnel::services::downloadProvider);
  }

  // Sets the items only after ready() has finished, and pushes the page last, so that its first
  // build already has them.
  DownloadsPage* open(const QList<DownloadItem>& items) {
    auto notifier = downloads();
    test::runTask(notifier->ready());
    notifier->set(items);
    return push(new DownloadsPage(container_));
  }

  // Types `folder` into the page's folder dialog and saves it; the dialog, still open when refused.
  varnel::pages::DownloadLocationDialog* saveFolder(DownloadsPage* page, const QString& folder) {
    page->showLocationDialog();
    varnel::pages::DownloadLocationDialog* dialog = nullptr;
    // A dialog closed earlier can stay a child of the page until it is deleted, so the visible one
    // is picked, not the first found.
    for (auto* shown : page->findChildren<varnel::pages::DownloadLocationDialog*>()) {
      if (shown->isVisible()) dialog = shown;
    }
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return nullptr;
    auto* refusal = dialog->findChild<QLabel*>(QStringLiteral("download-location-refusal"));
    dialog->field()->setText(folder);
    dialog->accept();
    // The answer may come after accept() returns, so the wait ends on either outcome: the dialog
    // hides or the refusal shows.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !dialog->isVisible() || refusal->isVisible(); }, test::kEventWaitMs));
    // Null means the folder was taken, or that no dialog opened, which the check above has already
    // failed.
    return dialog->isVisible() ? dialog : nullptr;
  }

  // A completed download of `bytes` saved at `file`, recorded with its file's size and time as the
  // browser records it.
  DownloadItem savedAt(const char* id, const QString& file, const QByteArray& bytes) {
    QFile written(file);
    EXPECT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(bytes);
    // Closing flushes the bytes to disk; the modification time read below must come after it to
    // match the finished file.
    written.close();
    DownloadItem item = download(id, DownloadStatus::completed, false, bytes.size());
    item.totalBytes = bytes.size();
    item.localPath = file;
    item.fileModifiedAt = varnel::services::DownloadFiles::modifiedTime(file);
    return item;
  }
  // The page over the stored downloads, above a root that has a message bar of its own, as the browser
  // has: what the page tells must show on the page, not behind it.
  DownloadsPage* openStored(const QList<DownloadItem>& items) {
    // Saved before ready() is awaited, so that the notifier finds the items when it loads.
    test::runTask(app_.store->saveDownloads(items));
    test::runTask(downloads()->ready());
    behind_ = new varnel::design::MessageBar(stack_.root());
    return push(new DownloadsPage(container_));
  }

  std::shared_ptr<FakeFolderChooser> chooser_ = std::make_shared<FakeFolderChooser>();
  QPointer<varnel::design::MessageBar> behind_;
  // Relative folders resolve under the user's Downloads folder: keep it inside the test's folder.
  varnel::platform::FakeKnownFolders folders_{path(QStringLiteral("home/Downloads")), std::nullopt};
  // Built from `folders_`, so it has to be declared after it; members are destroyed in reverse
  // order, so the override ends before the fake does.
  varnel::platform::KnownFoldersOverride useFolders_{folders_};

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
  // Returns false so that the widget still gets the event and really paints. The cast holds
  // because watch() installs the filter on widgets only.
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

// a.zip is still running, so neither the Images chip nor the search hides it, although it fits
// neither. The search text finds b.pdf through its address rather than its name, and ignores case.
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

// In a narrow window the search field, every category chip and each row's buttons stay inside the
// list: the chips wrap onto the next line, nothing is cut at the right edge where nothing scrolls sideways.
TEST_F(DownloadsPageTest, ANarrowWindowKeepsTheSearchTheChipsAndTheRowButtonsInside) {
  DownloadsPage* page = open({download("a-rather-long-report-name.pdf", DownloadStatus::completed, false),
                              download("b.zip", DownloadStatus::active, false)});
  for (const int width : {600, 560, 400}) {
    SCOPED_TRACE(width);
    stack_.resize(width, 700);
    const QWidget* list = page->findChild<QScrollArea*>(QStringLiteral("downloads-list"))->viewport();
    const auto inside = [list](const QWidget* widget) {
      // QRect::right() is the last pixel inside, so a part flush with the edge passes: in a list
      // 400 wide, a part that starts at 300 and is 100 wide has its right at 399.
      const QRect box(widget->mapTo(list, QPoint(0, 0)), widget->size());
      return box.left() >= 0 && box.right() < list->width();
    };
    QList<const QWidget*> shownParts{page->searchField()};
    for (const QString& category : varnel::pages::DownloadsView::kCategories)
      shownParts.append(page->categoryChip(category));
    for (const QWidget* button : page->findChildren<QWidget*>()) {
      const QString name = button->objectName();
      if ((name == u"download-options" || name == u"download-done") && button->isVisible())
        shownParts.append(button);
    }
    // The search field and the chips make 1 + kCategories.size(), so one more proves that at least
    // one row button was found and measured.
    ASSERT_GE(shownParts.size(), 2 + varnel::pages::DownloadsView::kCategories.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::ranges::all_of(shownParts, inside); }, test::kEventWaitMs));
  }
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
  // A copy of the state with one item changed, from 100 to 5,000 bytes received; the items at 0
  // and 2 stay as they were.
  QList<DownloadItem> next = downloads()->state();
  next[1] = next[1].copyWith({.bytesReceived = 5000});
  downloads()->set(next);
  // The row is asked for anew, and a widget that is not watched counts zero, so this passes only
  // if the changed row kept its widget.
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count(page->shownRows()[1]) > 0; }, test::kEventWaitMs));
  // Paints that should not come cannot be waited for, so the other rows get a quiet while in which
  // a stray one would show up.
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
  // Three spaces count as no folder name: the dialog closes, and the setting becomes Downloads
  // instead of keeping the old folder or the blanks.
  EXPECT_EQ(saveFolder(page, QStringLiteral("   ")), nullptr);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return test::runTask(app_.store->downloadLocation()) == QStringLiteral("Downloads"); },
      test::kEventWaitMs));
  EXPECT_TRUE(test::shownToolTip(page->folderButton()->toolTip()).endsWith(QStringLiteral("Downloads")));
}

// The page takes a folder only where the settings page would: one that can be made where it was asked
// for and takes files. A refused folder leaves the setting alone and the dialog open, saying why.
TEST_F(DownloadsPageTest, TheFolderDialogRefusesWhatTheSettingsPageRefuses) {
  const QString kept = path(QStringLiteral("kept"));
  auto location = container_.read(varnel::app::downloadLocationProvider);
  test::runTask(location->setLocation(kept));
  QFile blocker(path(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  DownloadsPage* page = open({});

  // The first row fails because its parent is a plain file, although the chooser would allow it;
  // the other two fail on the chooser's answer. `Work` is relative, so it resolves under
  // home/Downloads, where the folder is made before the refusal and therefore remains.
  const struct {
    QString folder;
    bool writable;
  } refused[] = {
      {path(QStringLiteral("file/below")), true},
      {path(QStringLiteral("readonly")), false},
      {QStringLiteral("Work"), false},
  };
  for (const auto& c : refused) {
    chooser_->writable = c.writable;
    auto* dialog = saveFolder(page, c.folder);
    ASSERT_NE(dialog, nullptr) << c.folder.toStdString();
    auto* reason = dialog->findChild<QLabel*>(QStringLiteral("download-location-refusal"));
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text(), varnel::pages::kDownloadFolderRefused);
    // The reason gets the room its lines need, above the buttons rather than under them.
    QCoreApplication::processEvents();
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width())) << c.folder.toStdString();
    const auto* save = dialog->findChild<QPushButton*>(QStringLiteral("download-location-save"));
    ASSERT_NE(save, nullptr);
    EXPECT_LE(reason->geometry().bottom(), save->mapTo(dialog, QPoint(0, 0)).y());
    // The dialog is deleted some time after it closes, so a guarded pointer is used to see it go;
    // the plain `dialog` must not be used after that.
    QPointer<varnel::pages::DownloadLocationDialog> closing = dialog;
    dialog->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, test::kEventWaitMs));
    EXPECT_EQ(test::runTask(app_.store->downloadLocation()), kept) << c.folder.toStdString();
  }

  // A folder that cannot be made where it was asked for is not made anywhere else either.
  EXPECT_EQ(QDir(path(QStringLiteral("home/Downloads"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Work")});

  // The same folder as in the last refused row, with only the chooser's answer changed. The store
  // keeps the relative name as typed, while the folder itself lies under home/Downloads.
  chooser_->writable = true;
  EXPECT_EQ(saveFolder(page, QStringLiteral("Work")), nullptr);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return test::runTask(app_.store->downloadLocation()) == QStringLiteral("Work"); },
                      test::kEventWaitMs));
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("home/Downloads/Work"))).isDir());
}

// A file that changes while Delete's question is open stays, and the page itself says so: the browser's
// message bar lies behind the page.
TEST_F(DownloadsPageTest, AFileKeptByDeleteIsToldOnThePage) {
  const QString file = path(QStringLiteral("notes.txt"));
  DownloadsPage* page = openStored({savedAt("notes.txt", file, "notes")});
  ASSERT_EQ(page->shownRows().size(), 1);
  page->shownRows().first()->runAction(QStringLiteral("delete"));
  QMessageBox* box = question(QStringLiteral("download-delete-dialog"));
  ASSERT_NE(box, nullptr);
  {
    // Done between the question and the answer. The recorded size of 5 bytes no longer fits the 14
    // on disk, even if both writes share one timestamp, and the end of the block closes the file
    // so that the text is written before Delete is confirmed.
    QFile changed(file);
    ASSERT_TRUE(changed.open(QIODevice::Append));
    changed.write(" and more");
  }
  answer(box, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->messages()->shownText().isEmpty(); }, test::kEventWaitMs));
  EXPECT_EQ(page->messages()->shownText(), varnel::browser::DownloadDeleteQuestion::kFileKept);
  EXPECT_EQ(behind_->shownText(), QString());
  EXPECT_TRUE(QFile::exists(file));
}

// "Clear history and delete files" says on the page how many files it left, and why.
TEST_F(DownloadsPageTest, ClearingWithFilesTellsHowManyFilesStayAndWhy) {
  const QString changed = path(QStringLiteral("changed.pdf"));
  DownloadItem earlier = savedAt("earlier.pdf", path(QStringLiteral("earlier.pdf")), "123");
  // Without a recorded time the file cannot be matched to its download, so it counts as one Varnel
  // can't tell about, although its content is untouched.
  earlier.fileModifiedAt.reset();
  DownloadsPage* page = openStored({savedAt("mine.pdf", path(QStringLiteral("mine.pdf")), "123"),
                                    savedAt("changed.pdf", changed, "123"), earlier});
  {
    // Grows from 3 to 12 bytes after its record was stored, so this one counts as changed.
    QFile file(changed);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(" and more");
  }
  std::unique_ptr<QMenu> menu(page->optionsMenu());
  for (QAction* action : menu->actions()) {
    if (action->text() == QStringLiteral("Clear history and delete files")) action->trigger();
  }
  answer(question(QStringLiteral("delete-downloaded-files-dialog")), true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->messages()->shownText().isEmpty(); }, test::kEventWaitMs));
  EXPECT_EQ(page->messages()->shownText(),
            QStringLiteral("2 files stay on your device: 1 changed since it was downloaded, and Varnel can't "
                           "tell if 1 is still the downloaded file."));
  EXPECT_EQ(behind_->shownText(), QString());
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("mine.pdf"))));
  EXPECT_TRUE(QFile::exists(changed));
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("earlier.pdf"))));
  EXPECT_TRUE(downloads()->state().isEmpty());
}

// A null notice stands for no message at all, expected when both counts are zero. The rows cover
// one and several files for each reason alone, since verbs and pronouns change with the number,
// and then both reasons together, where the sentence opens with their sum, 2 + 3 = 5.
TEST(KeptFilesNoticeTest, SaysHowManyFilesStayAndWhyInOneSentence) {
  const struct {
    int changed;
    int unchecked;
    const char* notice;
  } rows[] = {
      {0, 0, nullptr},
      {1, 0, "1 file changed since it was downloaded, so it stays on your device."},
      {3, 0, "3 files changed since they were downloaded, so they stay on your device."},
      {0, 1, "Varnel can't tell if 1 file is still the downloaded file, so it stays on your device."},
      {0, 2, "Varnel can't tell if 2 files are still the downloaded files, so they stay on your device."},
      {2, 3,
       "5 files stay on your device: 2 changed since they were downloaded, and Varnel can't tell if 3 are "
       "still the downloaded files."},
  };
  for (const auto& row : rows) {
    const std::optional<QString> notice = varnel::pages::keptFilesNotice({row.changed, row.unchecked});
    EXPECT_EQ(notice, row.notice ? std::optional(QString::fromUtf8(row.notice)) : std::nullopt)
        << row.changed << " changed, " << row.unchecked << " unchecked";
  }
}

}  // namespace
