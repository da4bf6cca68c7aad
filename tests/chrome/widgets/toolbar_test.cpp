#include "varnel/browser/widgets/toolbar.h"
#include "event_wait.h"
#include "foundation/async/sleep.h"
#include "foundation/async/timer_source.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/omnibox_suggestion_list.h"
#include "varnel_design/kit/elided_label.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
using varnel::browser::OmniboxSuggestion;
using varnel::browser::OmniboxSuggestionKind;
using varnel::browser::OmniboxSuggestionList;
using varnel::browser::ToolbarCallbacks;
using varnel::browser::ToolbarInputs;
using varnel::browser::VarnelToolbar;

OmniboxSuggestion row(OmniboxSuggestionKind kind, const QString& title, const QString& value,
                      const QString& subtitle = {}, std::optional<QString> tabId = std::nullopt) {
  OmniboxSuggestion made;
  made.kind = kind;
  made.title = title;
  made.subtitle = subtitle;
  made.value = value;
  made.tabId = std::move(tabId);
  return made;
}

// Local rows are the words of `local`; remote rows answer after `remoteDelay`, on fake time.
class FakeSource : public varnel::browser::OmniboxSuggestionSource {
 public:
  OmniboxSuggestionList local;
  OmniboxSuggestionList remote;
  std::chrono::milliseconds remoteDelay{0};
  QStringList asked;

  OmniboxSuggestionList buildLocal(const QString& text) override {
    return text.isEmpty() ? OmniboxSuggestionList() : local;
  }
  QCoro::Task<OmniboxSuggestionList> liveCompletions(QString text) override {
    asked.append(text);
    const OmniboxSuggestionList answer = remote;
    if (remoteDelay.count() > 0) co_await foundation::async::sleep(remoteDelay);
    co_return answer;
  }
  OmniboxSuggestion askVarnelRow(const QString& text) override {
    const QString q = text.trimmed();
    return row(OmniboxSuggestionKind::askVarnel,
               q.isEmpty() ? QStringLiteral("Ask OLVEK about this") : QStringLiteral("Ask OLVEK: ") + q, q);
  }
};

OmniboxSuggestion searchRow(const QString& title) { return row(OmniboxSuggestionKind::search, title, title); }

// Paints of the address field.
struct FieldPaints : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

class ToolbarTest : public ::testing::Test {
 protected:
  ToolbarTest() : override_(timers_), source_(std::make_shared<FakeSource>()) {
    ToolbarCallbacks callbacks;
    callbacks.submit = [this](const QString& text) { submitted_.append(text); };
    callbacks.switchToTab = [this](const QString& id) { switched_.append(id); };
    callbacks.askAssistant = [this] { ++assistantOpened_; };
    callbacks.searchEngineId = [] { return QStringLiteral("duckduckgo"); };
    window_.resize(900, 600);
    toolbar_ = new VarnelToolbar(callbacks, source_, nullptr, &window_);
    other_ = new QLineEdit(&window_);
    other_->setObjectName("elsewhere");
    toolbar_->setGeometry(0, 0, 900, 64);
    other_->setGeometry(10, 300, 200, 30);
    window_.show();
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_, test::kEventWaitMs));
    other_->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    toolbar_->setInputs(inputs());
  }

  static ToolbarInputs inputs(const QString& address = QStringLiteral("https://www.example.com/page/"),
                              bool wide = true) {
    ToolbarInputs in;
    in.address = address;
    in.wide = wide;
    in.tabCount = 3;
    return in;
  }

  void focusField() {
    toolbar_->field()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
  }
  void type(const QString& text) {
    QTest::keyClicks(toolbar_->field(), text);
    QApplication::processEvents();
  }
  void key(Qt::Key key) {
    QTest::keyClick(toolbar_->field(), key);
    QApplication::processEvents();
  }
  void advance(std::chrono::milliseconds by) {
    timers_.advance(by);
    QApplication::processEvents();
  }

  foundation::async::FakeTimerSource timers_;
  foundation::async::TimerSourceOverride override_;
  std::shared_ptr<FakeSource> source_;
  QWidget window_;
  VarnelToolbar* toolbar_ = nullptr;
  QLineEdit* other_ = nullptr;
  QStringList submitted_;
  QStringList switched_;
  int assistantOpened_ = 0;
};

TEST_F(ToolbarTest, FocusSelectsTheWholeAddressAndLosingItRestoresTheDisplay) {
  EXPECT_EQ(toolbar_->field()->text(), "www.example.com/page");
  focusField();
  EXPECT_TRUE(toolbar_->editing());
  EXPECT_EQ(toolbar_->field()->text(), "https://www.example.com/page/");
  EXPECT_EQ(toolbar_->field()->selectedText(), "https://www.example.com/page/");
  EXPECT_TRUE(toolbar_->dropdownShown());

  type("cats");
  EXPECT_EQ(toolbar_->field()->text(), "cats");
  other_->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_FALSE(toolbar_->editing());
  EXPECT_FALSE(toolbar_->dropdownShown());
  EXPECT_EQ(toolbar_->field()->text(), "www.example.com/page");
}

// The list opens for a focus the user gave the field. The focus handed back as a window, sheet or page comes
// back selects the address to type over, and the list waits for a key.
TEST_F(ToolbarTest, TheListComesWithTheFocusTheUserGivesOrWithTheFirstKey) {
  source_->local = {searchRow("cats")};
  const std::vector<std::pair<Qt::FocusReason, bool>> cases = {
      {Qt::MouseFocusReason, true},         {Qt::ShortcutFocusReason, true}, {Qt::TabFocusReason, true},
      {Qt::ActiveWindowFocusReason, false}, {Qt::OtherFocusReason, false},
  };
  for (const auto& [reason, listed] : cases) {
    toolbar_->field()->setFocus(reason);
    QApplication::processEvents();
    EXPECT_TRUE(toolbar_->editing()) << reason;
    EXPECT_EQ(toolbar_->field()->selectedText(), "https://www.example.com/page/") << reason;
    EXPECT_EQ(toolbar_->dropdownShown(), listed) << reason;
    other_->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
  }

  for (const Qt::Key first : {Qt::Key_C, Qt::Key_Down}) {
    toolbar_->field()->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    key(first);
    EXPECT_TRUE(toolbar_->dropdownShown()) << first;
    other_->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
  }
}

TEST_F(ToolbarTest, TheFirstListOfAnEditShowsItsRowsInFull) {
  // No suggestion rows: only the ask row, laid out before the list was ever shown.
  focusField();
  QWidget* popup = toolbar_->dropdown()->parentWidget();
  QWidget* ask = toolbar_->dropdown()->rowWidget(0);
  ASSERT_NE(ask, nullptr);
  EXPECT_TRUE(ask->isVisible());
  EXPECT_GE(popup->height(), ask->sizeHint().height() + 16) << "not an empty strip";
  // Above everything else in the window, the page included.
  EXPECT_EQ(window_.children().last(), popup);
}

TEST_F(ToolbarTest, AnUnfocusedFieldShowsALongAddressFromItsStart) {
  const QString fake = QStringLiteral("https://evil.example/") + QString(250, u'/') +
                       QStringLiteral("https://secure.bank.example/login");
  toolbar_->setInputs(inputs(fake));
  QApplication::processEvents();
  auto* field = toolbar_->field();
  EXPECT_TRUE(field->text().startsWith(QStringLiteral("evil.example/"))) << field->text().toStdString();
  EXPECT_FALSE(field->text().contains(QStringLiteral("bank"))) << "the fake host is cut off";
  EXPECT_EQ(field->cursorPosition(), 0);
  // Editing shows the whole address again.
  focusField();
  EXPECT_EQ(field->text(), fake);
}

// Where the caret stands before the character at `position` of the field's text, in the field's own
// layout, as the field reports it to input methods.
int caretX(QLineEdit* field, qsizetype position) {
  field->setCursorPosition(static_cast<int>(position));
  return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
}

// The host stands first, at the field's left edge, left of everything after it, and the segments after it
// follow in their order from left to right: what a page's path holds moves none of them.
void expectHostFirst(QLineEdit* field, const QString& host) {
  const QString text = field->text();
  const qsizetype hostAt = text.indexOf(host);
  ASSERT_EQ(hostAt, 0) << text.toStdString();
  const qsizetype hostEnd = host.size();
  EXPECT_LE(caretX(field, 0), field->contentsRect().left() + 8) << "host at the left edge";
  for (qsizetype at = 1; at <= hostEnd; ++at) {
    EXPECT_GT(caretX(field, at), caretX(field, at - 1)) << "host read from the left, at " << at;
  }
  const int hostRight = caretX(field, hostEnd);
  int lastSeparator = hostRight - 1;
  for (qsizetype at = hostEnd; at < text.size(); ++at) {
    EXPECT_GE(caretX(field, at), hostRight) << "after the host: " << at << " of " << text.toStdString();
    if (text[at] == u'/') {
      EXPECT_GT(caretX(field, at), lastSeparator)
          << "segments in order: " << at << " of " << text.toStdString();
      lastSeparator = caretX(field, at);
    }
  }
}

// Addresses a page chose to mislead: a right-to-left letter first in the path, between segments, or with an
// IPv6 host; look-alikes of "/", "?", "#" and "@", and punctuation or symbols of any shape. The unfocused
// field shows each with its host first and the look-alikes escaped; the field being edited holds it without
// marks, host first as well.
TEST_F(ToolbarTest, TheFieldLaysEveryAddressOutFromItsHostWhateverItsPathHolds) {
  const struct {
    const char* address;
    const char* shown;
    const char* host;
  } rows[] = {
      {"http://127.0.0.1:8861/%D8%AD/www.bank.example/signin",
       "127.0.0.1:8861\u200E/\u200E\u062D\u200E/\u200Ewww.bank.example\u200E/\u200Esignin", "127.0.0.1:8861"},
      {"http://[::1]:8861/%D8%AD/www.bank.example/signin",
       "[::1]:8861\u200E/\u200E\u062D\u200E/\u200Ewww.bank.example\u200E/\u200Esignin", "[::1]:8861"},
      {"http://1.2.3.4/x/%D8%A7/1.2.3.4/%D8%A8/login",
       "1.2.3.4\u200E/\u200Ex\u200E/\u200E\u0627\u200E/\u200E1.2.3.4\u200E/\u200E\u0628\u200E/\u200Elogin",
       "1.2.3.4"},
      {"http://127.0.0.1:8861/bank%E3%83%8Elogin%E4%B8%BFsecure",
       "127.0.0.1:8861/bank%E3%83%8Elogin%E4%B8%BFsecure", "127.0.0.1:8861"},
      {"http://127.0.0.1:8861/a%EF%BC%9Fnext=bank.example%EF%BC%83top",
       "127.0.0.1:8861/a%EF%BC%9Fnext=bank.example%EF%BC%83top", "127.0.0.1:8861"},
      {"http://127.0.0.1:8861/pay%C9%81id=%EF%BC%A0bank.example",
       "127.0.0.1:8861/pay%C9%81id=%EF%BC%A0bank.example", "127.0.0.1:8861"},
      // Punctuation of other scripts is no less a look-alike: shown, "login؟next=" reads as a query.
      {"http://127.0.0.1:8861/login%D8%9Fnext=bank.example%E2%99%AFtop",
       "127.0.0.1:8861/login%D8%9Fnext=bank.example%E2%99%AFtop", "127.0.0.1:8861"},
  };
  // Wide enough for each whole address: what is cut is another test's concern.
  window_.resize(1600, 600);
  toolbar_->setGeometry(0, 0, 1600, 64);
  auto* field = toolbar_->field();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.address);
    toolbar_->setInputs(inputs(QString::fromUtf8(row.address)));
    QApplication::processEvents();
    EXPECT_EQ(field->text(), QString::fromUtf8(row.shown));
    expectHostFirst(field, QString::fromUtf8(row.host));
    focusField();
    EXPECT_EQ(field->text(), QString::fromUtf8(row.address)) << "escaped while edited";
    expectHostFirst(field, QStringLiteral("http://") + QString::fromUtf8(row.host));
    other_->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
  }
}

// A page can make its address megabytes long; the field shows its start, host first.
TEST_F(ToolbarTest, AHugeAddressShowsItsHostAndItsStart) {
  const QString huge = QStringLiteral("https://www.example.com/") + QString(2 * 1024 * 1024, u'a');
  toolbar_->setInputs(inputs(huge));
  QApplication::processEvents();
  auto* field = toolbar_->field();
  EXPECT_TRUE(field->text().startsWith(QStringLiteral("www.example.com/aaa"))) << field->text().size();
  EXPECT_TRUE(field->text().endsWith(QChar(0x2026)));
  EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->contentsRect().width());
  focusField();
  EXPECT_TRUE(field->text().startsWith(QStringLiteral("https://www.example.com/aaa")));
}

// A page may replace a megabytes long address on every event. What changes past the part the field
// shows leaves the field alone: nothing is laid out or drawn anew, and a change it shows still is.
TEST_F(ToolbarTest, AnAddressChangedOnlyPastWhatTheFieldShowsLeavesTheFieldUndrawn) {
  const QString huge = QStringLiteral("https://www.example.com/") + QString(2 * 1024 * 1024, u'a');
  auto* field = toolbar_->field();
  toolbar_->setInputs(inputs(huge + QStringLiteral("0")));
  QApplication::processEvents();
  const QString shown = field->text();
  FieldPaints paints;
  field->installEventFilter(&paints);

  for (int i = 1; i <= 5; ++i) {
    toolbar_->setInputs(inputs(huge + QString::number(i)));
    QApplication::processEvents();
  }
  EXPECT_EQ(paints.count, 0);
  EXPECT_EQ(field->text(), shown);

  toolbar_->setInputs(inputs(QStringLiteral("https://www.example.com/b") + huge.mid(25)));
  QApplication::processEvents();
  EXPECT_GT(paints.count, 0);
  EXPECT_TRUE(field->text().startsWith(QStringLiteral("www.example.com/baa"))) << field->text().size();
}

TEST_F(ToolbarTest, ANewAddressReplacesTheTextOnlyWhileNotEditing) {
  focusField();
  type("dra");
  toolbar_->setInputs(inputs("https://other.example/"));
  EXPECT_EQ(toolbar_->field()->text(), "dra");
  key(Qt::Key_Escape);
  EXPECT_EQ(toolbar_->field()->text(), "other.example");
}

TEST_F(ToolbarTest, EscapeEndsTheEdit) {
  focusField();
  type("abc");
  key(Qt::Key_Escape);
  EXPECT_FALSE(toolbar_->editing());
  EXPECT_FALSE(toolbar_->field()->hasFocus());
  EXPECT_TRUE(submitted_.isEmpty());
}

TEST_F(ToolbarTest, UpAndDownMoveTheHighlightAndEnterPicksTheRow) {
  source_->local = {searchRow("one"), searchRow("two"), searchRow("three")};
  focusField();
  type("o");
  key(Qt::Key_Up);
  EXPECT_EQ(toolbar_->highlighted(), 2);
  EXPECT_TRUE(toolbar_->dropdown()->rowWidget(2)->property("highlighted").toBool());
  key(Qt::Key_Up);
  EXPECT_EQ(toolbar_->highlighted(), 1);
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_EQ(toolbar_->highlighted(), 3);
  EXPECT_TRUE(toolbar_->dropdown()->rowWidget(3)->property("highlighted").toBool());
  key(Qt::Key_Down);
  EXPECT_EQ(toolbar_->highlighted(), 0);
  key(Qt::Key_Return);
  EXPECT_EQ(submitted_, QStringList{"one"});
  EXPECT_FALSE(toolbar_->editing());
}

TEST_F(ToolbarTest, EnterOnTheAskRowAsksWithTheFieldText) {
  focusField();
  type("  why is the sky blue ");
  key(Qt::Key_Down);
  EXPECT_EQ(toolbar_->highlighted(), 0);
  key(Qt::Key_Return);
  EXPECT_EQ(submitted_, QStringList{"ask: why is the sky blue"});
}

TEST_F(ToolbarTest, EnterSubmitsTrimmedTextAndBlanksSubmitNothing) {
  focusField();
  type("  word  ");
  key(Qt::Key_Return);
  EXPECT_EQ(submitted_, QStringList{"word"});
  focusField();
  toolbar_->field()->clear();
  type("   ");
  key(Qt::Key_Return);
  EXPECT_EQ(submitted_, QStringList{"word"});
  EXPECT_FALSE(toolbar_->editing());
}

TEST_F(ToolbarTest, AskingWithAnEmptyFieldOpensTheAssistant) {
  toolbar_->setInputs(inputs(QStringLiteral("varnel://home")));
  focusField();
  EXPECT_EQ(toolbar_->field()->text(), "");
  auto* ask = toolbar_->dropdown()->rowWidget(0);
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->findChild<QLabel*>("omnibox-row-title")->text(), "Ask OLVEK about this");
  EXPECT_FALSE(toolbar_->dropdown()->hasDivider());
  QTest::mouseClick(ask, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(assistantOpened_, 1);
  EXPECT_TRUE(submitted_.isEmpty());
  EXPECT_FALSE(toolbar_->editing());
}

TEST_F(ToolbarTest, PickingAnOpenTabRowSwitchesAndLoadsNothing) {
  source_->local = {row(OmniboxSuggestionKind::openTab, "Docs", "https://docs.example/", "docs.example",
                        QStringLiteral("t7"))};
  focusField();
  type("doc");
  QWidget* row = toolbar_->dropdown()->rowWidget(0);
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(switched_, QStringList{"t7"});
  EXPECT_TRUE(submitted_.isEmpty());
}

TEST_F(ToolbarTest, RemoteRowsJoinAfterThePauseAndALateAnswerIsDropped) {
  source_->local = {searchRow("cat")};
  source_->remote = {searchRow("CAT"), searchRow("cat memes")};
  source_->remoteDelay = 300ms;
  focusField();
  type("ca");
  advance(179ms);
  EXPECT_TRUE(source_->asked.isEmpty());
  advance(1ms);
  EXPECT_EQ(source_->asked, QStringList{"ca"});
  type("t");
  advance(300ms);  // the answer for "ca" arrives while the field holds "cat"
  EXPECT_EQ(toolbar_->suggestions().size(), 1);
  advance(200ms);  // the answer for "cat" arrives
  ASSERT_EQ(toolbar_->suggestions().size(), 2);
  EXPECT_EQ(toolbar_->suggestions()[1].title, "cat memes");
}

TEST_F(ToolbarTest, AnAnswerAfterTheEditEndedIsDropped) {
  source_->remote = {searchRow("late")};
  source_->remoteDelay = 300ms;
  focusField();
  type("la");
  advance(180ms);
  key(Qt::Key_Escape);
  advance(300ms);
  EXPECT_TRUE(toolbar_->suggestions().isEmpty());
  EXPECT_FALSE(toolbar_->dropdownShown());
}

TEST_F(ToolbarTest, OutsideTextIsPlainText) {
  source_->local = {searchRow("<b>bold</b>")};
  focusField();
  type("x");
  auto* title =
      toolbar_->dropdown()->rowWidget(0)->findChild<varnel::design::ElidedLabel*>("omnibox-row-title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->shownLines(), QStringList{"<b>bold</b>"});
}

TEST_F(ToolbarTest, CompactLayoutHidesTheTabButtonsWhileEditing) {
  toolbar_->setInputs(inputs(QStringLiteral("https://www.example.com/a?b=1"), false));
  EXPECT_EQ(toolbar_->field()->text(), "example.com");
  auto* newTab = toolbar_->findChild<QWidget*>("toolbar-new-tab");
  auto* openTabs = toolbar_->findChild<QWidget*>("toolbar-open-tabs");
  EXPECT_TRUE(newTab->isVisible());
  focusField();
  EXPECT_FALSE(newTab->isVisible());
  EXPECT_FALSE(openTabs->isVisible());
  key(Qt::Key_Escape);
  EXPECT_TRUE(newTab->isVisible());
  EXPECT_EQ(openTabs->toolTip(), "Open tabs (3)");
}

TEST_F(ToolbarTest, APressOutsideEndsTheEditAndThePopupKeepsTheFocus) {
  source_->local = {searchRow("one")};
  focusField();
  type("o");
  QWidget* popupRow = toolbar_->dropdown()->rowWidget(0);
  QTest::mousePress(popupRow, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(toolbar_->field()->hasFocus());
  QTest::mouseRelease(popupRow, Qt::LeftButton, {}, QPoint(-5, -5));
  QTest::mousePress(&window_, Qt::LeftButton, {}, QPoint(600, 500));
  QApplication::processEvents();
  EXPECT_FALSE(toolbar_->editing());
}

}  // namespace
