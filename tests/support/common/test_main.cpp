#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>

#ifdef VARNEL_TEST_WEB_COMPOSITION
#include "plugins/webview/composition/window_composition.h"
#endif

// One QApplication for the whole test executable: widgets, timers, sockets and coroutines all need
// its event loop. Unit and widget tests run offscreen (set by CTest); web tests get a real display.
int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
#ifdef VARNEL_TEST_WEB_COMPOSITION
  plugins::webview::chooseWebComposition();
#endif
  QCoreApplication::setOrganizationName("varnel-tests");
  QCoreApplication::setApplicationName("varnel-tests");
  return RUN_ALL_TESTS();
}
