#include "drawn_texts.h"
#include "event_wait.h"
#include "varnel/browser/widgets/assistant/answer_markdown_view.h"
#include "varnel/browser/widgets/assistant/answer_text_view.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using namespace Qt::StringLiterals;
using varnel::browser::AnswerMarkdownView;

// A document's blocks as CommonMark's reading puts them: how deep each is quoted and listed, what kind of
// block it is and its text (code as written, other text with its spaces folded). Blocks without text
// (an empty quote, a rule) are left out.
QStringList blocksOf(const QTextDocument& document) {
  QStringList blocks;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
    const bool code = format.hasProperty(QTextFormat::BlockCodeLanguage);
    const QString kind = code ? u"code"_s : format.headingLevel() > 0 ? u"h"_s : u"p"_s;
    const QString text = code ? block.text() : block.text().simplified();
    if (text.trimmed().isEmpty()) continue;
    const int lists = block.textList() ? block.textList()->format().indent() : format.indent();
    blocks.append(QStringLiteral("q%1 l%2 %3: %4")
                      .arg(format.intProperty(QTextFormat::BlockQuoteLevel))
                      .arg(lists)
                      .arg(kind, text));
  }
  return blocks;
}

// CommonMark 0.31.2's own examples (spec.txt of commonmark/commonmark-spec), by example number: every example
// of its "Block quotes" section (lazy continuation among them), those of "List items" and "Lists" that put a
// quote in, before or after a list, and the two where an item or a paragraph follows code in a list (320,
// 326), with what its HTML says: how deep each block is quoted and
// listed and what it holds. Number 0: the answer of the fault this table was written for, a quote
// after a list's last item with no blank line between, which the spec's rules (a quote interrupts a
// paragraph, example 247; lazy continuation is for paragraph text only, example 237) make a quote of its
// own. The examples of lists nested in list items follow (9, 109, 296 to 301, 309, 321, 325, 327, 328).
struct ReadCase {
  int example;
  QString markdown;
  QStringList blocks;
};

const ReadCase kCases[] = {
    {0,
     u"- Open 9 to 5\n- Closed Mondays\n> Hours can change on public holidays.\n"_s,
     {"q0 l1 p: Open 9 to 5", "q0 l1 p: Closed Mondays", "q1 l0 p: Hours can change on public holidays."}},
    {230, u"> # Foo\n> bar\n> baz\n"_s, {"q1 l0 h: Foo", "q1 l0 p: bar baz"}},
    {231, u"># Foo\n>bar\n> baz\n"_s, {"q1 l0 h: Foo", "q1 l0 p: bar baz"}},
    {232, u"   > # Foo\n   > bar\n > baz\n"_s, {"q1 l0 h: Foo", "q1 l0 p: bar baz"}},
    {233,
     u"    > # Foo\n    > bar\n    > baz\n"_s,
     {"q0 l0 code: > # Foo", "q0 l0 code: > bar", "q0 l0 code: > baz"}},
    {234, u"> # Foo\n> bar\nbaz\n"_s, {"q1 l0 h: Foo", "q1 l0 p: bar baz"}},
    {235, u"> bar\nbaz\n> foo\n"_s, {"q1 l0 p: bar baz foo"}},
    {236, u"> foo\n---\n"_s, {"q1 l0 p: foo"}},
    {237, u"> - foo\n- bar\n"_s, {"q1 l1 p: foo", "q0 l1 p: bar"}},
    {238, u">     foo\n    bar\n"_s, {"q1 l0 code: foo", "q0 l0 code: bar"}},
    {239, u"> ```\nfoo\n```\n"_s, {"q0 l0 p: foo"}},
    {240, u"> foo\n    - bar\n"_s, {"q1 l0 p: foo - bar"}},
    {241, u">\n"_s, {}},
    {242, u">\n>  \n> \n"_s, {}},
    {243, u">\n> foo\n>  \n"_s, {"q1 l0 p: foo"}},
    {244, u"> foo\n\n> bar\n"_s, {"q1 l0 p: foo", "q1 l0 p: bar"}},
    {245, u"> foo\n> bar\n"_s, {"q1 l0 p: foo bar"}},
    {246, u"> foo\n>\n> bar\n"_s, {"q1 l0 p: foo", "q1 l0 p: bar"}},
    {247, u"foo\n> bar\n"_s, {"q0 l0 p: foo", "q1 l0 p: bar"}},
    {248, u"> aaa\n***\n> bbb\n"_s, {"q1 l0 p: aaa", "q1 l0 p: bbb"}},
    {249, u"> bar\nbaz\n"_s, {"q1 l0 p: bar baz"}},
    {250, u"> bar\n\nbaz\n"_s, {"q1 l0 p: bar", "q0 l0 p: baz"}},
    {251, u"> bar\n>\nbaz\n"_s, {"q1 l0 p: bar", "q0 l0 p: baz"}},
    {252, u"> > > foo\nbar\n"_s, {"q3 l0 p: foo bar"}},
    {253, u">>> foo\n> bar\n>>baz\n"_s, {"q3 l0 p: foo bar baz"}},
    {254, u">     code\n\n>    not code\n"_s, {"q1 l0 code: code", "q1 l0 p: not code"}},
    {256,
     u"1.  A paragraph\n    with two lines.\n\n        indented code\n\n    > A block quote.\n"_s,
     {"q0 l1 p: A paragraph with two lines.", "q0 l1 code: indented code", "q1 l1 p: A block quote."}},
    {261, u"   > > 1.  one\n>>\n>>     two\n"_s, {"q2 l1 p: one", "q2 l1 p: two"}},
    {262, u">>- one\n>>\n  >  > two\n"_s, {"q2 l1 p: one", "q2 l0 p: two"}},
    {265,
     u"1.  foo\n\n    ```\n    bar\n    ```\n\n    baz\n\n    > bam\n"_s,
     {"q0 l1 p: foo", "q0 l1 code: bar", "q0 l1 p: baz", "q1 l1 p: bam"}},
    {288,
     u" 1.  A paragraph\n     with two lines.\n\n         indented code\n\n     > A block quote.\n"_s,
     {"q0 l1 p: A paragraph with two lines.", "q0 l1 code: indented code", "q1 l1 p: A block quote."}},
    {289,
     u"  1.  A paragraph\n      with two lines.\n\n          indented code\n\n      > A block quote.\n"_s,
     {"q0 l1 p: A paragraph with two lines.", "q0 l1 code: indented code", "q1 l1 p: A block quote."}},
    {290,
     u"   1.  A paragraph\n       with two lines.\n\n           indented code\n\n       > A block quote.\n"_s,
     {"q0 l1 p: A paragraph with two lines.", "q0 l1 code: indented code", "q1 l1 p: A block quote."}},
    {292,
     u"  1.  A paragraph\nwith two lines.\n\n          indented code\n\n      > A block quote.\n"_s,
     {"q0 l1 p: A paragraph with two lines.", "q0 l1 code: indented code", "q1 l1 p: A block quote."}},
    {294, u"> 1. > Blockquote\ncontinued here.\n"_s, {"q2 l1 p: Blockquote continued here."}},
    {295, u"> 1. > Blockquote\n> continued here.\n"_s, {"q2 l1 p: Blockquote continued here."}},
    {320, u"- a\n- ```\n  b\n\n\n  ```\n- c\n"_s, {"q0 l1 p: a", "q0 l1 code: b", "q0 l1 p: c"}},
    {322, u"* a\n  > b\n  >\n* c\n"_s, {"q0 l1 p: a", "q1 l1 p: b", "q0 l1 p: c"}},
    {323,
     u"- a\n  > b\n  ```\n  c\n  ```\n- d\n"_s,
     {"q0 l1 p: a", "q1 l1 p: b", "q0 l1 code: c", "q0 l1 p: d"}},
    {326, u"1. ```\n   foo\n   ```\n\n   bar\n"_s, {"q0 l1 code: foo", "q0 l1 p: bar"}},
    {9, u" - foo\n   - bar\n\t - baz\n"_s, {"q0 l1 p: foo", "q0 l2 p: bar", "q0 l3 p: baz"}},
    {109, u"1.  foo\n\n    - bar\n"_s, {"q0 l1 p: foo", "q0 l2 p: bar"}},
    {296,
     u"- foo\n  - bar\n    - baz\n      - boo\n"_s,
     {"q0 l1 p: foo", "q0 l2 p: bar", "q0 l3 p: baz", "q0 l4 p: boo"}},
    {298, u"10) foo\n    - bar\n"_s, {"q0 l1 p: foo", "q0 l2 p: bar"}},
    {299, u"10) foo\n   - bar\n"_s, {"q0 l1 p: foo", "q0 l1 p: bar"}},
    {300, u"- - foo\n"_s, {"q0 l2 p: foo"}},
    {301, u"1. - 2. foo\n"_s, {"q0 l3 p: foo"}},
    {309,
     u"- foo\n  - bar\n    - baz\n\n\n      bim\n"_s,
     {"q0 l1 p: foo", "q0 l2 p: bar", "q0 l3 p: baz", "q0 l3 p: bim"}},
    {321, u"- a\n  - b\n\n    c\n- d\n"_s, {"q0 l1 p: a", "q0 l2 p: b", "q0 l2 p: c", "q0 l1 p: d"}},
    {325, u"- a\n  - b\n"_s, {"q0 l1 p: a", "q0 l2 p: b"}},
    {327, u"* foo\n  * bar\n\n  baz\n"_s, {"q0 l1 p: foo", "q0 l2 p: bar", "q0 l1 p: baz"}},
    {328,
     u"- a\n  - b\n  - c\n\n- d\n  - e\n  - f\n"_s,
     {"q0 l1 p: a", "q0 l2 p: b", "q0 l2 p: c", "q0 l1 p: d", "q0 l2 p: e", "q0 l2 p: f"}},
};

// As the answer's view reads it.
TEST(AnswerMarkdownReadingTest, QuotesListsAndCodeAreReadAsCommonMarkReadsThem) {
  for (const ReadCase& c : kCases) {
    varnel::browser::AnswerTextView view({});
    view.setMarkdownText(c.markdown);
    view.show();
    EXPECT_EQ(blocksOf(*view.document()), c.blocks)
        << "example " << c.example << ": " << c.markdown.toStdString();
  }
}

// A tight item's text ends where a list nested in it starts: the nested item holds its own text, and no
// item is left without any.
TEST(AnswerMarkdownReadingTest, ATightNestedListGivesEachItemItsOwnText) {
  varnel::browser::AnswerTextView view({});
  view.setMarkdownText(u"- Outer\n  - Inner\n"_s);
  view.show();
  QStringList items;
  for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
    items.append(QString::number(block.textList() ? block.textList()->format().indent() : 0) + u' ' +
                 block.text());
  }
  EXPECT_EQ(items, (QStringList{u"1 Outer"_s, u"2 Inner"_s}));
}

// What of an answer the user sees, as drawn on the answer's background.
struct Drawn {
  QList<test::DrawnText> texts;
  QList<test::DrawnBox> boxes;
  QColor background;

  const test::DrawnText* text(const QString& part, bool whole = false) const {
    for (const test::DrawnText& drawn : texts) {
      if (whole ? drawn.text == part : drawn.text.contains(part)) return &drawn;
    }
    return nullptr;
  }
  QRectF textBox(const QString& part) const {
    const test::DrawnText* drawn = text(part);
    return drawn ? drawn->box : QRectF();
  }
  // The narrow filled bars left of `box`, along all of its height, at most `reach` away.
  int barsBeside(const QRectF& box, double reach = 24) const {
    int bars = 0;
    for (const test::DrawnBox& drawn : boxes) {
      const QRectF bar = drawn.shown();
      if (drawn.fill.isValid() && bar.width() <= 4 && bar.right() <= box.left() &&
          box.left() - bar.right() <= reach && bar.top() <= box.top() + 1 &&
          bar.bottom() >= box.bottom() - 1) {
        ++bars;
      }
    }
    return bars;
  }
  bool barBeside(const QRectF& box) const { return barsBeside(box) > 0; }
  // The tinted grounds, other than the answer's own background and wider than a list's bullet, in drawing
  // order.
  QList<test::DrawnBox> grounds() const {
    QList<test::DrawnBox> found;
    for (const test::DrawnBox& drawn : boxes) {
      if (drawn.fill.isValid() && drawn.fill != background && drawn.box.width() > 24) found.append(drawn);
    }
    return found;
  }
  // A tinted ground that `box` lies on.
  std::optional<test::DrawnBox> groundUnder(const QRectF& box) const {
    for (const test::DrawnBox& ground : grounds()) {
      if (ground.shown().contains(box)) return ground;
    }
    return std::nullopt;
  }
  // The numbers of ordered lists' items, in drawing order.
  QList<test::DrawnText> itemNumbers() const {
    static const QRegularExpression number(u"^[0-9]+[.)]$"_s);
    QList<test::DrawnText> numbers;
    for (const test::DrawnText& drawn : texts) {
      if (number.match(drawn.text).hasMatch()) numbers.append(drawn);
    }
    return numbers;
  }
};

// An answer in the assistant panel's column, 420 pixels wide, in `theme` at the text size `scale`.
Drawn drawAnswer(const QString& answer, const varnel::design::VarnelTheme& theme, double scale = 1.0) {
  QWidget root;
  varnel::design::applyTheme(&root, theme);
  varnel::design::TextScale::apply(&root, scale);
  auto* column = new QVBoxLayout(&root);
  auto* view = new AnswerMarkdownView({}, &root);
  column->addWidget(view);
  column->addStretch(1);
  root.resize(420, 700);
  view->setMarkdownText(answer);
  root.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&root, test::kEventWaitMs));
  QCoreApplication::processEvents();
  test::DrawnTexts record(root.size());
  root.render(&record);
  return {record.texts, record.boxes, root.palette().color(QPalette::Window)};
}

const varnel::design::VarnelTheme kThemes[] = {varnel::design::varnelLightTheme(),
                                               varnel::design::varnelDarkTheme()};

std::string themeName(const varnel::design::VarnelTheme& theme) { return theme.isDark() ? "dark" : "light"; }

// An answer with a list, the quote right after it and a fenced code block: the quote is drawn as one,
// with a bar beside it that the list's items do not have, and the code lies on a tinted ground that the
// text around it does not, in the light and the dark theme, at the usual text size and at 130 %.
TEST(AnswerMarkdownDrawingTest, AQuoteHasABarAndCodeATintedGroundInBothThemes) {
  const QString answer =
      u"The museum is open:\n\n- Tuesday to Sunday, 9 to 5\n- Closed Mondays\n"
      u"> Hours can change on public holidays.\n\nTo check from a terminal:\n\n"
      u"```\ncurl https://museum.example/hours\necho done\n```\n\nEnjoy the visit.\n"_s;
  for (const varnel::design::VarnelTheme& theme : kThemes) {
    for (const double scale : {1.0, 1.3}) {
      SCOPED_TRACE(themeName(theme) + " at " + std::to_string(scale));
      const Drawn drawn = drawAnswer(answer, theme, scale);

      const QRectF quote = drawn.textBox(u"Hours can change"_s);
      const QRectF lastItem = drawn.textBox(u"Closed Mondays"_s);
      ASSERT_FALSE(quote.isNull());
      ASSERT_FALSE(lastItem.isNull());
      EXPECT_TRUE(drawn.barBeside(quote)) << "the quote has its bar";
      EXPECT_FALSE(drawn.barBeside(lastItem)) << "the list's item has none";
      EXPECT_NE(quote.left(), lastItem.left()) << "the quote does not read as more of the item";
      for (const QString& line : {u"curl https://museum.example/hours"_s, u"echo done"_s}) {
        const QRectF code = drawn.textBox(line);
        ASSERT_FALSE(code.isNull()) << line.toStdString();
        const std::optional<test::DrawnBox> ground = drawn.groundUnder(code);
        ASSERT_TRUE(ground.has_value()) << line.toStdString();
        EXPECT_GT(ground->fill.alpha(), 0);
      }
      EXPECT_FALSE(drawn.groundUnder(drawn.textBox(u"Enjoy the visit."_s)).has_value());
      EXPECT_FALSE(drawn.barBeside(drawn.textBox(u"Enjoy the visit."_s)));
    }
  }
}

// A quote is a block of its own after a list, and a list one after a quote, as CommonMark reads them (the
// examples of CommonMark 0.31.2 by number, after the answer of the fault): apart from the other by the gap
// between two paragraphs, whatever the quote holds, where a tight list's items stand with no gap at all. So a
// quote of a list right after a list does not read as more items nested under the list's last one. The quote
// has its bar along its text; the list outside it has none.
struct QuoteApartCase {
  const char* example;
  QString markdown;
  // The text just above the gap and just below it, and which of the two is quoted.
  QString above;
  QString below;
  bool belowQuoted;
};

const QuoteApartCase kQuoteApartCases[] = {
    {"a quote of a list right after a list",
     u"- Open 9 to 5\n- Closed Mondays\n> - Holidays differ\n> - Call ahead\n"_s, u"Closed Mondays"_s,
     u"Holidays differ"_s, true},
    {"the same after a blank line", u"- Open 9 to 5\n- Closed Mondays\n\n> - Holidays differ\n"_s,
     u"Closed Mondays"_s, u"Holidays differ"_s, true},
    {"a quote of an ordered list right after one",
     u"1. Open 9 to 5\n2. Closed Mondays\n> 1. Holidays differ\n"_s, u"Closed Mondays"_s,
     u"Holidays differ"_s, true},
    {"237", u"> - foo\n- bar\n"_s, u"foo"_s, u"bar"_s, false},
    {"a quote of a paragraph right after a list", u"- Open 9 to 5\n- Closed Mondays\n> Holidays differ\n"_s,
     u"Closed Mondays"_s, u"Holidays differ"_s, true},
};

TEST(AnswerMarkdownDrawingTest, AQuoteAndAListNextToItStandApartAsTwoBlocks) {
  for (const varnel::design::VarnelTheme& theme : kThemes) {
    const Drawn paragraphs = drawAnswer(u"First paragraph.\n\nSecond paragraph.\n"_s, theme);
    const double paragraphGap =
        paragraphs.textBox(u"Second paragraph."_s).top() - paragraphs.textBox(u"First paragraph."_s).bottom();
    const Drawn items = drawAnswer(u"- First item\n- Second item\n"_s, theme);
    const double itemGap = items.textBox(u"Second item"_s).top() - items.textBox(u"First item"_s).bottom();
    ASSERT_GT(paragraphGap, itemGap + 2);
    for (const QuoteApartCase& c : kQuoteApartCases) {
      SCOPED_TRACE(themeName(theme) + ", " + c.example);
      const Drawn drawn = drawAnswer(c.markdown, theme);
      const QRectF above = drawn.textBox(c.above);
      const QRectF below = drawn.textBox(c.below);
      ASSERT_FALSE(above.isNull());
      ASSERT_FALSE(below.isNull());
      EXPECT_GE(below.top() - above.bottom(), paragraphGap - 0.5);
      const QRectF quoted = c.belowQuoted ? below : above;
      const QRectF listed = c.belowQuoted ? above : below;
      EXPECT_EQ(drawn.barsBeside(quoted, quoted.left()), 1);
      EXPECT_EQ(drawn.barsBeside(listed, listed.left()), 0);
    }
  }
}

// A block's look ends with it: the text of a list item that follows a heading, a code block or a table's
// head, right after it or inside an item, is drawn in the answer's own text font, as a paragraph is. Named
// by the example of CommonMark 0.31.2 (or of GitHub Flavored Markdown 0.29, "GFM") that
// has that shape, else by what it shows.
struct FontCase {
  const char* example;
  QString markdown;
  QString text;
};

const FontCase kFontCases[] = {
    {"a list right after a heading", u"## Title A\n\n- first after heading\n- second after heading\n"_s,
     u"first after heading"_s},
    {"a list right after fenced code", u"```\ncode line\n```\n- first after code\n- second after code\n"_s,
     u"first after code"_s},
    {"a list right after indented code", u"    code line\n- first after code\n"_s, u"first after code"_s},
    {"GFM 205, then a list", u"| H1 | H2 |\n|---|---|\n\n- first after table\n- second after table\n"_s,
     u"first after table"_s},
    {"an item after code in an item", u"1. step one\n   ```\n   code in list\n   ```\n2. step two\n"_s,
     u"step two"_s},
    {"a list after a heading in a quote", u"> # Quoted\n- first after quote\n"_s, u"first after quote"_s},
    {"302", u"- # Foo\n- Bar\n  ---\n  baz\n"_s, u"baz"_s},
    {"320", u"- a\n- ```\n  b\n\n\n  ```\n- c\n"_s, u"c"_s},
    {"323", u"- a\n  > b\n  ```\n  c\n  ```\n- d\n"_s, u"d"_s},
};

TEST(AnswerMarkdownDrawingTest, AListItemAfterAHeadingCodeOrATableIsInTheAnswersTextFont) {
  const QString reference = u"Plain words."_s;
  for (const FontCase& c : kFontCases) {
    SCOPED_TRACE(c.example);
    const Drawn drawn = drawAnswer(reference + u"\n\n"_s + c.markdown, varnel::design::varnelLightTheme());
    const test::DrawnText* plain = drawn.text(reference);
    const test::DrawnText* item = drawn.text(c.text, true);
    ASSERT_TRUE(plain && item);
    EXPECT_EQ(item->font.family(), plain->font.family());
    EXPECT_EQ(item->font.weight(), plain->font.weight());
    EXPECT_EQ(item->font.italic(), plain->font.italic());
    EXPECT_EQ(item->pixels, plain->pixels);
  }
}

// An ordered list counts from the number its first item has, with the mark it has ("." or ")"), as
// CommonMark reads it (CommonMark 0.31.2's examples by number); each number stands before its item's text, on
// its line and inside the answer, in both themes.
struct NumberCase {
  const char* example;
  QString markdown;
  QStringList numbers;
};

const NumberCase kNumberCases[] = {
    {"a list from 3", u"3. three\n4. four\n"_s, {u"3."_s, u"4."_s}},
    {"a list from 7", u"7) seven\n8) eight\n"_s, {u"7)"_s, u"8)"_s}},
    {"269", u"0. ok\n"_s, {u"0."_s}},
    {"270", u"003. ok\n"_s, {u"3."_s}},
    {"273", u"  10.  foo\n\n           bar\n"_s, {u"10."_s}},
    {"299", u"10) foo\n   - bar\n"_s, {u"10)"_s}},
    {"301", u"1. - 2. foo\n"_s, {u"1."_s, u"2."_s}},
    {"304", u"1. foo\n2. bar\n3) baz\n"_s, {u"1."_s, u"2."_s, u"3)"_s}},
};

TEST(AnswerMarkdownDrawingTest, AnOrderedListCountsFromItsFirstNumberWithItsMark) {
  for (const varnel::design::VarnelTheme& theme : kThemes) {
    for (const NumberCase& c : kNumberCases) {
      SCOPED_TRACE(themeName(theme) + ", " + c.example);
      const Drawn drawn = drawAnswer(c.markdown, theme);
      const QList<test::DrawnText> numbers = drawn.itemNumbers();
      QStringList shown;
      for (const test::DrawnText& number : numbers) shown.append(number.text);
      EXPECT_EQ(shown, c.numbers);
      for (const test::DrawnText& number : numbers) {
        EXPECT_GE(number.box.left(), 0) << number.text.toStdString();
        for (const test::DrawnText& text : drawn.texts) {
          const bool sameLine = std::abs(text.box.center().y() - number.box.center().y()) < 2;
          if (sameLine && text.box != number.box) {
            EXPECT_LE(number.box.right(), text.box.left())
                << number.text.toStdString() << " before " << text.text.toStdString();
          }
        }
      }
    }
  }
}

// A task item of an ordered list shows its number, then its box, ticked or not, then its text, on one line.
TEST(AnswerMarkdownDrawingTest, ATaskItemOfAnOrderedListShowsItsNumberAndItsBox) {
  for (const varnel::design::VarnelTheme& theme : kThemes) {
    SCOPED_TRACE(themeName(theme));
    const Drawn drawn = drawAnswer(u"3. [ ] not yet\n4. [x] done\n"_s, theme);
    const QList<test::DrawnText> numbers = drawn.itemNumbers();
    ASSERT_EQ(numbers.size(), 2);
    const struct {
      QString text;
      bool ticked;
    } items[] = {{u"not yet"_s, false}, {u"done"_s, true}};
    for (qsizetype at = 0; at < 2; ++at) {
      const QRectF number = numbers.at(at).box;
      const QRectF text = drawn.textBox(items[at].text);
      ASSERT_FALSE(text.isNull());
      // The box's frame, and the strokes of its tick.
      QList<QRectF> strokes;
      for (const test::DrawnBox& box : drawn.boxes) {
        if (!box.fill.isValid() && box.box.left() >= number.right() && box.box.right() <= text.left() &&
            box.box.top() >= text.top() && box.box.bottom() <= text.bottom())
          strokes.append(box.box);
      }
      ASSERT_FALSE(strokes.isEmpty()) << items[at].text.toStdString() << " has no box";
      EXPECT_EQ(strokes.size() > 1, items[at].ticked) << items[at].text.toStdString();
    }
  }
}

// A table inside a quote is quoted as the rest of it is: each quote around it has its bar along the table,
// and the table stands inside the quote's text column (and its list's), not at the answer's edge; the text
// after the quote has no bar. Neither CommonMark's nor GFM's examples put a table in a quote.
struct QuotedTableCase {
  const char* example;
  QString markdown;
  // The quoted text the table lines up with, and how many quotes are around the table.
  QString column;
  int quotes;
};

const QuotedTableCase kQuotedTableCases[] = {
    {"a quote of a table", u"> Before the table.\n>\n> | A | B |\n> |---|---|\n> | 1 | 2 |\n\nAfter.\n"_s,
     u"Before the table."_s, 1},
    {"a quote of a quote of a table",
     u"> > Before the table.\n> >\n> > | A | B |\n> > |---|---|\n> > | 1 | 2 |\n\nAfter.\n"_s,
     u"Before the table."_s, 2},
    {"a table in a list in a quote",
     u"> - Before the table.\n>\n>   | A | B |\n>   |---|---|\n>   | 1 | 2 |\n\nAfter.\n"_s,
     u"Before the table."_s, 1},
    {"a table in a quote in a list",
     u"- > Before the table.\n  >\n  > | A | B |\n  > |---|---|\n  > | 1 | 2 |\n\nAfter.\n"_s,
     u"Before the table."_s, 1},
};

TEST(AnswerMarkdownDrawingTest, ATableInAQuoteHasTheQuotesBarAndInset) {
  for (const varnel::design::VarnelTheme& theme : kThemes) {
    for (const QuotedTableCase& c : kQuotedTableCases) {
      SCOPED_TRACE(themeName(theme) + ", " + c.example);
      const Drawn drawn = drawAnswer(c.markdown, theme);
      const QRectF column = drawn.textBox(c.column);
      ASSERT_FALSE(column.isNull());
      const int bars = drawn.barsBeside(column, column.left());
      EXPECT_EQ(bars, c.quotes);
      for (const QString& cell : {u"A"_s, u"B"_s, u"1"_s, u"2"_s}) {
        const QRectF box = drawn.textBox(cell);
        ASSERT_FALSE(box.isNull()) << cell.toStdString();
        EXPECT_EQ(drawn.barsBeside(box, box.left()), bars) << cell.toStdString();
        EXPECT_GE(box.left(), column.left()) << cell.toStdString();
      }
      EXPECT_EQ(drawn.barsBeside(drawn.textBox(u"After."_s), 400), 0);
    }
  }
}

// Code blocks in a row, fenced or indented, are drawn as so many: each ground is drawn whole and keeps a
// gap from the next one and from the text around it, also where a block starts a piece of a long answer.
struct CodeBlocksCase {
  const char* example;
  QString markdown;
  int blocks;
};

const CodeBlocksCase kCodeBlocksCases[] = {
    {"two fenced blocks", u"```\nfirst block\n```\n```\nsecond block\n```\n"_s, 2},
    {"fenced then indented", u"```\nfenced\n```\n\n    indented\n"_s, 2},
    {"indented then fenced", u"    indented\n```\nfenced\n```\n"_s, 2},
    {"three in a quote", u"> ```\n> one\n> ```\n> ~~~\n> two\n> ~~~\n>\n>     three\n"_s, 3},
    {"280", u"-\n  foo\n-\n  ```\n  bar\n  ```\n-\n      baz\n"_s, 2},
    {"blocks that start pieces of a long answer",
     u"Words of a long paragraph that fills a piece of the answer. "_s.repeated(20) +
         u"\n\n```\nfirst block\n```\n\n```\nsecond block\n```\n\nThe end.\n"_s,
     2},
};

TEST(AnswerMarkdownDrawingTest, CodeBlocksInARowKeepAGapBetweenTheirGrounds) {
  for (const varnel::design::VarnelTheme& theme : kThemes) {
    for (const CodeBlocksCase& c : kCodeBlocksCases) {
      SCOPED_TRACE(themeName(theme) + ", " + c.example);
      const Drawn drawn = drawAnswer(c.markdown, theme);
      QList<test::DrawnBox> grounds = drawn.grounds();
      ASSERT_EQ(grounds.size(), c.blocks);
      std::sort(grounds.begin(), grounds.end(),
                [](const test::DrawnBox& a, const test::DrawnBox& b) { return a.box.top() < b.box.top(); });
      for (qsizetype at = 0; at < grounds.size(); ++at) {
        const QRectF ground = grounds.at(at).box;
        EXPECT_NEAR(grounds.at(at).shown().height(), ground.height(), 0.5) << "block " << at + 1 << " is cut";
        if (at > 0) {
          EXPECT_GE(ground.top() - grounds.at(at - 1).box.bottom(), 4)
              << "between blocks " << at << " and " << at + 1;
        }
        for (const test::DrawnText& text : drawn.texts) {
          const double apart = std::max(ground.top() - text.box.bottom(), text.box.top() - ground.bottom());
          if (!ground.contains(text.box) && text.box.right() > ground.left()) {
            EXPECT_GE(apart, 4) << "block " << at + 1 << " and " << text.text.toStdString();
          }
        }
      }
    }
  }
}

}  // namespace
