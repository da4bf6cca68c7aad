/*
 * Checks how the downloads category takes a new folder, and that the desktop picker starts in the
 * user's downloads. The fixture starts with a temporary folder as the stored location and puts a
 * fake chooser in the container, so a test sets the picker's answer, calls choose() and compares
 * the notice, the stored location and the folder on the row. The last test leaves the fixture
 * aside and drives a real QFileDialog over fake known folders.
 */
#include "varnel/pages/settings/downloads_section.h"
#include "app_container.h"
#include "event_wait.h"
#include "foundation/async/spawn.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/pages/settings/folder_chooser.h"
#include "varnel/pages/settings/settings_page.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_platform/fake_known_folders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using varnel::pages::DownloadsSection;

// Answers the picker with a set folder, or a cancel, and judges writability by a set answer.
class FakeFolderChooser : public varnel::pages::FolderChooser {
 public:
  // Finishes without waiting for anything, so the section gets its answer at once; an empty answer
  // stands for a cancel. The titles are kept so a test can check what the picker was asked to
  // show.
  QCoro::Task<std::optional<QString>> choose(QWidget*, QString title) override {
    titles.push_back(title);
    co_return answer;
  }
  bool isWritable(const QString&) override { return writable; }

  std::optional<QString> answer;
  bool writable = true;
  QStringList titles;
};

class DownloadsSectionTest : public ::testing::Test {
 protected:
  // The overrides come before the first read, so what is built from the container uses the fakes.
  // The notifier's own loading is awaited before the temporary folder is set, so the two do not
  // overlap.
  DownloadsSectionTest() {
    app_.installOn(container_);
    container_.overrideWith(varnel::app::secureStorageProvider,
                            [](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> {
                              return std::make_shared<foundation::MemorySecureStorage>();
                            });
    // The lambda holds a copy of the shared pointer, so a test can change answer and writable on
    // chooser_ after this and the page sees it.
    container_.overrideWith(
        varnel::pages::folderChooserProvider,
        [chooser = chooser_](foundation::Ref&) -> std::shared_ptr<varnel::pages::FolderChooser> {
          return chooser;
        });
    location_ = container_.read(varnel::app::downloadLocationProvider);
    test::runTask(location_->ready());
    test::runTask(location_->setLocation(dir_.path()));
  }

  // Opens the downloads category, presses the folder button and answers the notice it shows within waitMs.
  QString choose(int waitMs = test::kEventWaitMs) {
    // A new page for each call keeps a notice from an earlier case out of the next result.
    varnel::pages::SettingsPage page(container_, {}, {});
    page.resize(1200, 700);
    page.show();
    page.findChild<QWidget*>(QStringLiteral("settings-nav-downloads"))->setFocus();
    QTest::keyClick(page.findChild<QWidget*>(QStringLiteral("settings-nav-downloads")), Qt::Key_Return);
    auto* section = page.findChild<DownloadsSection*>();
    // A method that returns a value cannot use ASSERT_NE, which returns nothing, hence the EXPECT
    // and the separate return.
    EXPECT_NE(section, nullptr);
    if (!section) return {};
    section->chooseButton()->click();
    // The result of the wait is dropped because a cancel shows no notice: running out of time is
    // then the expected end, and the method returns an empty text.
    static_cast<void>(QTest::qWaitFor([&] { return !page.messages()->shownText().isEmpty(); }, waitMs));
    QApplication::processEvents();
    shownFolder_.clear();
    // The section is looked up again, so reading the row does not depend on the widget from before
    // the click still being there.
    if (auto* now = page.findChild<DownloadsSection*>()) {
      for (QLabel* label : now->findChildren<QLabel*>()) {
        // The folder label is known by its start: both the temporary folder itself and a folder
        // below it match. With no match shownFolder_ stays empty.
        if (label->text().startsWith(dir_.path())) shownFolder_ = label->text();
      }
    }
    return page.messages()->shownText();
  }

  QTemporaryDir dir_;
  test::AppContainer app_;
  foundation::ProviderContainer container_;
  std::shared_ptr<FakeFolderChooser> chooser_ = std::make_shared<FakeFolderChooser>();
  std::shared_ptr<varnel::app::DownloadLocationNotifier> location_;
  // The folder the "Save files to" row shows once the choice is over.
  QString shownFolder_;
};

TEST_F(DownloadsSectionTest, AChosenFolderIsStored) {
  // The folder does not exist beforehand, so the isDir() check below shows that choosing it also
  // creates it.
  chooser_->answer = dir_.filePath(QStringLiteral("Saved"));
  EXPECT_EQ(choose(), QStringLiteral("Download folder updated."));
  EXPECT_EQ(location_->state(), dir_.filePath(QStringLiteral("Saved")));
  EXPECT_EQ(shownFolder_, dir_.filePath(QStringLiteral("Saved")));
  EXPECT_TRUE(QFileInfo(dir_.filePath(QStringLiteral("Saved"))).isDir());
  EXPECT_EQ(chooser_->titles, QStringList{QStringLiteral("Choose download folder")});
}

TEST_F(DownloadsSectionTest, CancelUncreatableAndUnwritableKeepTheOldFolder) {
  // An ordinary file stands where a parent folder would be needed, so "file/below" cannot be
  // created whatever rights the test runs with.
  QFile blocker(dir_.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A cancel is silent, while the other two are refused for different reasons: the second cannot
  // be created although the fake calls it writable, the third is refused by the fake's writability
  // answer.
  const struct {
    std::optional<QString> answer;
    bool writable;
    QString notice;
  } cases[] = {
      {std::nullopt, true, QString()},
      {dir_.filePath(QStringLiteral("file/below")), true, DownloadsSection::kFolderRefused},
      {dir_.filePath(QStringLiteral("readonly")), false, DownloadsSection::kFolderRefused},
  };
  for (const auto& c : cases) {
    chooser_->answer = c.answer;
    chooser_->writable = c.writable;
    // Where no notice is due, the whole wait has to pass before silence is proved, so that case
    // uses the quiet wait.
    EXPECT_EQ(choose(c.notice.isEmpty() ? test::kQuietWaitMs : test::kEventWaitMs), c.notice);
    EXPECT_EQ(location_->state(), dir_.path());
    EXPECT_EQ(shownFolder_, dir_.path());
  }
}

// Started from a terminal, the desktop's picker opened in whatever folder that was.
TEST(DialogFolderChooserTest, OpensInTheUsersDownloads) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Downloads")));
  varnel::platform::FakeKnownFolders folders(dir.filePath(QStringLiteral("Downloads")),
                                             dir.filePath(QStringLiteral("Documents")));
  const varnel::platform::KnownFoldersOverride useFolders(folders);
  QWidget parent;
  parent.show();
  varnel::pages::DialogFolderChooser chooser;
  // The outer optional tells whether the coroutine has ended, the inner one holds its answer. A
  // cancel therefore ends as a set outer value that contains nullopt.
  std::optional<std::optional<QString>> chosen;
  // The pointers go in as parameters because a coroutine copies those into its frame, while
  // captures would live in a temporary lambda that is gone after this statement.
  foundation::spawn(
      [](varnel::pages::DialogFolderChooser* chooser, QWidget* parent,
         std::optional<std::optional<QString>>* chosen) -> QCoro::Task<void> {
        *chosen = co_await chooser->choose(parent, QStringLiteral("Choose download folder"));
      }(&chooser, &parent, &chosen),
      QStringLiteral("choosing in a test"));
  QFileDialog* dialog = nullptr;
  // The condition also stores the dialog it finds, so the pointer is set once the wait succeeds.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (dialog = parent.findChild<QFileDialog*>()) != nullptr && dialog->isVisible(); },
      test::kEventWaitMs));
  EXPECT_EQ(dialog->directory().absolutePath(), dir.filePath(QStringLiteral("Downloads")));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose download folder"));
  dialog->reject();
  ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(*chosen, std::nullopt);
}

}  // namespace
