#include "browser_page_fixture.h"
#include "held_store.h"
#include "run_task.h"
#include "small_disk.h"

#include "foundation/preferences/file_preference_store.h"
#include "varnel/browser/page/storage_notices.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/persistent_message.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <memory>

namespace {

using varnel::browser::StorageNotices;
using varnel::design::PersistentMessage;

// The browser page over its storage trouble: the alerts it hears, or a real preference file on a disk
// that fills up.
class StorageNoticeTest : public test::BrowserPageTest {
 protected:
  // The page and the app's holders go while the preference file they write to is still there.
  ~StorageNoticeTest() override {
    page_.reset();
    container_.dispose();
  }

  // The page's tabs and settings go to a real preference file from here on.
  void storeIn(const QString& file) {
    prefs_ = std::make_unique<foundation::FilePreferenceStore>(file);
    held_ = std::make_unique<test::HeldStore>(prefs_.get());
    store_ = std::make_shared<varnel::storage::LocalStore>(held_->source());
    tabs_ = std::make_shared<varnel::browser::TabManager>(store_);
    container_.overrideWith(varnel::app::localStoreProvider, [this](foundation::Ref&) { return store_; });
    container_.overrideWith(varnel::browser::tabManagerProvider, [this](foundation::Ref&) { return tabs_; });
    container_.overrideWith(varnel::app::preferenceSourceProvider,
                            [this](foundation::Ref&) { return held_->source(); });
  }

  // The lasting notice about saving, wherever in the window it is.
  PersistentMessage* saveNoticeWidget() const {
    return page_->window()->findChild<PersistentMessage*>(QStringLiteral("storage-notice"));
  }

  // The words of the lasting notice on screen about saving, empty while there is none.
  QString saveNotice() const {
    const auto* notice = saveNoticeWidget();
    return notice ? notice->shownText() : QStringLiteral("(no notice)");
  }

  void closeSaveNotice() const {
    auto* notice = saveNoticeWidget();
    ASSERT_NE(notice, nullptr);
    notice->closeButton()->click();
  }

  QString shortMessage() const { return page_->messages()->queue().current().value_or(QString()); }

  std::unique_ptr<foundation::FilePreferenceStore> prefs_;
  std::unique_ptr<test::HeldStore> held_;
  std::shared_ptr<varnel::storage::LocalStore> store_;
  std::shared_ptr<varnel::browser::TabManager> tabs_;
};

QByteArray storedBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Data set aside is told once, in a short message, also when found before the page existed. Failing
// saves are told in a lasting notice while they fail: it goes with the first save that succeeds, comes
// back with the next failure, takes a new reason's words, and once the user closed it, stays closed for
// that reason.
TEST_F(StorageNoticeTest, TroubleFoundBeforeThePageIsToldAndASaveFailureLastsUntilASaveSucceeds) {
  auto& alerts = foundation::StorageAlerts::instance();
  const QString denied = QStringLiteral(
      "Tabs, bookmarks, history and settings are not being saved: the folder /x cannot be written. Give your "
      "user write access to it, and they are saved with the next change.");
  const QString full = QStringLiteral(
      "Tabs, bookmarks, history and settings are not being saved: the disk is full. Free some space, and "
      "they are saved with the next change.");
  alerts.reportDataSetAside();
  alerts.reportSaveFailure(denied);
  create();
  EXPECT_EQ(shortMessage(), QString::fromUtf8(StorageNotices::kSetAsideText));
  EXPECT_EQ(saveNotice(), denied);
  EXPECT_TRUE(
      page_->findChild<PersistentMessage*>(QStringLiteral("storage-notice"))->actionButton()->isHidden())
      << "only the sentence and the close button";

  alerts.reportSaved();
  EXPECT_EQ(saveNotice(), QString());
  alerts.reportSaveFailure(denied);
  EXPECT_EQ(saveNotice(), denied);
  alerts.reportSaveFailure(full);
  EXPECT_EQ(saveNotice(), full);

  closeSaveNotice();
  EXPECT_EQ(saveNotice(), QString());
  alerts.reportSaveFailure(denied);
  EXPECT_EQ(saveNotice(), denied) << "another reason is told";
  closeSaveNotice();
  alerts.reportSaved();
  alerts.reportSaveFailure(denied);
  EXPECT_EQ(saveNotice(), denied) << "a failure after a save is told again";

  alerts.reportDataSetAside();
  EXPECT_EQ(page_->messages()->queue().waiting(), 0u) << "nothing is told twice in short messages";
}

// Settings and the other pages open over the browser in the app's page stack. Saves fail there as much as
// on the browser: the notice stays in view and on top while such a page is open, and after it closed.
TEST_F(StorageNoticeTest, TheNoticeStaysOnTopOfAPageOpenedOverTheBrowser) {
  varnel::design::PageStack stack;
  stack.resize(1000, 700);
  create(std::nullopt, 1000, false, nullptr, &stack);
  stack.setRoot(page_.get());
  stack.show();
  const QString denied = QStringLiteral(
      "Tabs, bookmarks, history and settings are not being saved: the folder /x cannot be written. Give your "
      "user write access to it, and they are saved with the next change.");
  foundation::StorageAlerts::instance().reportSaveFailure(denied);

  auto* settings = new QWidget;
  settings->setObjectName(QStringLiteral("settings-stand-in"));
  settings->setAutoFillBackground(true);
  const auto shown = [](QCoro::Task<std::optional<QString>> page) -> QCoro::Task<void> {
    co_await std::move(page);
  }(stack.push(settings));
  QApplication::processEvents();
  // What the user sees at the middle of the notice's bubble is the notice, not the page under it.
  const auto onTop = [&] {
    const PersistentMessage* notice = saveNoticeWidget();
    const QWidget* bubble = notice->closeButton()->parentWidget();
    const QWidget* seen = stack.childAt(notice->mapTo(&stack, bubble->geometry().center()));
    return seen && (seen == notice || notice->isAncestorOf(seen));
  };
  EXPECT_TRUE(settings->isVisible());
  EXPECT_EQ(saveNotice(), denied);
  EXPECT_TRUE(onTop()) << "the page covers the notice";

  stack.close(settings);
  QApplication::processEvents();
  EXPECT_TRUE(page_->isVisible());
  EXPECT_EQ(saveNotice(), denied);
  EXPECT_TRUE(onTop()) << "the browser covers the notice";
  page_.reset();
}

// The disk under the preference file fills up while the browser runs: a new tab is not stored, the window
// says so until a save succeeds, and the file keeps what it held until then.
TEST_F(StorageNoticeTest, AFullDiskIsToldInTheWindowUntilASaveSucceedsAndTheFileStaysWhole) {
  VARNEL_ON_SMALL_DISK(512 * 1024);
  const QString file = test::SmallDisk::folder() + QStringLiteral("/varnel/preferences.json");
  storeIn(file);
  start();
  test::runTask(tabs_->createTab({}));
  test::FakeWebviewHosts::settle();
  ASSERT_EQ(tabs_->state().tabs.size(), 2);
  EXPECT_EQ(saveNotice(), QString());
  const QByteArray before = storedBytes(file);
  ASSERT_FALSE(before.isEmpty());

  const QString filler = test::SmallDisk::fill();
  test::runTask(tabs_->createTab({}));
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(saveNotice(),
            QStringLiteral("Tabs, bookmarks, history and settings are not being saved: the disk is full. "
                           "Free some space, and they are saved with the next change."));
  EXPECT_EQ(storedBytes(file), before);
  EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("preferences.json")});

  ASSERT_TRUE(QFile::remove(filler));
  test::runTask(tabs_->createTab({}));
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(saveNotice(), QString());
  foundation::FilePreferenceStore stored(file);
  varnel::storage::LocalStore reader(test::HeldStore(&stored).source());
  EXPECT_EQ(test::runTask(reader.loadTabs()).size(), 4);
}

}  // namespace
