/*
 * Drives the warning that comes before a risky download, from the request to the user's answer.
 * Each test starts confirm() as a task, finds the visible dialog under its window, presses a
 * button, and runs the task to its end before reading the final answer. That answer has two
 * layers: the outer optional stays empty while the question is open, and the inner one holds the
 * result, false for "Cancel" and true for "Download". Colours are judged from rendered pixels, and
 * the timing of keys and clicks from a fake clock.
 */
#include "event_wait.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "person_pointer.h"
#include "quiet_start.h"
#include "run_task.h"
#include "varnel/browser/widgets/download_request_dialogs.h"
#include "varnel_design/app_style.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace {

using varnel::browser::DownloadRequestDialogs;
using varnel::design::toQColor;

// Sums the differences of red, green and blue, from 0 for equal colours to 765 for black against
// white; alpha is ignored. For example, (180, 40, 30) and (186, 38, 32) are 6 + 2 + 2 = 10 apart.
int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour a widget draws its text or glyph in, as the user sees it: of its pixels, the one that
// stands out most from the background under it.
QColor inkOf(QWidget* widget, const QColor& background) {
  const QImage shot = widget->grab().toImage();
  // Starting from the background means that a widget which draws nothing returns the background
  // itself, and the comparison with the expected colour then fails. Smoothed edge pixels are
  // blends with the background, so they lose to the solid ones.
  QColor ink = background;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor pixel = shot.pixelColor(x, y);
      if (distance(pixel, background) > distance(ink, background)) ink = pixel;
    }
  }
  return ink;
}

// Counts visible labels whose whole text matches, so callers can check that a text appears exactly
// once.
QList<QLabel*> shownLabels(const QDialog* dialog, const QString& text) {
  QList<QLabel*> found;
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->isVisible() && label->text() == text) found.append(label);
  }
  return found;
}

// The coroutine lives on after the call returns, so it takes its strings by value. The answer is a
// reference and must outlive the task.
QCoro::Task<> confirm(QPointer<QWidget> parent, QString url, std::optional<std::optional<bool>>& answer,
                      QString fileName = QStringLiteral("setup.sh")) {
  answer = co_await DownloadRequestDialogs::confirmDangerous(parent, url, fileName);
}

// Gives null when no visible warning appears in time. The dialog is searched for on every pass, as
// it may not exist yet on the first.
QDialog* shownWarning(QWidget& window) {
  QDialog* dialog = nullptr;
  const bool shown = QTest::qWaitFor(
      [&] {
        dialog = window.findChild<QDialog*>(QStringLiteral("dangerous-download-dialog"));
        return dialog && dialog->isVisible();
      },
      test::kEventWaitMs);
  return shown ? dialog : nullptr;
}

// The warning before a file that can run code is downloaded: its warning sign, its title once, and a
// connection without encryption in the theme's error colour, light and dark; a secure one in the text's
// own colour.
TEST(DownloadWarningTest, ShowsItsSignItsTitleOnceAndAnUnencryptedConnectionInTheErrorColour) {
  // Every combination gets a new window, so no theme or dialog carries over from the one before.
  for (const bool dark : {false, true}) {
    for (const bool https : {false, true}) {
      SCOPED_TRACE(std::string(dark ? "dark" : "light") + (https ? ", https" : ", http"));
      const varnel::design::VarnelTheme theme =
          dark ? varnel::design::varnelDarkTheme() : varnel::design::varnelLightTheme();
      QWidget window;
      varnel::design::applyTheme(&window, theme);
      window.resize(900, 700);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

      std::optional<std::optional<bool>> answer;
      // The task is kept while the dialog is open and is run to its end only after the click on
      // "Cancel"; it cannot finish earlier.
      QCoro::Task<> asking = confirm(&window,
                                     https ? QStringLiteral("https://files.example/setup.sh")
                                           : QStringLiteral("http://files.example/setup.sh"),
                                     answer);
      QDialog* dialog = nullptr;
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            dialog = window.findChild<QDialog*>(QStringLiteral("dangerous-download-dialog"));
            return dialog && dialog->isVisible();
          },
          test::kEventWaitMs));

      EXPECT_EQ(shownLabels(dialog, QStringLiteral("Download this file?")).size(), 1);
      const QColor surface = toQColor(theme.scheme.surface);
      const QColor error = toQColor(theme.scheme.error);
      const QString connectionText =
          https ? QStringLiteral("Connection: HTTPS") : QStringLiteral("Connection: HTTP (not encrypted)");
      const QList<QLabel*> connection = shownLabels(dialog, connectionText);
      ASSERT_EQ(connection.size(), 1);
      const QColor ink = inkOf(connection.first(), surface);
      const QColor expected = https ? toQColor(theme.scheme.onSurface) : error;
      // Smoothed text may never reach its pure colour, so a total of 24 over the three channels is
      // allowed, 8 for each on average.
      EXPECT_LE(distance(ink, expected), 24) << ink.name().toStdString();

      auto* sign = dialog->findChild<QWidget*>(QStringLiteral("dangerous-download-icon"));
      ASSERT_NE(sign, nullptr);
      EXPECT_TRUE(sign->isVisible());
      EXPECT_GE(sign->width(), 24);
      // The sign has the error colour over HTTPS as well: the risk it marks lies in the file, not
      // in the connection.
      EXPECT_LE(distance(inkOf(sign, surface), error), 24) << inkOf(sign, surface).name().toStdString();

      dialog->findChild<QPushButton*>(QStringLiteral("dangerous-download-dialog-cancel"))->click();
      test::runTask(std::move(asking));
      EXPECT_EQ(answer, std::optional<std::optional<bool>>(false));
    }
  }
}

// The warning comes at a moment a page chose: "Cancel" has the keys and is its default, and keys typed and a
// click made as it came download nothing; Enter a moment on presses "Cancel". Enter on "Download", reached
// with Tab, downloads, as a click the user brought the pointer to does.
TEST(DownloadWarningTest, CancelIsTheDefaultAndDownloadTakesOnlyTheUsersOwnAct) {
  // The clock and timers are replaced before the window exists, and as the window is declared
  // after them it is destroyed while they are still in place.
  foundation::FakeClock clock(test::quietStart());
  foundation::ClockOverride useClock(clock);
  foundation::async::FakeTimerSource timers(&clock);
  foundation::async::TimerSourceOverride useTimers(timers);
  QWidget window;
  window.resize(900, 700);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  enum class Act { asItCame, tabAndEnter, aimedClick };
  for (const Act act : {Act::asItCame, Act::tabAndEnter, Act::aimedClick}) {
    SCOPED_TRACE(static_cast<int>(act));
    std::optional<std::optional<bool>> answer;
    QCoro::Task<> asking = confirm(&window, QStringLiteral("http://files.example/setup.sh"), answer);
    QDialog* dialog = shownWarning(window);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("dangerous-download-dialog-cancel"));
    auto* download = dialog->findChild<QPushButton*>(QStringLiteral("dangerous-download-dialog-confirm"));
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_FALSE(download->isDefault());
    // The keys below go to whichever widget has the focus, so the test waits until that is
    // "Cancel".
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == cancel; }, test::kEventWaitMs));
    switch (act) {
      case Act::asItCame:
        // The typed text ends with a space, which normally presses a focused button in Qt. No time
        // has passed on the fake clock, so neither that space nor the click may answer the
        // question.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("heap "));
        QTest::mouseClick(download, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(answer.has_value()) << "downloaded";
        // Two seconds pass on the fake clock without a real wait, after which the same focused
        // button has to accept Enter.
        timers.advance(std::chrono::seconds(2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        test::runTask(std::move(asking));
        EXPECT_EQ(answer, std::optional<std::optional<bool>>(false)) << "Enter presses Cancel";
        break;
      case Act::tabAndEnter:
        timers.advance(std::chrono::seconds(2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Checked before Enter is sent, because Enter on "Cancel" would close the dialog too, with
        // the opposite answer.
        ASSERT_EQ(QApplication::focusWidget(), download);
        QTest::keyClick(download, Qt::Key_Return);
        test::runTask(std::move(asking));
        EXPECT_EQ(answer, std::optional<std::optional<bool>>(true)) << "Enter presses Download";
        break;
      case Act::aimedClick:
        timers.advance(std::chrono::seconds(2));
        // Unlike the bare mouseClick in the first case, this helper brings the pointer to the
        // button before it clicks.
        test::clickAsAPerson(download);
        test::runTask(std::move(asking));
        EXPECT_EQ(answer, std::optional<std::optional<bool>>(true));
        break;
    }
    // Puts two seconds between this round's input and the next warning.
    timers.advance(std::chrono::seconds(2));
  }
}

// A name with nothing to break at, 140 letters and its ".sh", shows whole inside the warning, its type
// included; and at the user's larger text size the warning grows to hold every line of its text, light and
// dark.
TEST(DownloadWarningTest, ALongNameBreaksInsideTheWarningAndItsTextFitsAtLargerTextSizes) {
  // The browser's style, which gives every dialog its least width, as in the browser.
  const QString before = QApplication::style()->name();
  varnel::design::installAppStyle();
  // The style belongs to the whole application and would stay for later tests. The guard also runs
  // when an ASSERT leaves the test early.
  const auto restore = qScopeGuard([&before] { QApplication::setStyle(QStyleFactory::create(before)); });
  const QString name = QString(140, u'a') + QStringLiteral(".sh");
  for (const bool dark : {false, true}) {
    for (const double scale : {1.0, 1.3}) {
      SCOPED_TRACE(std::string(dark ? "dark" : "light") + " at " + std::to_string(scale));
      QWidget window;
      varnel::design::applyTheme(
          &window, dark ? varnel::design::varnelDarkTheme() : varnel::design::varnelLightTheme());
      varnel::design::TextScale::apply(&window, scale);
      window.resize(1280, 800);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

      std::optional<std::optional<bool>> answer;
      // The address ends in "get", so the name in the warning has to come from the file name
      // passed along with it.
      QCoro::Task<> asking = confirm(&window, QStringLiteral("http://files.example/get"), answer, name);
      QDialog* dialog = shownWarning(window);
      ASSERT_NE(dialog, nullptr);
      // Lets pending events run, so that layout work put off until then is done before anything is
      // measured.
      QTest::qWait(0);

      auto* shownName = dialog->findChild<QLabel*>(QStringLiteral("dangerous-download-name"));
      ASSERT_NE(shownName, nullptr);
      // Zero-width spaces, U+200B, may be put into the name as places to break. Without them all
      // 143 characters must still be there, in order.
      EXPECT_EQ(QString(shownName->text()).remove(QChar(0x200B)), name);
      for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        SCOPED_TRACE(label->text().left(40).toStdString());
        // Labels can sit inside nested widgets, so their position is converted to the dialog's
        // coordinates before the comparison.
        const QRect box(label->mapTo(dialog, QPoint()), label->size());
        EXPECT_TRUE(dialog->rect().contains(box)) << "out of the warning";
        // A wrapping label cannot get narrower than its longest unbreakable piece, so a name
        // without break points would fail here.
        EXPECT_LE(label->minimumSizeHint().width(), label->width()) << "a word runs out of its box";
        if (label->wordWrap()) {
          // heightForWidth() gives the height the wrapped text needs at the current width: if that
          // is 60 and the label is 40 high, lines are lost.
          EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "lines cut off";
        }
      }

      dialog->findChild<QPushButton*>(QStringLiteral("dangerous-download-dialog-cancel"))->click();
      test::runTask(std::move(asking));
      EXPECT_EQ(answer, std::optional<std::optional<bool>>(false));
    }
  }
}

}  // namespace
