#include "event_wait.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "web_view_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Grabs what the display shows of the window, web content included.
QImage onScreen(QWidget& window) {
  return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(OverlayOverWebViewTest, SheetAndMessageStackAboveThePageAndTheScrimBlends) {
  test::WebViewFixture web;
  QWidget window;
  window.resize(800, 600);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(&web.view());
  web.loadHtml(QStringLiteral("<html><body style='margin:0;background:#ff0000'></body></html>"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kEventWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QColor(onScreen(window).pixel(400, 100)).red() == 255; },
                              test::kEventWaitMs))
      << "the page never showed";

  auto* content = new QLabel(QStringLiteral("Sheet"));
  varnel::design::BottomSheet sheet(&window, content, 0.5);
  QPalette palette = sheet.panel()->palette();
  palette.setColor(QPalette::Window, Qt::white);
  sheet.panel()->setPalette(palette);
  varnel::design::MessageBar messages(&window);
  sheet.open();
  messages.queue().show(QStringLiteral("Bookmark removed"));
  EXPECT_EQ(messages.shownText(), "Bookmark removed");
  // The scrim and the sheet move in over the motion's time: wait for where they come to rest.
  QImage covered;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        covered = onScreen(window);
        const QColor above(covered.pixel(400, 100));
        return std::abs(above.red() - 153) <= 3 && above.green() < 12 &&
               QColor(covered.pixel(120, 400)) == QColor(Qt::white);
      },
      test::kEventWaitMs))
      << "the sheet and the scrim never came to rest";
  if (const QByteArray path = qgetenv("VARNEL_OVERLAY_SHOT"); !path.isEmpty())
    covered.save(QString::fromUtf8(path));

  // Above the sheet the page shows through the 40 % black scrim: still red, darker.
  const QColor scrim(covered.pixel(400, 100));
  EXPECT_NEAR(scrim.red(), 153, 12);
  EXPECT_LT(scrim.green(), 12);
  // The sheet's panel hides the page entirely.
  const QColor panel(covered.pixel(120, 400));
  EXPECT_EQ(panel, QColor(Qt::white));
  // The fixture owns the view: take it back before the window deletes its children.
  layout->removeWidget(&web.view());
  web.view().setParent(nullptr);
}

}  // namespace
