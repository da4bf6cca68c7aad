#include "drawn_texts.h"
#include "event_wait.h"
#include "varnel/browser/widgets/assistant/answer_markdown_view.h"
#include "varnel/browser/widgets/assistant/answer_text_view.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QVBoxLayout>

#include <gtest/gtest.h>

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

// The CommonMark Spec 0.31.2 (spec.txt of commonmark/commonmark-spec), by example number: every example of
// its "Block quotes" section (lazy continuation among them), those of "List items" and "Lists" that put a
// quote in, before or after a list, and the two where an item or a paragraph follows code in a list (320,
// 326), with what its HTML says: how deep each block is quoted and
// listed and what it holds. Number 0: the answer of the fault this table was written for, a quote
// after a list's last item with no blank line between, which the spec's rules (a quote interrupts a
// paragraph, example 247; lazy continuation is for paragraph text only, example 237) make a quote of its
// own.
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

// What of an answer the user sees set apart, as drawn.
struct Drawn {
  test::DrawnTexts record;
  QRectF textBox(const QString& text) const {
    for (const test::DrawnText& drawn : record.texts) {
      if (drawn.text.contains(text)) return drawn.box;
    }
    return {};
  }
  // A narrow filled bar left of `box`, along all of its height.
  bool barBeside(const QRectF& box) const {
    for (const test::DrawnBox& drawn : record.boxes) {
      const QRectF bar = drawn.shown();
      if (drawn.fill.isValid() && bar.width() <= 4 && bar.right() <= box.left() &&
          box.left() - bar.right() <= 24 && bar.top() <= box.top() + 1 && bar.bottom() >= box.bottom() - 1) {
        return true;
      }
    }
    return false;
  }
  // A tinted ground, other than the answer's own background, that `box` lies on.
  std::optional<QColor> groundUnder(const QRectF& box, const QColor& background) const {
    for (const test::DrawnBox& drawn : record.boxes) {
      if (drawn.fill.isValid() && drawn.fill != background && drawn.box.width() > 4 &&
          drawn.shown().contains(box))
        return drawn.fill;
    }
    return std::nullopt;
  }
};

// An answer with a list, the quote right after it and a fenced code block: the quote is drawn as one,
// with a bar beside it that the list's items do not have, and the code lies on a tinted ground that the
// text around it does not, in the light and the dark theme, at the usual text size and at 130 %.
TEST(AnswerMarkdownDrawingTest, AQuoteHasABarAndCodeATintedGroundInBothThemes) {
  const QString answer =
      u"The museum is open:\n\n- Tuesday to Sunday, 9 to 5\n- Closed Mondays\n"
      u"> Hours can change on public holidays.\n\nTo check from a terminal:\n\n"
      u"```\ncurl https://museum.example/hours\necho done\n```\n\nEnjoy the visit.\n"_s;
  for (const varnel::design::VarnelTheme& theme :
       {varnel::design::varnelLightTheme(), varnel::design::varnelDarkTheme()}) {
    for (const double scale : {1.0, 1.3}) {
      SCOPED_TRACE((theme.isDark() ? "dark at " : "light at ") + std::to_string(scale));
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
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&root, test::kEventWaitMs));
      QCoreApplication::processEvents();
      Drawn drawn{test::DrawnTexts(root.size())};
      root.render(&drawn.record);
      const QColor background = root.palette().color(QPalette::Window);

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
        const std::optional<QColor> ground = drawn.groundUnder(code, background);
        ASSERT_TRUE(ground.has_value()) << line.toStdString();
        EXPECT_GT(ground->alpha(), 0);
      }
      EXPECT_FALSE(drawn.groundUnder(drawn.textBox(u"Enjoy the visit."_s), background).has_value());
      EXPECT_FALSE(drawn.barBeside(drawn.textBox(u"Enjoy the visit."_s)));
    }
  }
}

}  // namespace
