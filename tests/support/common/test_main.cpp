#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>

// One QApplication for the whole test executable: widgets, timers, sockets and coroutines all need
// its event loop. Unit and widget tests run offscreen (set by CTest); web tests get a real display.
int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("varnel-tests");
  QCoreApplication::setApplicationName("varnel-tests");
  return RUN_ALL_TESTS();
}
