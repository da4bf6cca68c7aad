#include "native_webview_fixture.h"

#include "engine/page_dialogs.h"
#include "plugins/webview/upload_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

using plugins::webview::uploadNameFilters;
using plugins::webview::uploadStartFolder;

// The user's folders as the desktop names them, in a home of the test's own.
class UserFolders {
 public:
  explicit UserFolders(const QString& home) : home_(qgetenv("HOME")), config_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
  }
  ~UserFolders() {
    qputenv("HOME", home_);
    qputenv("XDG_CONFIG_HOME", config_);
  }

 private:
  QByteArray home_;
  QByteArray config_;
};

TEST(UploadPicker, OpensInDocumentsElseDownloadsElseHome) {
  QTemporaryDir home;
  UserFolders folders(home.path());
  EXPECT_EQ(uploadStartFolder(), QDir::homePath());
  QDir(home.path()).mkpath(QStringLiteral("Downloads"));
  EXPECT_EQ(uploadStartFolder(), home.filePath(QStringLiteral("Downloads")));
  QDir(home.path()).mkpath(QStringLiteral("Documents"));
  EXPECT_EQ(uploadStartFolder(), home.filePath(QStringLiteral("Documents")));
}

TEST(UploadPicker, ListsWhatThePageAcceptsThenEverything) {
  const struct {
    QStringList accepted;
    QStringList filters;
  } cases[] = {
      {{}, {}},
      {{QStringLiteral(".CSV"), QStringLiteral("image/png")},
       {"Accepted types (*.csv *.png)", "All files (*)"}},
      {{QStringLiteral("application/x-no-such-type"), QStringLiteral(".")}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(uploadNameFilters(c.accepted), c.filters) << c.accepted.join(u',').toStdString();
  const QStringList images = uploadNameFilters({QStringLiteral("image/*")});
  ASSERT_EQ(images.size(), 2);
  EXPECT_TRUE(images.front().contains(QStringLiteral("*.jpg"))) << images.front().toStdString();
}

// A page's file input opens the picker in the user's Documents, not in the folder the program was
// started from, and cancelling it gives the page nothing.
TEST_F(NativeWebviewTest, APagesFilePickerOpensInTheUsersDocuments) {
  QTemporaryDir home;
  UserFolders folders(home.path());
  QDir(home.path()).mkpath(QStringLiteral("Documents"));
  server_.route("GET", "/form",
                html("<html><body style='margin:0'><input id='f' type='file' accept='.csv' "
                     "style='width:800px;height:600px' onchange=\"document.title='chosen'\"></body></html>"));
  auto controller = createView();
  QWebEngineView* view = shownView(*controller);
  test::runTask(controller->loadUrl(server_.url("/form").toString()));
  ASSERT_TRUE(waitFor([&controller] {
    return test::runTask(controller->executeScript(QStringLiteral("!!document.getElementById('f')"))) == true;
  }));

  // The app's guard, standing by: the picker shows only once one is there.
  QObject app;
  engine::PageDialogs::instance().setGuard(&app, [](QWidget*) {});
  std::optional<QString> openedIn;
  QStringList filters;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!picker) return;
    openedIn = picker->directory().absolutePath();
    filters = picker->nameFilters();
    picker->reject();
  });
  poll.start(20);
  // A click that lands before the page is laid out and drawn does nothing: click until the picker opens.
  ASSERT_TRUE(waitFor(
      [&] {
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(200, 200));
        return waitFor([&openedIn] { return openedIn.has_value(); }, 1000);
      },
      30000));
  EXPECT_EQ(*openedIn, home.filePath(QStringLiteral("Documents")));
  EXPECT_EQ(filters.value(0), QStringLiteral("Accepted types (*.csv)"));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_NE(test::runTask(controller->executeScript(QStringLiteral("document.title"))), "chosen");
}

}  // namespace
