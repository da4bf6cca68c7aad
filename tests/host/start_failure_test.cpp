/*
 * Shows a message box that closes by itself after 300 ms and checks that it had the exact text and
 * is gone afterwards. The look at the open box comes from a queued callback.
 */
#include "host/linux/start_failure.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Nobody clicks: the message is on screen with its text and goes by itself.
TEST(StartFailureMessage, ShowsTheSentenceAndClosesWithoutAClick) {
  QString shown;
  bool visible = false;
  // Queued first: the test gets no turn of its own until the call below returns.
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
        shown = box->text();
        visible = true;
      }
    }
  });
  host::linux::showSelfClosingMessage(QMessageBox::Critical, QStringLiteral("<b>Varnel</b> could not start."),
                                      300ms);
  EXPECT_TRUE(visible);
  EXPECT_EQ(shown, QStringLiteral("<b>Varnel</b> could not start."));
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible());
  }
}

}  // namespace
