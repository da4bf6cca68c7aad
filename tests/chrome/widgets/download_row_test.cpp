/*
 * Checks how one download is shown and acted on, from the plain texts and controls up to real
 * files being deleted, renamed and opened. DownloadRowLook, DownloadDeleteQuestion and stemLength
 * are tested as pure functions of their input, so those cases need no window. The row cases put a
 * record in the store first, build the row over it, act through a click, the menu or runAction,
 * and then answer the dialog that appears. The outcome arrives through the event loop, so they
 * wait for the record or the notice to change before looking at the disk.
 */
#include "download_widgets_fixture.h"
#include "event_wait.h"

#include "foundation/async/completion.h"
#include "varnel/browser/widgets/download_delete_question.h"
#include "varnel/browser/widgets/download_row.h"
#include "varnel/browser/widgets/download_row_look.h"
#include "varnel/browser/widgets/rename_download_dialog.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/text_scale.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>

#include <filesystem>
#include <functional>

namespace {

using test::runTask;
using varnel::DownloadItem;
using varnel::DownloadStatus;
using varnel::browser::DownloadDeleteQuestion;
using varnel::browser::DownloadRow;
using varnel::browser::DownloadRowLook;
using varnel::browser::RenameDownloadDialog;

// Sizes, path, MIME type and error message keep their defaults, so each test sets just the fields
// its expectations rest on.
DownloadItem item(DownloadStatus status) {
  DownloadItem made;
  made.id = QStringLiteral("d1");
  made.fileName = QStringLiteral("report.pdf");
  made.status = status;
  return made;
}

// The second argument of of() decides whether a running download offers a toggle: the same paused
// record gives resume with true and none with false.
TEST(DownloadRowLookTest, TextsAndControlsFollowTheState) {
  DownloadItem paused = item(DownloadStatus::active);
  // 1536 * 1024 bytes is 1.5 times 1024 * 1024, so "1.5 MB" shows that units step by 1024. Against
  // 4 MB the progress is 1.5 / 4 = 0.375, which a double holds exactly.
  paused.bytesReceived = 1536 * 1024;
  paused.totalBytes = 4 * 1024 * 1024;
  paused.isPaused = true;
  const DownloadRowLook pausedLook = DownloadRowLook::of(paused, true);
  EXPECT_EQ(pausedLook.sizeText, QStringLiteral("1.5 MB of 4.0 MB"));
  EXPECT_EQ(pausedLook.stateText, QStringLiteral("Paused"));
  EXPECT_EQ(pausedLook.toggle, DownloadRowLook::Toggle::resume);
  EXPECT_TRUE(pausedLook.showCancel);
  EXPECT_FALSE(pausedLook.showRetry);
  EXPECT_DOUBLE_EQ(*pausedLook.progress, 0.375);
  EXPECT_EQ(DownloadRowLook::of(paused, false).toggle, DownloadRowLook::Toggle::none);

  // With no sizes set there is no fraction to compute, so progress has to be empty rather than
  // zero, and the size text falls back to the received bytes alone. The download still counts as
  // running and can be paused.
  const DownloadRowLook pending = DownloadRowLook::of(item(DownloadStatus::pending), true);
  EXPECT_EQ(pending.stateText, QStringLiteral("Starting"));
  EXPECT_EQ(pending.sizeText, QStringLiteral("0 B"));
  EXPECT_TRUE(pending.running);
  EXPECT_EQ(pending.progress, std::nullopt);
  EXPECT_EQ(pending.toggle, DownloadRowLook::Toggle::pause);

  const DownloadRowLook cancelled = DownloadRowLook::of(item(DownloadStatus::cancelled), false);
  EXPECT_TRUE(cancelled.showRetry);
  EXPECT_TRUE(cancelled.deleteEnabled);
  EXPECT_FALSE(cancelled.renameEnabled);
  EXPECT_EQ(cancelled.stateText, QStringLiteral("Cancelled"));

  DownloadItem done = item(DownloadStatus::completed);
  done.totalBytes = 2048;
  done.bytesReceived = 2048;
  // Once everything has arrived the size is written a single time, "2.0 KB" and not "2.0 KB of 2.0
  // KB". A completed record without a path has no file to act on, so neither a tap nor a rename is
  // offered.
  const DownloadRowLook noPath = DownloadRowLook::of(done, false);
  EXPECT_EQ(noPath.sizeText, QStringLiteral("2.0 KB"));
  EXPECT_FALSE(noPath.tapOpensFile);
  EXPECT_FALSE(noPath.renameEnabled);
  EXPECT_FALSE(noPath.showRetry);
  // Setting the path is all it takes to turn both on. The test creates no file there, so the look
  // goes by the record and leaves the state of the disk to later checks.
  done.localPath = QStringLiteral("/tmp/report.pdf");
  EXPECT_TRUE(DownloadRowLook::of(done, false).tapOpensFile);
  EXPECT_TRUE(DownloadRowLook::of(done, false).renameEnabled);

  // The error text comes from the record's own message; a cancelled record without one shows no
  // error at all.
  DownloadItem failed = item(DownloadStatus::failed);
  failed.errorMessage = QStringLiteral("Network unavailable");
  EXPECT_EQ(DownloadRowLook::of(failed, false).error, QStringLiteral("Network unavailable"));
  EXPECT_EQ(DownloadRowLook::of(item(DownloadStatus::cancelled), false).error, std::nullopt);
}

// A download counts as an image either by its extension, in capitals too, or by its MIME type. The
// shown name is percent-decoded, so "%20" reads as a space.
TEST(DownloadRowLookTest, ImagesAndEncodedNames) {
  DownloadItem photo = item(DownloadStatus::completed);
  photo.fileName = QStringLiteral("Holiday%20Photo.JPG");
  const DownloadRowLook look = DownloadRowLook::of(photo, false);
  EXPECT_TRUE(look.image);
  EXPECT_EQ(look.accent, DownloadRowLook::kImageAccent);
  EXPECT_EQ(look.name, QStringLiteral("Holiday Photo.JPG"));
  // Without an extension the name says nothing, so the MIME type decides: image/tiff makes it an
  // image, application/pdf puts it back to the file accent.
  photo.fileName = QStringLiteral("scan");
  photo.mimeType = QStringLiteral("image/tiff");
  EXPECT_TRUE(DownloadRowLook::of(photo, false).image);
  photo.mimeType = QStringLiteral("application/pdf");
  EXPECT_EQ(DownloadRowLook::of(photo, false).accent, DownloadRowLook::kFileAccent);
}

// stemLength counts the characters to select, up to the last dot: "photo.final" is 5 + 1 + 5 = 11.
// A leading dot starts a name and not an extension, so ".env" is selected whole, as is a name with
// no dot.
TEST(RenameDownloadDialogTest, SelectsTheNameBeforeItsExtension) {
  EXPECT_EQ(RenameDownloadDialog::stemLength(QStringLiteral("photo.final.JPG")), 11);
  EXPECT_EQ(RenameDownloadDialog::stemLength(QStringLiteral(".env")), 4);
  EXPECT_EQ(RenameDownloadDialog::stemLength(QStringLiteral("README")), 6);

  RenameDownloadDialog dialog(QStringLiteral("photo.final.JPG"),
                              [](const QString&) -> QCoro::Task<bool> { co_return true; });
  // The selection is read only after the window is exposed, so it may be made as late as when the
  // dialog is shown.
  dialog.open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, test::kEventWaitMs));
  EXPECT_EQ(dialog.field()->selectedText(), QStringLiteral("photo.final"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rename download"));
  dialog.done(0);
}

TEST(RenameDownloadDialogTest, CannotBeDismissedWhileSavingAndShowsWhyItFailed) {
  // The lambda holds its own copy of this object, and completing the outer one must release the
  // wait inside the lambda. That keeps the save pending for exactly as long as the test wants to
  // look at the dialog.
  const foundation::async::Completion<bool> answer;
  QStringList asked;
  RenameDownloadDialog dialog(QStringLiteral("a.txt"),
                              [&asked, answer](const QString& name) -> QCoro::Task<bool> {
                                asked.append(name);
                                co_return co_await answer.wait();
                              });
  auto closed = varnel::design::openDialog(&dialog);
  dialog.field()->setText(QStringLiteral("b"));
  QTest::keyClick(dialog.field(), Qt::Key_Return);
  EXPECT_TRUE(dialog.saving());
  EXPECT_FALSE(dialog.field()->isEnabled());
  EXPECT_FALSE(dialog.cancelButton()->isEnabled());
  EXPECT_EQ(dialog.renameButton()->text(), QStringLiteral("Renaming\u2026"));
  // Escape, reject() and a second save() all arrive while the first save is pending. None may
  // close the dialog or call the callback again, which is why the list of asked names still holds
  // the single entry "b".
  QTest::keyClick(&dialog, Qt::Key_Escape);
  dialog.reject();
  dialog.save();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(asked, QStringList({"b"}));

  // The dialog is inspected straight after this call, with no event loop in between, so completing
  // the answer has to resume the waiting save at once.
  answer.complete(false);
  EXPECT_FALSE(dialog.saving());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.errorText(), RenameDownloadDialog::kFailureText);
  // Cancel was disabled during the save, so this click also proves that the failure enabled it
  // again: a disabled button ignores click(), and the dialog's task would not finish.
  dialog.cancelButton()->click();
  EXPECT_EQ(runTask(std::move(closed)), QDialog::Rejected);
}

class DownloadRowTest : public test::DownloadWidgetsTest {
 protected:
  // The record must already be in downloads(), because the looked-up item is dereferenced without
  // a check. Each call replaces the row made before, so a reference kept from an earlier call
  // dangles after the next one.
  DownloadRow& row(const QString& id, bool compact = false) {
    row_ = std::make_unique<DownloadRow>(
        container_, *downloads().itemFor(id), compact, [this] { ++openedPage_; }, &window_);
    window_.show();
    return *row_;
  }
  // The message the window shows now, or an empty string when there is none. Tests wait for it to
  // become non-empty, or expect it empty when the outcome is just what the question said.
  QString notice() const { return messages_->queue().current().value_or(QString()); }
  // The download folder the setting names is the one the rows' files are saved in.
  void downloadIntoTheFolder() { runTask(app_.store->setDownloadLocation(folder_.path())); }

  // A test may reset this early to let a row go with its record. As a member of the derived
  // fixture it is destroyed before the base fixture's members, so the row goes before the window
  // it was given.
  std::unique_ptr<DownloadRow> row_;
  // Counts the calls of the callback given to the row, the one that opens the downloads page.
  int openedPage_ = 0;
};

// The question names the file Delete removes as it is named on disk, where the row shows the name
// decoded for reading.
TEST_F(DownloadRowTest, DeletingAsksWithTheFilesNameOnDiskAndRemovesFileAndRecord) {
  // The wording below depends on this: a file in the download folder is named alone, while one
  // elsewhere gets its folder in brackets after the name.
  downloadIntoTheFolder();
  const QString id = saved("data", QStringLiteral("my%20notes.txt"));
  DownloadRow& shown = row(id);
  EXPECT_EQ(shown.objectName(), QStringLiteral("download-open-") + id);
  EXPECT_EQ(shown.findChild<varnel::design::ElidedLabel*>(QStringLiteral("download-name"))->text(),
            QStringLiteral("my notes.txt"));
  // isHidden() tells whether the widget was hidden explicitly, so the answer does not depend on
  // the window having reached the screen yet.
  EXPECT_FALSE(shown.findChild<QWidget*>(QStringLiteral("download-done"))->isHidden());

  QMenu* menu = shown.optionsMenu();
  const QList<QAction*> entries = menu->actions();
  // The entries are taken by position, so a change of their order has to be followed here; the
  // third one is the delete.
  ASSERT_EQ(entries.size(), 3);
  EXPECT_FALSE(entries.at(0)->isEnabled());
  EXPECT_TRUE(entries.at(1)->isEnabled());
  entries.at(2)->trigger();
  QMessageBox* question = dialog(QStringLiteral("download-delete-dialog"));
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->windowTitle(), QStringLiteral("Delete download?"));
  EXPECT_EQ(question->informativeText(),
            QStringLiteral("Delete my%20notes.txt from your device and downloads?"));
  press(question, QStringLiteral("Delete"));
  // The file is looked for as soon as the record is gone, without a further wait, so the file has
  // to be deleted before the record is dropped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !downloads().itemFor(id).has_value(); }, test::kEventWaitMs));
  EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("my%20notes.txt"))));
  EXPECT_EQ(notice(), QString());
}

// A record named holiday.jpg whose path names Documents/thesis.pdf: the question names thesis.pdf in its
// folder, says it stays, and only the record goes.
TEST_F(DownloadRowTest, DeletingARecordThatNamesAnotherFileSaysWhereItIsAndKeepsIt) {
  QTemporaryDir home;
  // The folder's name looks like HTML on purpose. A label that guessed its format could swallow
  // the tags and show a different path, so the question must be set as plain text, which is
  // checked further down.
  const QString documents = home.filePath(QStringLiteral("<b>Documents</b>"));
  ASSERT_TRUE(QDir().mkpath(documents));
  const QString thesis = documents + QStringLiteral("/thesis.pdf");
  {
    // The inner block closes the file, so its four bytes are on disk before anything checks it.
    // They match the sizes in the record below, so an equal size alone must not make this file
    // pass for the download.
    QFile file(thesis);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF");
  }
  DownloadItem holiday = engineItem(QStringLiteral("tab:9"), DownloadStatus::completed);
  holiday.fileName = QStringLiteral("holiday.jpg");
  holiday.localPath = thesis;
  holiday.bytesReceived = 4;
  holiday.totalBytes = 4;
  // The record goes straight into the store, with no download behind it. Waiting for ready() makes
  // sure it is loaded before row() looks it up.
  runTask(app_.store->saveDownloads({holiday}));
  runTask(downloads().ready());

  row(holiday.id).runAction(QStringLiteral("delete"));
  QMessageBox* question = dialog(QStringLiteral("download-delete-dialog"));
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->windowTitle(), QStringLiteral("Remove download?"));
  EXPECT_EQ(question->informativeText(), QStringLiteral("Varnel can't tell if thesis.pdf (in ") + documents +
                                             QStringLiteral(") is still the downloaded file, so it stays on "
                                                            "your device. Remove it from downloads only?"));
  // This is the object name Qt itself gives to the informative text's label inside a QMessageBox.
  auto* text = question->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
  press(question, QStringLiteral("Remove"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !downloads().itemFor(holiday.id).has_value(); }, test::kEventWaitMs));
  EXPECT_TRUE(QFile::exists(thesis));
  EXPECT_EQ(notice(), QString());
}

// The file changes while the question is open: it stays, and the user, told it would go, hears so in
// the window, though the row goes with the record.
TEST_F(DownloadRowTest, AFileThatChangesWhileTheQuestionIsOpenStaysAndTheUserIsTold) {
  downloadIntoTheFolder();
  const QString id = saved("notes", QStringLiteral("notes.txt"));
  // A QPointer turns null when its widget is destroyed, which lets the test see at the end that
  // the row is gone.
  const QPointer<DownloadRow> shown = &row(id);
  shown->runAction(QStringLiteral("delete"));
  // Stands in for a list that drops a row once its record goes. The row is destroyed in the middle
  // of its own delete action, so what follows, the notice above all, must not need the row any
  // more.
  const auto listing = downloads().listen([this, id](const QList<DownloadItem>&) {
    if (!downloads().itemFor(id)) row_.reset();
  });
  QMessageBox* question = dialog(QStringLiteral("download-delete-dialog"));
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->informativeText(), QStringLiteral("Delete notes.txt from your device and downloads?"));
  {
    // The file grows from the 5 bytes of "notes" to 19 after the question has been worded. The
    // delete therefore has to check the file again after the answer and not rely on the check made
    // for the question.
    QFile file(folder_.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(" written since");
  }
  press(question, QStringLiteral("Delete"));
  // The notice is what the test waits for; the record and the row must both be gone by the time it
  // shows.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notice().isEmpty(); }, test::kEventWaitMs));
  EXPECT_EQ(notice(), DownloadDeleteQuestion::kFileKept);
  EXPECT_FALSE(downloads().itemFor(id).has_value());
  EXPECT_TRUE(shown.isNull()) << "the row went with the record";
  EXPECT_TRUE(QFile::exists(folder_.filePath(QStringLiteral("notes.txt"))));
}

// A file that cannot be opened gives an empty array, just as an empty file does. The caller
// compares with "notes", so both cases fail there.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The answer does what the question said: a file the question said is gone, or has changed, stays
// though the saved file is back in its place (moved back, or put back with its recorded time) by the time
// the user answers.
TEST_F(DownloadRowTest, RemoveKeepsAFileThatIsBackInItsPlaceByTheAnswer) {
  downloadIntoTheFolder();
  QTemporaryDir elsewhere;
  const QString file = folder_.filePath(QStringLiteral("notes.txt"));
  const QString aside = elsewhere.filePath(QStringLiteral("notes.txt"));
  // Each case gives a change made before the question, the text that change must lead to, and a
  // second change that puts the saved file back before the answer.
  const struct {
    const char* name;
    std::function<void()> beforeQuestion;
    const char* text;
    std::function<void()> beforeAnswer;
  } rows[] = {
      {"moved out, then back", [&] { std::filesystem::rename(file.toStdString(), aside.toStdString()); },
       "notes.txt is no longer on your device. Remove it from downloads?",
       [&] { std::filesystem::rename(aside.toStdString(), file.toStdString()); }},
      {"changed, then put back with its time",
       [&] {
         // The untouched bytes are set aside before the append below. The copy is given the
         // original's write time, since a fresh copy may carry a time of its own.
         std::filesystem::copy_file(file.toStdString(), aside.toStdString());
         std::filesystem::last_write_time(aside.toStdString(),
                                          std::filesystem::last_write_time(file.toStdString()));
         QFile changed(file);
         ASSERT_TRUE(changed.open(QIODevice::Append));
         changed.write(" and more");
       },
       "notes.txt has changed since it was downloaded, so it stays on your device. Remove it from downloads "
       "only?",
       [&] {
         // The time is read from the copy before it is moved and set once more afterwards, so the
         // file in place has both its old content and its old time.
         const auto recorded = std::filesystem::last_write_time(aside.toStdString());
         std::filesystem::remove(file.toStdString());
         std::filesystem::rename(aside.toStdString(), file.toStdString());
         std::filesystem::last_write_time(file.toStdString(), recorded);
       }},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.name);
    const QString id = saved("notes", QStringLiteral("notes.txt"));
    c.beforeQuestion();
    row(id).runAction(QStringLiteral("delete"));
    QMessageBox* question = dialog(QStringLiteral("download-delete-dialog"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->informativeText(), QString::fromUtf8(c.text));
    c.beforeAnswer();
    // Makes sure the case tests what it should: at this moment a new check finds the saved file in
    // its place. If the answer went by such a check, the file would be deleted; it has to go by
    // what the question promised.
    ASSERT_EQ(runTask(manager().checkFile(id))->state, varnel::services::DownloadFileCheck::State::saved);
    press(question, QStringLiteral("Remove"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !downloads().itemFor(id).has_value(); }, test::kEventWaitMs));
    EXPECT_EQ(readAll(file), QByteArray("notes"));
    EXPECT_EQ(notice(), QString());
    // Leaves both paths free for the next round. The copy aside has been moved back by now, and
    // copy_file without options throws when its target exists.
    QFile::remove(file);
  }
}

// A record whose path is relative names no file that can be trusted: the question names it as given and
// says it stays, and Remove takes the record away.
TEST_F(DownloadRowTest, ARecordWithARelativePathIsNamedAsGivenAndCanBeRemoved) {
  DownloadItem holiday = engineItem(QStringLiteral("tab:3"), DownloadStatus::completed);
  holiday.fileName = QStringLiteral("holiday3.jpg");
  // A relative path depends on the folder the process runs in, so it cannot tell which file is
  // meant. The whole path stands where the file's name otherwise would, with no folder in
  // brackets.
  holiday.localPath = QStringLiteral("Documents/thesis3.pdf");
  runTask(app_.store->saveDownloads({holiday}));
  runTask(downloads().ready());

  row(holiday.id).runAction(QStringLiteral("delete"));
  QMessageBox* question = dialog(QStringLiteral("download-delete-dialog"));
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->windowTitle(), QStringLiteral("Remove download?"));
  EXPECT_EQ(
      question->informativeText(),
      QStringLiteral("Varnel can't tell if Documents/thesis3.pdf is still the downloaded file, so it stays "
                     "on your device. Remove it from downloads only?"));
  press(question, QStringLiteral("Remove"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !downloads().itemFor(holiday.id).has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(notice(), QString());
}

// The question is made from the name and the check alone, so none of these paths has to exist. The
// file is deleted only when the check says saved or when there is no check; missing, changed and
// unchecked all lead to "Remove", which takes the record and leaves the file.
TEST(DownloadDeleteQuestionTest, NamesTheFileByItsPlaceAndSaysWhenItStays) {
  using State = varnel::services::DownloadFileCheck::State;
  // The record's name appears only in the row without a check. Elsewhere the name comes from the
  // checked path, thesis.pdf, so a record cannot present another file under its own name.
  const QString name = QStringLiteral("holiday.jpg");
  const QString inFolder = QStringLiteral("/home/ana/Downloads/thesis.pdf");
  const QString elsewhere = QStringLiteral("/home/ana/Documents/thesis.pdf");
  const struct {
    std::optional<varnel::services::DownloadFileCheck> check;
    const char* title;
    const char* text;
    const char* confirm;
    bool deletesFile;
  } rows[] = {
      {std::nullopt, "Delete download?", "Delete holiday.jpg from your device and downloads?", "Delete",
       true},
      {{{State::saved, inFolder, true}},
       "Delete download?",
       "Delete thesis.pdf from your device and downloads?",
       "Delete",
       true},
      {{{State::saved, elsewhere, false}},
       "Delete download?",
       "Delete thesis.pdf (in /home/ana/Documents) from your device and downloads?",
       "Delete",
       true},
      {{{State::missing, inFolder, true}},
       "Remove download?",
       "thesis.pdf is no longer on your device. Remove it from downloads?",
       "Remove",
       false},
      {{{State::changed, elsewhere, false}},
       "Remove download?",
       "thesis.pdf (in /home/ana/Documents) has changed since it was downloaded, so it stays on your device. "
       "Remove it from downloads only?",
       "Remove",
       false},
      {{{State::unchecked, inFolder, true}},
       "Remove download?",
       "Varnel can't tell if thesis.pdf is still the downloaded file, so it stays on your device. Remove it "
       "from downloads only?",
       "Remove",
       false},
      {{{State::unchecked, QStringLiteral("Documents/thesis.pdf"), false}},
       "Remove download?",
       "Varnel can't tell if Documents/thesis.pdf is still the downloaded file, so it stays on your device. "
       "Remove it from downloads only?",
       "Remove",
       false},
  };
  for (const auto& row : rows) {
    const DownloadDeleteQuestion question = DownloadDeleteQuestion::of(name, row.check);
    EXPECT_EQ(question.title, QString::fromUtf8(row.title));
    EXPECT_EQ(question.text, QString::fromUtf8(row.text));
    EXPECT_EQ(question.confirm, QString::fromUtf8(row.confirm));
    // The text is added to the message because two bools that differ would not tell which row
    // failed.
    EXPECT_EQ(question.deletesFile, row.deletesFile) << row.text;
  }
}

// The menu is a window of its own, opened long after the text size was set.
TEST_F(DownloadRowTest, TheOptionsMenuIsDrawnAtTheUsersTextSize) {
  const QString id = saved("data", QStringLiteral("notes.txt"));
  // The size is applied before the row and its menu exist, so a menu made later has to pick it up.
  // ensurePolished() settles the font without showing the menu, and QFontInfo gives the pixel size
  // in use, even where the font was set in points.
  const auto menuTextPx = [&](double factor) {
    varnel::design::TextScale::apply(&window_, factor);
    std::unique_ptr<QMenu> menu(row(id).optionsMenu());
    menu->ensurePolished();
    return QFontInfo(menu->font()).pixelSize();
  };
  const int plain = menuTextPx(1.0);
  const int large = menuTextPx(1.3);
  varnel::design::TextScale::apply(&window_, 1.0);
  // Pixel sizes are whole numbers, hence the tolerance of one: a plain size of 13 gives 16.9, and
  // both 16 and 17 pass.
  EXPECT_NEAR(large, plain * 1.3, 1.0) << "at 100 %: " << plain << " px";
}

// A full row spans its window: its options menu opens under its button and inside the window, its right
// edge at the button's, at the usual text size and at the largest.
TEST_F(DownloadRowTest, TheOptionsMenuOpensInsideTheWindowAtItsRightEdge) {
  const QString id = saved("data", QStringLiteral("notes.txt"));
  // The window is placed away from the screen's origin, so mixing up window and screen coordinates
  // would shift the result by 40.
  window_.setGeometry(40, 40, 520, 300);
  for (const double factor : {1.0, 1.3}) {
    SCOPED_TRACE(factor);
    varnel::design::TextScale::apply(&window_, factor);
    DownloadRow& shown = row(id);
    shown.setGeometry(window_.rect());
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    auto* options = shown.findChild<QAbstractButton*>(QStringLiteral("download-options"));
    ASSERT_NE(options, nullptr);
    // Until the layout has run, the button is not at its place and the menu would open elsewhere.
    // Past x = 260 in a window 520 wide, it has reached the right half.
    ASSERT_TRUE(QTest::qWaitFor([&] { return options->mapTo(&window_, QPoint()).x() > window_.width() / 2; },
                                test::kEventWaitMs));
    options->click();
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // Looked up anew on every pass, as the menu may not exist yet on the first one.
          menu = shown.findChild<QMenu*>(QStringLiteral("download-options-menu"));
          return menu && menu->isVisible();
        },
        test::kEventWaitMs));
    const QRect inWindow(window_.mapToGlobal(QPoint()), window_.size());
    EXPECT_TRUE(inWindow.contains(menu->geometry()))
        << "menu at " << menu->geometry().x() << "," << menu->geometry().y() << " " << menu->width() << "x"
        << menu->height();
    // QRect::right() is the last column inside the rectangle, so the button's side needs width -
    // 1: a button 32 wide at x = 480 ends at 511.
    EXPECT_EQ(menu->geometry().right(), options->mapToGlobal(QPoint(options->width() - 1, 0)).x());
    menu->close();
  }
  varnel::design::TextScale::apply(&window_, 1.0);
}

TEST_F(DownloadRowTest, ARiskyFileOpensOnlyWhenTheUserSaysSo) {
  const QString id = saved("#!/bin/sh\necho hi\n", QStringLiteral("run%20me.sh"));
  DownloadRow& shown = row(id, true);
  QTest::mouseClick(&shown, Qt::LeftButton);
  QMessageBox* question = dialog(QStringLiteral("download-open-dialog"));
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->windowTitle(), QStringLiteral("Open this file?"));
  EXPECT_TRUE(question->informativeText().startsWith(QStringLiteral("run%20me.sh\n\n")));
  EXPECT_TRUE(question->informativeText().endsWith(
      QStringLiteral("\nOpening it uses the system file handler and may run code.")));
  // Declining is reported with the same notice as a failed open. That notice also marks the end of
  // the action, so the launcher's list can be checked after it.
  press(question, QStringLiteral("Cancel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notice().isEmpty(); }, test::kEventWaitMs));
  EXPECT_EQ(notice(), DownloadRow::kActionFailed);
  EXPECT_TRUE(launcher_->opened().isEmpty());

  // The action asks again even though the same file was declined a moment ago, and only this
  // confirmation hands it to the launcher.
  shown.runAction(QStringLiteral("open"));
  press(dialog(QStringLiteral("download-open-dialog")), QStringLiteral("Open with system handler"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return launcher_->opened().size() == 1; }, test::kEventWaitMs));
}

TEST_F(DownloadRowTest, ATapWithoutAFileOpensTheDownloadsPage) {
  DownloadItem failed = engineItem(QStringLiteral("tab:1"), DownloadStatus::failed);
  failed.errorMessage = QStringLiteral("Download interrupted or cancelled by the engine.");
  observe(failed);
  DownloadRow& shown = row(failed.id);
  EXPECT_FALSE(shown.findChild<QWidget*>(QStringLiteral("download-retry"))->isHidden());
  EXPECT_EQ(shown.findChild<QLabel*>(QStringLiteral("download-error"))->text(), *failed.errorMessage);
  // The failed record has no path, so the tap goes to the callback instead of a file. The count is
  // read at once, so the callback has to run within the click.
  QTest::mouseClick(&shown, Qt::LeftButton);
  EXPECT_EQ(openedPage_, 1);
}

TEST_F(DownloadRowTest, ANarrowCardEndsItsStatusLineWithAnEllipsis) {
  DownloadItem big = engineItem(QStringLiteral("tab:3"), DownloadStatus::active);
  // These sizes read as 117.7 MB of 941.9 MB, which together with the state is too long for a card
  // 200 wide.
  big.bytesReceived = 123'456'789;
  big.totalBytes = 987'654'321;
  observe(big);
  DownloadRow& shown = row(big.id, true);
  shown.resize(200, 90);
  // Runs the layout now instead of with the next events, so the label has its final width when its
  // lines are read.
  shown.layout()->activate();

  auto* meta = shown.findChild<varnel::design::ElidedLabel*>(QStringLiteral("download-meta"));
  ASSERT_NE(meta, nullptr);
  EXPECT_TRUE(meta->text().endsWith(u"Downloading")) << meta->text().toStdString();
  EXPECT_LE(meta->geometry().right(), shown.width()) << "the line stays inside the card";
  // text() keeps the whole line, and shownLines() gives what is drawn. The ellipsis, U+2026, may
  // appear only in the latter.
  const QStringList lines = meta->shownLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines.first().endsWith(QChar(0x2026))) << lines.first().toStdString();
}

TEST_F(DownloadRowTest, ARetryThatCannotStartSaysSo) {
  DownloadItem blob = engineItem(QStringLiteral("tab:2"), DownloadStatus::failed);
  // A blob: address names data held by the page that made it, so it cannot simply be fetched
  // again. The refused retry must leave the record where it is.
  blob.url = QStringLiteral("blob:https://x.test/1");
  observe(blob);
  row(blob.id).runAction(QStringLiteral("retry"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notice().isEmpty(); }, test::kEventWaitMs));
  EXPECT_EQ(notice(), DownloadRow::kActionFailed);
  EXPECT_TRUE(downloads().itemFor(blob.id).has_value());
}

TEST_F(DownloadRowTest, RenamingThroughTheDialog) {
  const QString id = saved("text", QStringLiteral("draft.txt"));
  DownloadRow& shown = row(id);
  shown.runAction(QStringLiteral("rename"));
  RenameDownloadDialog* rename = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (rename = window_.findChild<RenameDownloadDialog*>()) && rename->isVisible(); },
      test::kEventWaitMs));
  EXPECT_EQ(rename->field()->text(), QStringLiteral("draft.txt"));
  // Typed without an extension, the new name keeps the old one: "final" becomes "final.txt", in
  // the record as well as on disk.
  rename->field()->setText(QStringLiteral("final"));
  rename->renameButton()->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return downloads().itemFor(id)->fileName == u"final.txt"; }, test::kEventWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !rename || !rename->isVisible(); }, test::kEventWaitMs));
  EXPECT_TRUE(QFile::exists(folder_.filePath(QStringLiteral("final.txt"))));
}

}  // namespace
