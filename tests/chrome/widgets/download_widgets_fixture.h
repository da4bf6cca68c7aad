/*
 * Sets up the shared ground for the download widget tests. The constructor wires the provider
 * container to the app's fakes before a test can read from it, so what downloads() hands out
 * already uses them. Tests then feed in downloads through observe() or saved(), and answer message
 * boxes through dialog() and press().
 */
#pragma once

#include "app_container.h"
#include "event_wait.h"
#include "run_task.h"
#include "varnel/services/download_notifier.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_platform/fake_known_folders.h"
#include "varnel_platform/fake_url_launcher.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace test {

// The app's download holder over an in-memory store, a temporary Downloads folder and a fake launcher,
// and a window with a message bar for the rows' notices.
class DownloadWidgetsTest : public ::testing::Test {
 protected:
  DownloadWidgetsTest() {
    app_.installOn(container_);
    // The lambda holds its own shared pointer to the fake, so code that reads the provider and the
    // test's launcher_ look at the same object.
    container_.overrideWith(
        varnel::platform::urlLauncherProvider,
        [launcher = launcher_](foundation::Ref&) -> std::shared_ptr<varnel::platform::UrlLauncher> {
          return launcher;
        });
    window_.resize(700, 500);
    messages_ = new varnel::design::MessageBar(&window_);
  }
  ~DownloadWidgetsTest() override {
    // Open boxes are ended while the window and the container still exist, since members are
    // destroyed only after this body.
    window_.hide();
    closeDialogs();
  }

  varnel::services::DownloadNotifier& downloads() {
    return *container_.read(varnel::services::downloadProvider);
  }
  varnel::services::DownloadManager& manager() { return downloads().manager(); }

  // A record of a download the engine performs, with whatever status a test needs.
  varnel::DownloadItem engineItem(const QString& id, varnel::DownloadStatus status, bool isPrivate = false) {
    varnel::DownloadItem item;
    item.id = id;
    item.url = QStringLiteral("https://files.test/") + id;
    item.fileName = id + QStringLiteral(".zip");
    item.status = status;
    item.bytesReceived = 10;
    item.totalBytes = 100;
    item.isPrivate = isPrivate;
    return item;
  }
  // The callback passed along finishes at once and does nothing.
  void observe(const varnel::DownloadItem& item) {
    manager().observeNativeDownload(item, []() -> QCoro::Task<void> { co_return; });
  }
  QString saved(const QByteArray& bytes, const QString& name) {
    return runTask(downloads().saveBlobBytes(bytes, folder_.path(), name, false, std::nullopt));
  }

  // The open message box with this key, once it is there.
  QMessageBox* dialog(const QString& key) {
    QMessageBox* found = nullptr;
    // Looks again on each round, because the box may be created only after the wait begins. Gives
    // null when the time runs out.
    const bool shown = QTest::qWaitFor(
        [&] {
          found = window_.findChild<QMessageBox*>(key);
          return found && found->isVisible();
        },
        test::kEventWaitMs);
    return shown ? found : nullptr;
  }
  void press(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons()) {
      // Matches the exact button text; if no button has it, nothing is pressed.
      if (button->text() == text) button->click();
    }
  }
  void closeDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QDialog*>(widget)) box->done(0);
    }
  }

  // Declaration order matters: the folder comes first because the fake folders take its path, and
  // the override takes the fake folders. Destruction runs the other way round.
  QTemporaryDir folder_;
  varnel::platform::FakeKnownFolders knownFolders_{folder_.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders_{knownFolders_};
  std::shared_ptr<varnel::platform::FakeUrlLauncher> launcher_ =
      std::make_shared<varnel::platform::FakeUrlLauncher>();
  AppContainer app_;
  foundation::ProviderContainer container_;
  QWidget window_;
  varnel::design::MessageBar* messages_ = nullptr;
};

}  // namespace test
