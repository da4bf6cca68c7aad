/*
 * Checks the design kit's widgets by driving real Qt widgets under GoogleTest: queued messages,
 * notices, sheets, popups, text scaling, elision, progress indicators, icons and the Enter key.
 * Message timing runs on a fake timer source that the test advances by hand, while slides, fades
 * and repaints run in real time and are awaited up to test::kEventWaitMs. Colours and glyphs are
 * judged from rendered pixels, the rest from geometry, fonts, tooltips and focus. The tests that
 * measure a layout generally show the window, apply theme and text scale, then run the event loop,
 * because Qt delivers much of its layout and painting through events.
 */
#include "event_wait.h"
#include "foundation/async/timer_source.h"
#include "varnel/app/appearance_settings.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/browser_icon.h"
#include "varnel_design/icons/browser_icon_button.h"
#include "varnel_design/kit/anchored_popup.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/eliding_combo_box.h"
#include "varnel_design/kit/enter_presses_buttons.h"
#include "varnel_design/kit/indicator_pace.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/message_queue.h"
#include "varnel_design/kit/motion.h"
#include "varnel_design/kit/persistent_message.h"
#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/progress_ring.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"
#include "varnel_design/varnel_theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using varnel::design::MessageQueue;

// Gives each test a queue whose clock moves only through timers_.advance(), and a log of what the
// queue reported as shown, so exact milliseconds can be checked without waiting.
class MessageQueueTest : public ::testing::Test {
 protected:
  // The listener writes "-" when nothing is on screen any more, so one list holds both the
  // messages and the moment the queue ran empty.
  MessageQueueTest() : override_(timers_) {
    queue_.setListener([this](const std::optional<QString>& shown) { log_.append(shown.value_or("-")); });
  }
  // The order of these members matters. The override takes timers_ by reference, so timers_ has to
  // exist first, and queue_ comes after the override so that it is built with the fake source in
  // place and destroyed before that source is lifted.
  foundation::async::FakeTimerSource timers_;
  foundation::async::TimerSourceOverride override_;
  MessageQueue queue_;
  QStringList log_;
};

// The second message's time starts when it comes on screen, not when it was queued. The first
// leaves at 1999 + 1 = 2000 ms, and the second, asked for with kLong, stays a further 3999 + 1 =
// 4000 ms. Stepping to one millisecond before each limit catches a message that leaves early as
// well as one that stays too long.
TEST_F(MessageQueueTest, MessagesWaitTheirTurnAndKeepTheirFullTime) {
  queue_.show("Bookmarked: A");
  queue_.show("Bookmark removed", MessageQueue::kLong);
  EXPECT_EQ(queue_.current(), "Bookmarked: A");
  timers_.advance(1999ms);
  EXPECT_EQ(queue_.current(), "Bookmarked: A");
  timers_.advance(1ms);
  EXPECT_EQ(queue_.current(), "Bookmark removed");
  timers_.advance(3999ms);
  EXPECT_EQ(queue_.current(), "Bookmark removed");
  timers_.advance(1ms);
  EXPECT_FALSE(queue_.current());
  EXPECT_EQ(log_, (QStringList{"Bookmarked: A", "Bookmark removed", "-"}));
  // An empty queue leaves no timer behind that could fire into it later.
  EXPECT_EQ(timers_.pendingCount(), 0u);
}

// Dismissing brings up "two" without any timer step. Clearing then drops "two" from the screen and
// "three" from the line, so "three" is missing from the log. The last 10 s would bring out a timer
// of "one" or "two" that outlived its message, as an extra log entry.
TEST_F(MessageQueueTest, DismissShowsTheNextAtOnceAndClearForgetsAll) {
  queue_.show("one");
  queue_.show("two");
  queue_.show("three");
  queue_.dismissCurrent();
  EXPECT_EQ(queue_.current(), "two");
  timers_.advance(1000ms);
  queue_.clear();
  EXPECT_FALSE(queue_.current());
  EXPECT_EQ(queue_.waiting(), 0u);
  timers_.advance(10s);
  EXPECT_EQ(log_, (QStringList{"one", "two", "-"}));
}

// The callback gets true when its message comes on screen and false when the message is dropped
// while still waiting. Clearing while "two" is shown reports only "three-": "two" has already had
// its answer and gets no second one.
TEST_F(MessageQueueTest, AMessageTellsWhenItComesOnScreenOrIsForgottenUnseen) {
  QStringList seen;
  // The name is captured by value because the queue calls back after note() has returned; the list
  // is captured by reference so that the callbacks share one record in order.
  const auto note = [&seen](const QString& name) {
    return [&seen, name](bool shown) { seen.append(name + (shown ? "+" : "-")); };
  };
  queue_.show("one", MessageQueue::kShort, note("one"));
  queue_.show("two", MessageQueue::kShort, note("two"));
  queue_.show("three", MessageQueue::kShort, note("three"));
  EXPECT_EQ(seen, QStringList{"one+"});
  timers_.advance(MessageQueue::kShort);
  EXPECT_EQ(seen, (QStringList{"one+", "two+"}));
  queue_.clear();
  EXPECT_EQ(seen, (QStringList{"one+", "two+", "three-"}));
}

// The markup in the text has to appear literally, tags included, which is why the label's format
// is checked as well as the string: under Qt's automatic format detection the same string would be
// drawn in italics. In the 600 px high window the bubble's top must lie below 400.
TEST(MessageBarTest, ShowsPlainTextAtTheBottomAndLeavesAfterItsTime) {
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride override(timers);
  QWidget window;
  window.resize(800, 600);
  varnel::design::MessageBar bar(&window);
  window.show();
  bar.queue().show("<i>Bookmarked</i>");
  QApplication::processEvents();
  EXPECT_EQ(bar.shownText(), "<i>Bookmarked</i>");
  EXPECT_EQ(bar.findChild<QLabel*>()->textFormat(), Qt::PlainText);
  EXPECT_GT(bar.findChild<QLabel*>()->parentWidget()->geometry().top(), 400);
  timers.advance(MessageQueue::kShort);
  EXPECT_EQ(bar.shownText(), "");
  EXPECT_FALSE(bar.isVisible());
}

// Contrast of two colours as the web's accessibility guidelines measure it, from 1 (none) to 21.
double contrast(const QColor& a, const QColor& b) {
  // Each channel is first turned from its stored sRGB value into linear light, then weighted by
  // how bright the eye finds it. White gives 1 and black 0, so their contrast is (1 + 0.05) / (0 +
  // 0.05) = 21. Taking the larger over the smaller makes the order of the two colours irrelevant.
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours a notice shows, read from its pixels: its bubble's, taken beside the text, and each text's,
// the colour in the text's box that stands out most from the bubble.
struct NoticeLook {
  QColor bubble;
  QList<QColor> texts;
};

// The list must not be empty, and its first widget must sit directly in the bubble, because that
// widget's parent is taken as the bubble. All positions are mapped into the notice's coordinates,
// which then serve as pixel positions in the grabbed image; this holds at a device pixel ratio of
// 1.
NoticeLook lookOf(QWidget* notice, const QList<QWidget*>& texts) {
  const QImage image = notice->grab().toImage();
  const QRect bubble(texts.first()->parentWidget()->mapTo(notice, QPoint()),
                     texts.first()->parentWidget()->size());
  NoticeLook look;
  // Six pixels in from the left edge at half height lies in the padding beside the text, away from
  // rounded corners at the top and bottom.
  look.bubble = image.pixelColor(bubble.left() + 6, bubble.center().y());
  for (QWidget* text : texts) {
    const QRect box(text->mapTo(notice, QPoint()), text->size());
    // The search starts from the bubble's own colour, which has contrast 1 with itself, so a text
    // that draws nothing visible comes back as the bubble colour and fails a contrast check.
    // Smoothed glyph edges are blends with the bubble and stand out less than the solid strokes,
    // so the strokes win.
    QColor ink = look.bubble;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (contrast(pixel, look.bubble) > contrast(ink, look.bubble)) ink = pixel;
      }
    }
    look.texts.append(ink);
  }
  return look;
}

// One kind of notice over a window: shows it, and names the widgets that draw its texts.
struct NoticeKind {
  const char* name;
  std::function<QWidget*(QWidget* window)> show;
  // The label inside the bubble has to come first in this list, since lookOf() finds the bubble
  // through it.
  std::function<QList<QWidget*>(QWidget* notice)> texts;
};

// A notice on screen while the user switches the theme reads as one shown in the new theme: its text and
// buttons turn with its bubble instead of keeping the colours of the theme it was shown in.
TEST(NoticeThemeTest, ANoticeOnScreenFollowsAThemeSwitch) {
  // Each row makes its notice as a child of the window it is given, so the window deletes it, and
  // hands it back as a plain QWidget. The show and texts functions of one row belong together:
  // texts may rely on the type that show created.
  const NoticeKind kinds[] = {
      {"the transient message",
       [](QWidget* window) -> QWidget* {
         auto* bar = new varnel::design::MessageBar(window);
         bar->queue().show(QStringLiteral("Answer copied to clipboard"), MessageQueue::kLong);
         // The colours are read from pixels, so the fade has to be complete: a half-faded bubble
         // blends with the window behind it and would compare as a different colour. The check is
         // an EXPECT because GoogleTest's fatal assertions cannot be used in a function that
         // returns a value.
         auto* fade = bar->findChild<QGraphicsOpacityEffect*>();
         EXPECT_TRUE(QTest::qWaitFor([fade] { return fade->opacity() == 1.0; }, test::kEventWaitMs));
         return bar;
       },
       [](QWidget* notice) { return QList<QWidget*>{notice->findChild<QLabel*>()}; }},
      {"the lasting message",
       [](QWidget* window) -> QWidget* {
         auto* message = new varnel::design::PersistentMessage(window);
         message->present(QStringLiteral("Stretch: Your saved reminder is due."), QStringLiteral("View"),
                          [] {});
         return message;
       },
       [](QWidget* notice) {
         // The cast holds because this function is only called with the notice made by the show
         // function of the same row.
         auto* message = static_cast<varnel::design::PersistentMessage*>(notice);
         return QList<QWidget*>{message->findChild<QLabel*>(), message->actionButton(),
                                message->closeButton()};
       }},
  };
  const auto light = varnel::design::varnelLightTheme();
  const auto dark = varnel::design::varnelDarkTheme();
  for (const NoticeKind& kind : kinds) {
    for (const auto& [from, to, said] :
         {std::tuple{light, dark, "light to dark"}, std::tuple{dark, light, "dark to light"}}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + said);
      // This window gets its notice under the old theme and is switched afterwards. A second
      // window, which has the new theme from the start, supplies the expected colours, so the test
      // needs no colour values of its own and keeps working when a theme's colours change.
      QWidget switched;
      switched.resize(800, 600);
      varnel::design::applyTheme(&switched, from);
      switched.show();
      QWidget* notice = kind.show(&switched);
      varnel::design::applyTheme(&switched, to);
      QApplication::processEvents();
      const NoticeLook after = lookOf(notice, kind.texts(notice));

      QWidget fresh;
      fresh.resize(800, 600);
      varnel::design::applyTheme(&fresh, to);
      fresh.show();
      QWidget* shownLater = kind.show(&fresh);
      QApplication::processEvents();
      const NoticeLook expected = lookOf(shownLater, kind.texts(shownLater));

      EXPECT_EQ(after.bubble.name(), expected.bubble.name());
      // A fatal check, since the loop below indexes both lists with the length of the first.
      ASSERT_EQ(after.texts.size(), expected.texts.size());
      for (qsizetype i = 0; i < after.texts.size(); ++i) {
        EXPECT_EQ(after.texts[i].name(), expected.texts[i].name()) << "text " << i;
      }
      // Matching colours alone would also pass if both windows were equally unreadable, so the
      // message text is held to 4.5 to 1 as well.
      EXPECT_GE(contrast(after.texts.first(), after.bubble), 4.5)
          << after.texts.first().name().toStdString() << " on " << after.bubble.name().toStdString();
    }
  }
}

// A lasting notice's action reads as body text must, at 4.5 to 1 on its bubble, in either theme and with
// every accent the user can pick: the accent itself on the near black or near white bubble reads at 3 to 1.
TEST(PersistentMessageTest, ItsActionReadsOnItsBubbleInEitherThemeAndWithEveryAccent) {
  for (const quint32 accent : varnel::app::AppearanceSettings::kAccents) {
    for (const auto& [theme, said] : {std::pair{varnel::design::varnelLightTheme(accent), "light"},
                                      std::pair{varnel::design::varnelDarkTheme(accent), "dark"}}) {
      SCOPED_TRACE(QColor::fromRgba(accent).name().toStdString() + ", " + said);
      QWidget window;
      window.resize(800, 600);
      varnel::design::applyTheme(&window, theme);
      window.show();
      auto* message = new varnel::design::PersistentMessage(&window);
      message->present(QStringLiteral("Downloaded: report.pdf"), QStringLiteral("Downloads"), [] {});
      QApplication::processEvents();
      // The label is passed only to locate the bubble; the colour under test is the action's, at
      // index 1.
      const NoticeLook look = lookOf(message, {message->findChild<QLabel*>(), message->actionButton()});
      EXPECT_GE(contrast(look.texts[1], look.bubble), 4.5)
          << look.texts[1].name().toStdString() << " on " << look.bubble.name().toStdString();
    }
  }
}

// A long lasting message keeps all of its text in its bubble: in a narrow window, at the largest text size,
// and when the user picks that size while the message is on screen.
TEST(PersistentMessageTest, ItsBubbleGrowsWithItsTextInANarrowWindowAndAtLargerTextSizes) {
  const QString text = QStringLiteral(
      "Tabs, bookmarks, history and settings are not being saved: the folder "
      "/home/someone/.config/varnel cannot be written. Give your user write access to it, and they are saved "
      "with the next change.");
  // The rows pair narrow and wide windows with both text sizes. The last field picks which of two
  // paths is tested: the scale already in effect when the message is laid out, or a message
  // already on screen that has to lay itself out again.
  const struct {
    int width;
    double scale;
    bool scaledWhileShown;
  } rows[] = {
      {360, 1.0, false}, {360, 1.3, false}, {360, 1.3, true}, {800, 1.3, true}, {1280, 1.3, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << " px, text at " << row.scale
                                    << (row.scaledWhileShown ? ", chosen while shown" : ""));
    QWidget window;
    window.resize(row.width, 600);
    varnel::design::applyTheme(&window, varnel::design::varnelLightTheme());
    window.show();
    if (!row.scaledWhileShown) varnel::design::TextScale::apply(&window, row.scale);
    auto* message = new varnel::design::PersistentMessage(&window, 144);
    message->present(text, QStringLiteral("Retry"), [] {});
    if (row.scaledWhileShown) varnel::design::TextScale::apply(&window, row.scale);
    QApplication::processEvents();

    const auto* label = message->findChild<QLabel*>(QStringLiteral("persistent-message-text"));
    ASSERT_NE(label, nullptr);
    // Pixel sizes are whole numbers, hence the tolerance of 1: 14 at 1.3 is 18.2, which no font
    // can hold exactly.
    EXPECT_NEAR(label->font().pixelSize(), 14 * row.scale, 1);
    const QWidget* bubble = label->parentWidget();
    // heightForWidth() tells how tall the wrapped text is at the width the label really got, so a
    // shorter label would lose its last lines. The checks after it go outwards, from label and
    // button in the bubble to the bubble in the message, since a label tall enough could still
    // stick out of its parent.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the text is cut";
    EXPECT_TRUE(bubble->rect().contains(label->geometry()));
    EXPECT_TRUE(bubble->rect().contains(message->actionButton()->geometry()));
    EXPECT_TRUE(message->rect().contains(bubble->geometry()));
    // A mask limits where a widget is drawn and takes the mouse, so it has to follow the bubble as
    // it grows: a stale mask would cut the new lines off.
    EXPECT_EQ(message->mask().boundingRect(), bubble->geometry());
  }
}

// A notice naming a long file breaks the name where it must, so its end stays in the bubble, while the
// app still reads the notice's text as it was given.
TEST(NoticeTextTest, ALongFileNameBreaksInsideTheBubble) {
  const QString text = QStringLiteral("Screenshot saved: screenshot_127.0.0.1_1797469880851.png");
  for (const int width : {360, 800}) {
    SCOPED_TRACE(testing::Message() << width << " px");
    QWidget window;
    window.resize(width, 600);
    varnel::design::applyTheme(&window, varnel::design::varnelLightTheme());
    window.show();
    varnel::design::TextScale::apply(&window, 1.3);
    auto* lasting = new varnel::design::PersistentMessage(&window);
    lasting->present(text, QStringLiteral("Share"), [] {});
    auto* passing = new varnel::design::MessageBar(&window);
    passing->queue().show(text, MessageQueue::kLong);
    QApplication::processEvents();
    // Both notices are on the same window with the same text, so each has to cope with the long
    // name by itself.
    for (QWidget* notice : std::initializer_list<QWidget*>{lasting, passing}) {
      const auto* label = notice->findChild<QLabel*>();
      // For wrapped text the minimum width is governed by the longest piece that cannot be broken.
      // Once that fits the label's width, no line can run past its edge.
      EXPECT_LE(label->minimumSizeHint().width(), label->width())
          << notice->objectName().toStdString() << ": a word runs out of the bubble";
    }
    EXPECT_EQ(lasting->shownText(), text);
    EXPECT_EQ(passing->shownText(), text);
  }
}

// The break mark is U+200B, a space of no width that lets a line break without showing; the table
// writes it as "|". Short words stay untouched: "report.pdf" has 10 characters and gets no mark.
// In a long word a mark follows punctuation, and also a run of eight characters that has met none:
// the 20 characters of "1797469880851_report" become "17974698", "80851_" and "report".
TEST(NoticeTextTest, OnlyALongWordMayBreakAfterItsPunctuation) {
  const QChar mark(0x200B);
  const struct {
    const char* given;
    const char* breakable;
  } rows[] = {
      {"42.9 ms", "42.9 ms"},
      {"See e.g. the report.pdf file.", "See e.g. the report.pdf file."},
      {"screenshot_127.0.0.1_179746.png", "screensh|ot_|127.|0.|0.|1_|179746.|png"},
      {"1797469880851_report", "17974698|80851_|report"},
      {"in /home/someone/.config/varnel now", "in /|home/|someone/|.|config/|varnel now"},
      {"https://example.test/a?b=c", "https:|/|/|example.|test/|a?|b=|c"},
  };
  for (const auto& row : rows) {
    // The "|" stand for marks in the expected column only, so a given text in this table must not
    // contain one that is meant literally.
    const QString expected = QString::fromUtf8(row.breakable).replace(QLatin1Char('|'), mark);
    EXPECT_EQ(varnel::design::breakableText(QString::fromUtf8(row.given)), expected) << row.given;
  }
}

// Supplies an active 800 by 600 window with a focused line edit, so the tests can check both where
// a sheet lies and where the keyboard focus goes once it closes.
class SheetTest : public ::testing::Test {
 protected:
  SheetTest() {
    window_.resize(800, 600);
    behind_ = new QLineEdit(&window_);
    behind_->setGeometry(10, 10, 200, 30);
    window_.show();
    window_.activateWindow();
    // Focus only counts in an active window: without this wait hasFocus() could be false for the
    // field however the sheet behaves. A constructor cannot hold a fatal assertion, so a failure
    // is recorded and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_, test::kEventWaitMs));
    behind_->setFocus();
  }
  // Waits until the sheet's slide came to rest: all the way in while it is open, gone once it closed.
  static void settle(const varnel::design::SheetOverlay& sheet) {
    // The state is asked anew at each poll, so the same call serves after open() and after
    // dismiss(). Being closed is not enough, because a sheet can still be sliding out then; it
    // must also have become invisible.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isOpen() ? sheet.presence() == 1.0 : !sheet.isVisible(); },
                                test::kEventWaitMs));
  }
  QWidget window_;
  QLineEdit* behind_ = nullptr;
};

// The window is 600 px high, so a fraction of 0.5 gives a 300 px panel starting at y = 300, and
// its 640 px width is centred with (800 - 640) / 2 = 80 px on each side. The click at (400, 100)
// lands above the panel, on the scrim. The counter makes sure that closing is signalled once and
// not again when the slide ends.
TEST_F(SheetTest, BottomSheetTakesItsFractionAndClosesOnAClickOutside) {
  auto* content = new QPushButton("Inside");
  varnel::design::BottomSheet sheet(&window_, content, 0.5);
  int closed = 0;
  QObject::connect(&sheet, &varnel::design::SheetOverlay::closed, [&] { ++closed; });
  sheet.open();
  settle(sheet);
  EXPECT_DOUBLE_EQ(sheet.presence(), 1.0);
  EXPECT_EQ(sheet.panel()->geometry(), QRect(80, 300, 640, 300));
  QTest::mouseClick(content, Qt::LeftButton);
  EXPECT_TRUE(sheet.isOpen());
  QTest::mouseClick(&sheet, Qt::LeftButton, {}, QPoint(400, 100));
  settle(sheet);
  EXPECT_FALSE(sheet.isOpen());
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(behind_->hasFocus());
}

TEST_F(SheetTest, BottomSheetRoundsItsTopCornersOverTheScrim) {
  varnel::design::BottomSheet sheet(&window_, new QLabel("x"), 0.5);
  sheet.open();
  settle(sheet);
  // Grabbing the whole sheet, not just its panel, puts the scrim behind the rounded corners into
  // the image. A QRect's bottom row still belongs to it, so the probe at (4, -1) from the bottom
  // left corner lies inside the panel, where a rounded corner would show the scrim.
  const QImage look = sheet.grab().toImage();
  const QRect panel = sheet.panel()->geometry();
  const QColor surface = sheet.palette().color(QPalette::Window);
  EXPECT_NE(look.pixelColor(panel.topLeft() + QPoint(1, 1)), surface) << "the corner shows the scrim";
  EXPECT_EQ(look.pixelColor(panel.topLeft() + QPoint(panel.width() / 4, 30)), surface);
  EXPECT_EQ(look.pixelColor(panel.bottomLeft() + QPoint(4, -1)), surface) << "the bottom stays square";
}

// A sheet fitted to its content is as tall as its rows while they fit, follows them as they change, and in
// a window too short for them stays inside the window and scrolls its rows, the last one too, into view.
TEST_F(SheetTest, AFittedBottomSheetHugsItsContentAndScrollsWhatTheWindowCannotHold) {
  // No fraction is passed to this sheet; fitContent() makes the height follow the rows. With rows
  // of 40 px, no spacing and margins of 8 px above and below, six rows need 6 * 40 + 16 = 256 px,
  // to which the drag handle's height is added.
  auto* content = new QWidget;
  auto* rows = new QVBoxLayout(content);
  rows->setContentsMargins(0, 8, 0, 8);
  rows->setSpacing(0);
  const auto addRow = [&] {
    auto* row = new QPushButton(QStringLiteral("Row"), content);
    row->setFixedHeight(40);
    rows->addWidget(row);
    return row;
  };
  for (int i = 0; i < 6; ++i) addRow();
  varnel::design::BottomSheet sheet(&window_, content);
  sheet.fitContent();
  sheet.open();
  settle(sheet);
  const auto panel = [&] { return sheet.panel()->geometry(); };
  const int handle = sheet.findChild<QWidget*>("sheet-drag-handle")->height();
  EXPECT_EQ(panel().height(), handle + 6 * 40 + 16);
  EXPECT_EQ(panel().bottom(), sheet.rect().bottom());

  QPushButton* last = addRow();
  // A child created while its parent is already on screen starts hidden, and a layout gives a
  // hidden widget no room, so the panel would not grow for this row until it is shown.
  last->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel().height() == handle + 7 * 40 + 16; }, test::kEventWaitMs));

  // Seven rows need at least 296 px, more than this window has, so the panel stops at 180 px and
  // the rest must be reached by scrolling. A scroll bar maximum above 0 shows that there is
  // something to scroll.
  window_.resize(800, 200);
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel().height() == 180; }, test::kEventWaitMs));
  EXPECT_TRUE(sheet.rect().contains(panel()));
  auto* scroll = sheet.findChild<QScrollArea*>("sheet-scroll");
  ASSERT_NE(scroll, nullptr);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  scroll->ensureWidgetVisible(last, 0, 0);
  // The row sits inside the scroll area, several parents below the panel, so its position is
  // mapped to the panel before the two are compared.
  EXPECT_TRUE(sheet.panel()->rect().contains(QRect(last->mapTo(sheet.panel(), QPoint()), last->size())));
}

TEST_F(SheetTest, DraggingTheHandleDownDismisses) {
  varnel::design::BottomSheet sheet(&window_, new QLabel("x"), 0.6);
  sheet.open();
  settle(sheet);
  auto* handle = sheet.findChild<QWidget*>("sheet-drag-handle");
  ASSERT_NE(handle, nullptr);
  // The press is at y = 5 and the release at y = 200, so the handle is pulled down 195 px on a
  // panel 0.6 * 600 = 360 px high.
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 5));
  // The move is built by hand so that it looks like part of a drag: no button caused it, yet the
  // left one is reported as held. It carries the matching global position too, so it reads the
  // same in either coordinate system.
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 200), handle->mapToGlobal(QPointF(10, 200)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(10, 200));
  settle(sheet);
  EXPECT_FALSE(sheet.isOpen());
}

// The panel keeps 8 px from the window's edges: 472 + 320 = 792 leaves 8 at the right, and 600 - 2
// * 8 = 584 is its height. When the window narrows, 48 px of its width stay free, so 300 gives
// 252, while 368 - 48 = 320 is the narrowest window in which the full width fits.
TEST_F(SheetTest, SideSheetSlidesFromTheRightAndEscapeCloses) {
  varnel::design::SideSheet sheet(&window_, new QLabel("menu"), 320);
  sheet.open();
  settle(sheet);
  EXPECT_EQ(sheet.panel()->geometry(), QRect(472, 8, 320, 584));
  window_.resize(300, 600);
  QApplication::processEvents();
  EXPECT_EQ(sheet.panel()->width(), 252);
  window_.resize(368, 600);
  QApplication::processEvents();
  EXPECT_EQ(sheet.panel()->width(), 320);
  EXPECT_NEAR(sheet.scrimOpacity(), 0.4, 1e-9);
  QTest::keyClick(&sheet, Qt::Key_Escape);
  settle(sheet);
  EXPECT_FALSE(sheet.isOpen());
}

// The keys go back to what had them before the sheet opened; where that is gone or hidden, the sheet still
// lets go of them, so that no key reaches an entry of a sheet no longer shown.
TEST_F(SheetTest, AClosedSheetGivesTheKeysBackOrLetsGoOfThem) {
  // Three starting points: a field that can take the keys back, nothing focused before the sheet
  // opened, and a field that was focused but got hidden while the sheet was open.
  enum class Before { field, nothing, hiddenField };
  for (const Before before : {Before::field, Before::nothing, Before::hiddenField}) {
    behind_->show();
    behind_->setFocus();
    if (before == Before::nothing) behind_->clearFocus();
    auto* entry = new QPushButton("Entry");
    varnel::design::SideSheet sheet(&window_, entry, 320);
    sheet.open();
    settle(sheet);
    // Hidden only after the sheet opened, so the widget that had the keys before is still there
    // but can no longer take them.
    if (before == Before::hiddenField) behind_->hide();
    QTest::mouseClick(entry, Qt::LeftButton);
    // Puts the keys in the sheet even on platforms where clicking a push button does not focus it;
    // otherwise the sheet would have nothing to give back.
    entry->setFocus(Qt::MouseFocusReason);
    sheet.dismiss();
    settle(sheet);
    QWidget* focused = QApplication::focusWidget();
    // With no focused widget at all, isAncestorOf() gets null and answers false, so this check
    // passes for the two cases that expect nobody to have the keys. The next one tells the cases
    // apart.
    EXPECT_TRUE(focused != &sheet && !sheet.isAncestorOf(focused)) << static_cast<int>(before);
    EXPECT_EQ(focused, before == Before::field ? behind_ : nullptr) << static_cast<int>(before);
  }
}

// A sheet may open while a window that is closing, such as a file picker, still has the keys: they go back
// to what had them in the sheet's own window, never to the window that went.
TEST_F(SheetTest, ASheetOpenedWhileAnotherWindowHasTheKeysGivesThemBackInItsOwnWindow) {
  // Without a parent this line edit is a window of its own, so the application's focused widget is
  // outside the sheet's window at the moment the sheet opens.
  auto* picker = new QLineEdit;
  picker->show();
  picker->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(picker, test::kEventWaitMs));
  picker->setFocus();
  auto* entry = new QPushButton("Entry");
  varnel::design::BottomSheet sheet(&window_, entry, 0.5);
  sheet.open();
  // Gone before the sheet closes, so a sheet that had noted the application's focused widget would
  // have nowhere valid to return the keys. The line edit in window_ is the answer the test
  // expects.
  delete picker;
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_, test::kEventWaitMs));
  settle(sheet);
  QTest::mouseClick(entry, Qt::LeftButton);
  entry->setFocus(Qt::MouseFocusReason);
  sheet.dismiss();
  settle(sheet);
  EXPECT_EQ(QApplication::focusWidget(), behind_);
}

// The field ends at y = 10 + 30 = 40, and the gap of 6 puts the popup at y = 46 with the field's
// left edge. After the field moves to (40, 60) the popup must follow to 60 + 30 + 6 = 96 without
// being opened again. A click on its row leaves the focus in the field, so the user can go on
// typing.
TEST_F(SheetTest, PopupHangsUnderTheFieldAndNeverTakesItsFocus) {
  auto* list = new QPushButton("row");
  varnel::design::AnchoredPopup popup(behind_, list, 6);
  popup.setExtent(200, 380);
  popup.popup();
  QApplication::processEvents();
  EXPECT_EQ(popup.geometry().topLeft(), QPoint(10, 46));
  QTest::mouseClick(list, Qt::LeftButton);
  EXPECT_TRUE(behind_->hasFocus());
  behind_->move(40, 60);
  QApplication::processEvents();
  EXPECT_EQ(popup.geometry().topLeft(), QPoint(40, 96));
}

// Each factor applies to the original size, not to the size last shown: 20 px at 1.3 is 26, and
// 0.85 then gives 17, where scaling the 26 again would give about 22. Sizes are rounded to whole
// pixels, so 10 at 0.85 is 8.5 and becomes 9. An exempt label keeps the size it asks for.
TEST(TextScaleTest, ScalesEveryFontWithoutCompounding) {
  QWidget root;
  auto* label = new QLabel("x", &root);
  QFont font = label->font();
  font.setPixelSize(20);
  label->setFont(font);
  varnel::design::TextScale::apply(&root, 1.3);
  EXPECT_EQ(label->font().pixelSize(), 26);
  varnel::design::TextScale::apply(&root, 0.85);
  EXPECT_EQ(label->font().pixelSize(), 17);
  EXPECT_EQ(varnel::design::TextScale::font(label, 10).pixelSize(), 9);
  auto* counter = new QLabel("9", &root);
  varnel::design::TextScale::exempt(counter);
  EXPECT_EQ(varnel::design::TextScale::font(counter, 12).pixelSize(), 12);

  // A label built later at the factor then in effect, and one that keeps the root's font.
  auto* late = new QLabel("y", &root);
  // This font is created at 17 px, since 0.85 is in effect, and still has to return to 20 at
  // factor 1: scaling must know the size that was asked for, not just the one it finds.
  late->setFont(varnel::design::TextScale::font(&root, 20));
  auto* inherited = new QLabel("z", &root);
  const QFont rootFont = root.font();
  varnel::design::TextScale::apply(&root, 1.0);
  EXPECT_EQ(late->font().pixelSize(), 20);
  EXPECT_EQ(label->font().pixelSize(), 20);
  EXPECT_EQ(inherited->font(), rootFont) << "the theme sizes the root's font";
}

// A style sheet holds the font a widget inherited when it was applied, and a widget built before it is
// placed under the root takes the factor it will be shown at.
TEST(TextScaleTest, ReachesFontsAStyleSheetHoldsAndWidgetsNotYetPlaced) {
  QWidget root;
  QFont rootFont = root.font();
  rootFont.setPixelSize(14);
  root.setFont(rootFont);
  auto* card = new QWidget(&root);
  // Any style sheet will do here; its colour does not matter. What counts is that the label below
  // it no longer simply takes over a font change made at the root, and must still come out at 14 *
  // 1.3 = 18.2, rounded to 18.
  card->setStyleSheet(QStringLiteral("color: #333333;"));
  auto* held = new QLabel("held", card);
  root.show();
  varnel::design::TextScale::apply(&root, 1.3);
  EXPECT_EQ(held->font().pixelSize(), 18) << "14 px at 1.3";

  // This label has no parent and so hangs under no scaled root, yet it gets the 1.3 applied to the
  // other tree: 10 * 1.3 = 13.
  QLabel unplaced("later");
  unplaced.setFont(varnel::design::TextScale::font(&unplaced, 10));
  EXPECT_EQ(unplaced.font().pixelSize(), 13);
}

// An elided label tells its whole text in its tooltip while, and only while, its box cuts it; a tooltip
// its owner gave it stays as it was.
TEST(ElidedLabelTest, ItsTooltipTellsTheWholeTextWhileItsBoxCutsIt) {
  const QString text = QStringLiteral("Quarterly report for the northern region.pdf");
  // In the last column "whole" stands for the full text and an empty string for no tooltip. The
  // final row has a box that cuts the text and a tooltip set by the owner, which must win.
  const struct {
    int width;
    int lines;
    double scale;
    const char* ownTip;
    const char* tip;
  } rows[] = {
      {600, 1, 1.0, "", ""},
      {600, 1, 1.3, "", ""},
      {120, 1, 1.0, "", "whole"},
      {100, 2, 1.0, "", "whole"},
      {600, 2, 1.0, "", ""},
      {340, 1, 1.3, "", "whole"},
      {120, 1, 1.0, "Report", "Report"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << " px, " << row.lines << " lines, text at " << row.scale
                                    << (*row.ownTip ? ", with a tooltip of its own" : ""));
    QWidget window;
    window.resize(800, 200);
    auto* label = new varnel::design::ElidedLabel(text, row.lines, &window);
    label->setToolTip(QString::fromUtf8(row.ownTip));
    label->setFixedWidth(row.width);
    window.show();
    varnel::design::TextScale::apply(&window, row.scale);
    // Asked for after the scale is applied, so at 1.3 the label gets 14 * 1.3, rounded to 18 px,
    // and the text needs more room in the same box.
    label->setFont(varnel::design::TextScale::font(label, 14));
    QApplication::processEvents();
    const QString expected = QString::fromUtf8(row.tip) == u"whole" ? text : QString::fromUtf8(row.tip);
    EXPECT_EQ(label->toolTip(), expected) << label->shownLines().join(u'|').toStdString();
  }
  // A name with no space to break at breaks where it must, each line in the box, the last elided.
  const QString name = QStringLiteral("screenshot_127.0.0.1_1797469482230_of_the_checkout_page.png");
  QFont font;
  font.setPixelSize(14);
  const QStringList lines = varnel::design::ElidedLabel::lines(name, font, 160, 2);
  // Fatal, because both lines are indexed below. That the name starts with the first line also
  // shows that breaking it adds no hyphen or mark to the text.
  ASSERT_EQ(lines.size(), 2);
  for (const QString& line : lines) {
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), 160) << line.toStdString();
  }
  EXPECT_TRUE(name.startsWith(lines[0])) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();

  // Widened, the label shows its text whole and needs the tooltip no more.
  QWidget window;
  auto* label = new varnel::design::ElidedLabel(text, 1, &window);
  label->resize(120, 20);
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(label->toolTip(), text);
  // The tooltip is read straight after the resize, with no event loop run between: a visible
  // widget gets its resize event at once, and the label must update its tooltip as part of that.
  label->resize(700, 20);
  EXPECT_EQ(label->toolTip(), QString());
}

// A combo box in a panel of fixed width makes do with the room it gets: the chosen item shows elided with
// its whole wording in the tooltip, and the list it opens shows every item whole.
TEST(ElidingComboBoxTest, AChosenItemTooLongForItsPanelShowsElidedWithItsWholeWordingInItsTooltip) {
  const QString longItem =
      QStringLiteral("The pickup point at the central station, by the side entrance of platform 4");
  // The panel's fixed width and the larger text together leave the long item too little room,
  // while "Home" still fits. This lets one box show both cases just by changing the chosen item.
  QWidget panel;
  panel.setFixedWidth(260);
  auto* column = new QVBoxLayout(&panel);
  auto* box = new varnel::design::ElidingComboBox(&panel);
  box->addItems({QStringLiteral("Home"), longItem});
  column->addWidget(box);
  panel.show();
  varnel::design::TextScale::apply(&panel, 1.3);
  QApplication::processEvents();

  EXPECT_LE(box->minimumSizeHint().width(), 260) << "the box would push its panel wider";
  EXPECT_LE(panel.childrenRect().right(), panel.width());
  EXPECT_EQ(box->shownText(), QStringLiteral("Home"));
  EXPECT_EQ(box->toolTip(), QString()) << "a whole item needs no tooltip";

  box->setCurrentIndex(1);
  EXPECT_TRUE(box->shownText().endsWith(QChar(0x2026))) << box->shownText().toStdString();
  EXPECT_LE(box->fontMetrics().horizontalAdvance(box->shownText()), box->width());
  EXPECT_EQ(box->toolTip(), longItem);

  box->showPopup();
  EXPECT_TRUE(QTest::qWaitFor([box] { return box->view()->isVisible(); }, test::kEventWaitMs));
  const QRect itemBox = box->view()->visualRect(box->model()->index(1, 0));
  // sizeHintForColumn() is the width the items ask for, so a viewport at least that wide shows
  // them uncut even though the closed box is narrower.
  EXPECT_GE(box->view()->viewport()->width(), box->view()->sizeHintForColumn(0))
      << "the list cuts the item: " << itemBox.width() << " px of "
      << box->fontMetrics().horizontalAdvance(longItem);
  box->hidePopup();

  // Room enough, and the box shows the whole item again.
  panel.setFixedWidth(1200);
  QApplication::processEvents();
  EXPECT_EQ(box->shownText(), longItem);
  EXPECT_EQ(box->toolTip(), QString());
}

// Values outside the range go to the nearer end, and one inside passes through unchanged.
TEST(MotionTest, DurationsStayBetween160And220) {
  EXPECT_EQ(varnel::design::motion::clampDuration(100), 160);
  EXPECT_EQ(varnel::design::motion::clampDuration(500), 220);
  EXPECT_EQ(varnel::design::motion::clampDuration(180), 180);
}

TEST(ProgressRingTest, TurnsOnlyWhileShownWithoutAValue) {
  varnel::design::ProgressRing ring(34, 1.5);
  EXPECT_FALSE(ring.isTurning());
  ring.show();
  EXPECT_TRUE(ring.isTurning());
  ring.setValue(0.5);
  EXPECT_FALSE(ring.isTurning());
  // Taking the value away makes the ring one that turns again, so the last check shows that hiding
  // stops it, not the value set before.
  ring.setValue(std::nullopt);
  ring.hide();
  EXPECT_FALSE(ring.isTurning());
}

// Paints of one widget.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(ProgressRingTest, ATurningRingRepaintsOnTheCoarseIndicatorCadence) {
  varnel::design::ProgressRing ring(34, 1.5);
  PaintCounter counter;
  ring.installEventFilter(&counter);
  ring.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ring, test::kEventWaitMs));
  // Drops the paints that came with showing the window, so that only the animation's own are
  // measured. At most 21 in 1000 ms allows about one every 50 ms, well below the rate of an
  // animation that repaints at each display frame.
  counter.paints = 0;
  QTest::qWait(1000);
  // A busy machine can only paint less often in the second, never more.
  EXPECT_LE(counter.paints, 21) << "not a repaint at every animation tick";
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, test::kEventWaitMs))
      << "the ring still turns";
}

// A widget that counts the style's animation ticks that reach it.
struct StyleTickCounter : QWidget {
  int ticks = 0;
  bool event(QEvent* event) override {
    if (event->type() == QEvent::StyleAnimationUpdate) ++ticks;
    return QWidget::event(event);
  }
};

// The frame number comes from a function, so the test moves to the next frame by assigning to a
// variable. In frame 7 the first of three ticks reaches the widget and two are held back; frame 8
// lets one more through, which makes two. All five must come back accepted, the held ones too.
TEST(IndicatorPaceTest, LetsOneStyleTickThroughPerFrameAndKeepsTheAnimationAlive) {
  StyleTickCounter widget;
  long long frame = 7;
  new varnel::design::IndicatorPace(&widget, [&frame] { return frame; });
  const auto tick = [&widget] {
    QEvent event(QEvent::StyleAnimationUpdate);
    // A new QEvent starts out accepted, so it is cleared first; otherwise the result would be true
    // even if nobody had accepted the tick.
    event.setAccepted(false);
    QCoreApplication::sendEvent(&widget, &event);
    // A tick left unaccepted stops the style's animation for good.
    return event.isAccepted();
  };
  // Needed before the first tick, as QWidget accepts a style animation update only while it is
  // visible.
  widget.show();
  for (int index = 0; index < 3; ++index) EXPECT_TRUE(tick());
  EXPECT_EQ(widget.ticks, 1);
  frame = 8;
  EXPECT_TRUE(tick());
  EXPECT_TRUE(tick());
  EXPECT_EQ(widget.ticks, 2);
}

TEST(IndicatorPaceTest, ABusyProgressBarRepaintsOnTheCoarseIndicatorCadence) {
  QProgressBar bar;
  // Equal minimum and maximum of 0 put a QProgressBar into its busy state, in which the style
  // animates it without a value.
  bar.setRange(0, 0);
  bar.resize(200, 3);
  new varnel::design::IndicatorPace(&bar);
  PaintCounter counter;
  bar.installEventFilter(&counter);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, test::kEventWaitMs));
  counter.paints = 0;
  QTest::qWait(1000);
  // A busy machine can only paint less often in the second, never more.
  EXPECT_LE(counter.paints, 21) << "not a repaint at every animation tick";
  // Counted from zero again, so only a paint after the measured second can end the wait: this
  // shows that holding ticks back did not stop the style's animation.
  counter.paints = 0;
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, test::kEventWaitMs))
      << "the bar still moves";
}

// The image is cleared first because a new QImage holds undefined pixels. On a transparent ground
// the alpha of each pixel tells how much of it the glyph covers.
QImage render(varnel::design::BrowserSymbol symbol, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  varnel::design::paintBrowserSymbol(painter, symbol, QRectF(0, 0, size, size), Qt::black);
  return image;
}

// Counts the pixels that are more than about half covered, so faint smoothed edges do not add to
// the ink.
int inked(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128;
  return count;
}

// A filled glyph is opaque at its centre, while the point probed in the send glyph must stay fully
// transparent. For the X, doubling the size doubles both the length and the width of its strokes,
// which makes about four times the ink; a stroke of fixed width would only make about twice as
// much. The limit of 3 separates the two and leaves room for rounding.
TEST(BrowserIconTest, StopIsTheOnlyFilledGlyphAndGlyphsScale) {
  const QImage stop = render(varnel::design::BrowserSymbol::stop, 48);
  EXPECT_EQ(qAlpha(stop.pixel(24, 24)), 255);
  const QImage send = render(varnel::design::BrowserSymbol::send, 48);
  EXPECT_EQ(qAlpha(send.pixel(16, 30)), 0);
  EXPECT_GT(inked(stop), inked(send));
  // Stroke grows with the size: a closed X doubled in size has about twice the ink per length.
  EXPECT_GT(inked(render(varnel::design::BrowserSymbol::close, 96)),
            3 * inked(render(varnel::design::BrowserSymbol::close, 48)));
}

// Three sources in order of precedence: the colour set on the icon itself, then the property found
// on its parent, then the palette's window text colour for an icon that has neither.
TEST(BrowserIconTest, ColourComesFromTheIconOrTheAmbientStyle) {
  QWidget parent;
  parent.setProperty(varnel::design::kIconColorProperty, QColor(Qt::red));
  varnel::design::BrowserIcon icon(varnel::design::BrowserSymbol::back, 18, std::nullopt, &parent);
  EXPECT_EQ(icon.resolvedColor(), QColor(Qt::red));
  icon.setColor(QColor(Qt::blue));
  EXPECT_EQ(icon.resolvedColor(), QColor(Qt::blue));
  varnel::design::BrowserIcon plain(varnel::design::BrowserSymbol::back, 18);
  EXPECT_EQ(plain.resolvedColor(), plain.palette().color(QPalette::WindowText));
}

// An empty callback is what makes the button inert: it is disabled and drawn at 0.25 opacity, but
// keeps its tooltip so the user can still learn what it is. With a callback the click arrives
// exactly once and the glyph is drawn at 0.65.
TEST(BrowserIconTest, AButtonWithoutActionIsFaintAndInert) {
  int pressed = 0;
  varnel::design::BrowserIconButton inert(varnel::design::BrowserSymbol::send, "Send", {}, true, 40);
  EXPECT_FALSE(inert.isEnabled());
  EXPECT_DOUBLE_EQ(inert.glyphOpacity(), 0.25);
  EXPECT_EQ(inert.toolTip(), "Send");
  varnel::design::BrowserIconButton live(
      varnel::design::BrowserSymbol::send, "Send", [&] { ++pressed; }, false, 36);
  live.show();
  QTest::mouseClick(&live, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  EXPECT_DOUBLE_EQ(live.glyphOpacity(), 0.65);
  EXPECT_EQ(live.size(), QSize(36, 36));
}

}  // namespace

// The object is never handed to the window or its buttons; it acts simply by existing, so it must
// stay alive for the whole test. The two click counters separate a key that pressed the wrong
// button from one that pressed none.
TEST(EnterPressesButtonsTest, EnterPressesTheFocusedButtonOnly) {
  varnel::design::EnterPressesButtons enter;
  QWidget window;
  auto* first = new QPushButton(QStringLiteral("First"), &window);
  auto* second = new QPushButton(QStringLiteral("Second"), &window);
  second->move(0, 40);
  int firstClicks = 0;
  int secondClicks = 0;
  QObject::connect(first, &QPushButton::clicked, [&] { ++firstClicks; });
  QObject::connect(second, &QPushButton::clicked, [&] { ++secondClicks; });
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::kEventWaitMs));
  first->setFocus();

  QTest::keyClick(first, Qt::Key_Return);
  // The keypad's Enter is a key of its own and arrives with the keypad modifier, so a plain check
  // for no modifiers would miss it, whereas Ctrl has to keep the button from being pressed.
  QTest::keyClick(first, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(firstClicks, 2);
  QTest::keyClick(first, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(firstClicks, 2) << "Ctrl+Enter is left to shortcuts";
  // Sent to a button without the focus, the key is not its own.
  QTest::keyClick(second, Qt::Key_Return);
  EXPECT_EQ(secondClicks, 0);
  // A disabled button takes no key.
  first->setEnabled(false);
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_EQ(firstClicks, 2);
}
