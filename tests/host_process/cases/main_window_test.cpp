/*
 * Runs a real main window with the recorder app loaded as its library and drives it with synthetic
 * mouse input. The app reports its caption regions over the channel and appends what it is told to
 * a text file. The tests poll that file for hovers and ask the window itself for hit tests, flags,
 * position and visibility. Input is sent only after the regions are set and the window is exposed,
 * because hit tests depend on both the reported regions and the final geometry.
 */
#include "host/linux/main_window.h"
#include "event_wait.h"
#include "host/hit_test_code.h"
#include "host/linux/private_folder.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using host::linux::MainWindow;

// The main window in this process with the recording stand-in app, which switches the custom frame on
// and reports a caption 32 pixels high with its three buttons at the right end of a 1280-pixel window.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set before the window is created, since the app reads it for each line it writes, from its
    // first one on.
    qputenv("VARNEL_TEST_RECORD", dir_.filePath(QStringLiteral("record.txt")).toUtf8());
    const std::string folder = dir_.filePath(QStringLiteral("run")).toStdString();
    ASSERT_TRUE(host::linux::ensurePrivateFolder(folder));
    engine::EngineProject project{dir_.filePath(QStringLiteral("data")), {}, QStringLiteral(HOST_TEST_APP)};
    window_ = std::make_unique<MainWindow>(std::move(project), MainWindow::RegisterPlugins(),
                                           QStringList{QString::fromStdString(folder + "/window.sock")});
    ASSERT_TRUE(window_->create(QStringLiteral("Varnel"), QPoint(10, 10), QSize(1280, 720)));
    // The app sends its regions only after its "initialize" call has succeeded, so this line also
    // means that the custom frame is on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorded().contains(QStringLiteral("regions set")); },
                                test::kEventWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->isVisible(); }, test::kEventWaitMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_->windowHandle(), test::kEventWaitMs));
  }

  // Reads the whole file anew on each call. A file that does not exist yet gives an empty list, so
  // a wait may start before the app has written anything.
  QStringList recorded() const {
    QFile file(dir_.filePath(QStringLiteral("record.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
      return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  QStringList hovers() const { return recorded().filter(QStringLiteral("hover")); }

  // Takes a point inside the window, as the regions do; hitTest wants it in screen coordinates.
  int hitTestAt(QPoint local) const { return window_->hitTest(window_->mapToGlobal(local)); }

  // Declared before window_, so the folder with the record is removed only after the window is
  // gone.
  QTemporaryDir dir_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, TheCustomFrameRemovesTheSystemFrameAndSetsTheMinimumSize) {
  EXPECT_TRUE(window_->frameActive());
  EXPECT_TRUE(window_->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window_->minimumSize(), QSize(360, 240));
  EXPECT_EQ(window_->windowTitle(), "Varnel");
}

TEST_F(MainWindowTest, HitTestsFollowTheReportedRegions) {
  // The app's regions at scale 1: minimize starts at x 1142, maximize at 1188 and close at 1234,
  // each 46 wide. So 1250 falls in close, 1200 in maximize and 1150 in minimize.
  EXPECT_EQ(hitTestAt(QPoint(1250, 16)), host::kHitClose);
  EXPECT_EQ(hitTestAt(QPoint(1200, 16)), host::kHitMaximize);
  EXPECT_EQ(hitTestAt(QPoint(1150, 16)), host::kHitMinimize);
  EXPECT_EQ(hitTestAt(QPoint(600, 16)), host::kHitCaption);
  EXPECT_EQ(hitTestAt(QPoint(600, 300)), host::kHitClient);
  EXPECT_EQ(hitTestAt(QPoint(2, 300)), host::kHitLeft);
  // This point also lies in the drag region, which starts at 0,0: the resize border wins over the
  // caption.
  EXPECT_EQ(hitTestAt(QPoint(1, 1)), host::kHitTopLeft);
  EXPECT_EQ(hitTestAt(QPoint(1278, 718)), host::kHitBottomRight);
}

TEST_F(MainWindowTest, HoverPressAndReleaseOnCloseClosesTheWindow) {
  QWindow* handle = window_->windowHandle();
  // Over the content first, which must record no hover: the list has to hold the close button's
  // line alone.
  QTest::mouseMove(handle, QPoint(600, 300));
  QTest::mouseMove(handle, QPoint(1250, 16));
  ASSERT_TRUE(QTest::qWaitFor([&] { return hovers() == QStringList{"hover close"}; }, test::kEventWaitMs))
      << hovers().join(',').toStdString();
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(1250, 16));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(1250, 16));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->isVisible(); }, test::kEventWaitMs));
  EXPECT_FALSE(window_->frameActive()) << "closing tears the engine side down";
}

TEST_F(MainWindowTest, ReleasingOnAnotherButtonDoesNothing) {
  QWindow* handle = window_->windowHandle();
  QTest::mouseMove(handle, QPoint(1200, 16));
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(1200, 16));
  QTest::mouseMove(handle, QPoint(1250, 16));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(1250, 16));
  ASSERT_TRUE(QTest::qWaitFor([&] { return hovers().size() == 3; }, test::kEventWaitMs))
      << hovers().join(',').toStdString();
  // The last line has nothing after the space: the app writes it so when the event brings no
  // button name.
  EXPECT_EQ(hovers(), (QStringList{"hover maximize", "hover close", "hover "}));
  // Something that must not happen cannot be waited for, so a wrong close or maximize gets 200 ms
  // to show.
  QTest::qWait(200);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(window_->isMaximized());
}

TEST_F(MainWindowTest, ARightClickOnTheCaptionOpensTheSystemMenu) {
  QWindow* handle = window_->windowHandle();
  QTest::mouseClick(handle, Qt::RightButton, {}, QPoint(600, 16));
  QMenu* menu = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Looked up again on each poll, as the menu may not exist until the click has been
        // handled.
        menu = window_->findChild<QMenu*>(QStringLiteral("system-menu"));
        return menu != nullptr && menu->isVisible();
      },
      test::kEventWaitMs));
  const auto enabled = [&](const char* command) {
    return menu->findChild<QAction*>(QStringLiteral("system-menu-") + QLatin1String(command))->isEnabled();
  };
  // The window is not maximized, so there is nothing to restore, and the other five commands are
  // open.
  EXPECT_FALSE(enabled("restore"));
  EXPECT_TRUE(enabled("maximize"));
  EXPECT_TRUE(enabled("move"));
  EXPECT_TRUE(enabled("size"));
  EXPECT_TRUE(enabled("minimize"));
  EXPECT_TRUE(enabled("close"));
  menu->close();
}

TEST_F(MainWindowTest, ADragOnTheCaptionMovesTheWindow) {
  QWindow* handle = window_->windowHandle();
  const QPoint before = window_->pos();
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(600, 16));
  // Built by hand so that it says the left button is held during the move. It goes 40 pixels right
  // and 30 down from the press.
  QMouseEvent move(QEvent::MouseMove, QPointF(640, 46), handle->mapToGlobal(QPointF(640, 46)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(640, 46));
  // Asks only that the position changed, not by how much.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->pos() != before; }, test::kEventWaitMs));
}

// The window's own filter sees the second press of a double click before the double click itself: that
// press must not start a move that takes the double click away.
TEST_F(MainWindowTest, ADoubleClickOnTheCaptionMaximisesTheWindowAndASecondRestoresIt) {
  QWindow* handle = window_->windowHandle();
  const QPoint caption(600, 16);
  // Makes sure the point is caption, so that a failure below is about the double click and not the
  // layout.
  ASSERT_EQ(hitTestAt(caption), host::kHitCaption);
  const QPoint before = window_->pos();
  QTest::mouseDClick(handle, Qt::LeftButton, {}, caption);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->isMaximized(); }, test::kEventWaitMs));
  QTest::mouseDClick(handle, Qt::LeftButton, {}, caption);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->isMaximized(); }, test::kEventWaitMs));
  // Compared after maximizing and restoring, so the window must come back to exactly where it
  // stood.
  EXPECT_EQ(window_->pos(), before) << "a double click moves nothing";
  EXPECT_TRUE(hovers().isEmpty()) << hovers().join(',').toStdString();
}

}  // namespace
