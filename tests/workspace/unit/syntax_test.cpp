/*
 * Compares two ways of colouring code: CodeHighlighter, which works block by block inside a
 * document, and syntaxRuns, which sees the whole text. Both results are turned into strings with
 * one mark per character, by highlighted() and reference(), so a mismatch is readable in the test
 * output. The last test edits a live document to check that a change on one line reaches the lines
 * below.
 */
#include "varnel/workspace/code_highlighter.h"
#include "varnel/workspace/syntax_rules.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace varnel::workspace;

// One letter per character: c comment, k keyword, s string, n number, . base.
QChar letter(SyntaxKind kind) {
  switch (kind) {
    case SyntaxKind::comment:
      return u'c';
    case SyntaxKind::keyword:
      return u'k';
    case SyntaxKind::string:
      return u's';
    case SyntaxKind::number:
      return u'n';
  }
  // Reached only by a value outside the four kinds; the odd mark then shows up in the comparison.
  return u'?';
}

QString reference(const QString& text) {
  QString marks(text.size(), u'.');
  for (const SyntaxRun& run : syntaxRuns(text)) {
    for (qsizetype i = run.start; i < run.start + run.length; ++i) marks[i] = letter(run.kind);
  }
  // Line feeds are restored last, since a block comment's run can cover them while highlighted()
  // always writes them as they are.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') marks[i] = u'\n';
  }
  return marks;
}

// Works backwards from the colour, so it can tell kinds apart only while colourOf() gives each its
// own. Any other colour yields null and the character keeps its dot.
std::optional<SyntaxKind> kindOfColour(const QColor& colour) {
  for (const SyntaxKind kind :
       {SyntaxKind::comment, SyntaxKind::keyword, SyntaxKind::string, SyntaxKind::number}) {
    if (CodeHighlighter::colourOf(kind) == colour) return kind;
  }
  return std::nullopt;
}

QString highlighted(QTextDocument& document) {
  QString marks;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // A block's length includes its separator, which is not part of the line.
    QString line(block.length() - 1, u'.');
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
      const std::optional<SyntaxKind> kind = kindOfColour(range.format.foreground().color());
      for (int i = range.start; i < range.start + range.length && kind; ++i) line[i] = letter(*kind);
    }
    // Testing marks alone would lose the line feed after an empty first line.
    if (!marks.isEmpty() || block != document.begin()) marks += u'\n';
    marks += line;
  }
  return marks;
}

// The samples carry comments over line ends and put quotes and comment marks inside each other,
// where a line-by-line pass needs the state of the line before.
const QString kSamples[] = {
    QStringLiteral("return 'ok'; // done"),
    QStringLiteral("x1 = 10"),
    QStringLiteral("const a = 1; /* first\nstill 'in' comment return 3\nend */ let b = \"s\""),
    QStringLiteral("/* one */ /* two\n*/ if (a) { return } // tail /* not open\nawait f(2)"),
    QStringLiteral("s = \"has /* no comment\" + 'x' // c\n'unclosed quote\nclass A {}"),
    QStringLiteral("/*/ still open\nclosed */ 42 async"),
    QStringLiteral("import x from 'y'\n\nfunction f() { var q = 'a\"b' }"),
    QStringLiteral("a//b\n\"q\" 12ab 3.14 _7 7_"),
};

TEST(WorkspaceSyntax, TheLineByLineColouringMatchesTheWholeTextRule) {
  for (const QString& sample : kSamples) {
    QTextDocument document;
    CodeHighlighter highlighter(&document);
    document.setPlainText(sample);
    // Runs synchronously, so the formats are in place without the event loop.
    highlighter.rehighlight();
    EXPECT_EQ(highlighted(document), reference(sample)) << sample.toStdString();
  }
}

TEST(WorkspaceSyntax, KeywordsStringsCommentsAndWholeWordNumbers) {
  EXPECT_EQ(reference(QStringLiteral("return 'ok'; // done")).toStdString(), "kkkkkk.ssss..ccccccc");
  // The 1 in "x1" belongs to a word and stays unmarked; only the free-standing 10 is a number.
  EXPECT_EQ(reference(QStringLiteral("x1 = 10")).toStdString(), ".....nn");
  EXPECT_EQ(reference(QStringLiteral("/* a 'q' */b")).toStdString(), "ccccccccccc.");
  EXPECT_TRUE(syntaxRuns(QString()).isEmpty());
}

TEST(WorkspaceSyntax, TypingACommentRecoloursTheLinesAfterIt) {
  QPlainTextEdit editor;
  QTextDocument& document = *editor.document();
  CodeHighlighter highlighter(&document);
  editor.setPlainText(QStringLiteral("let a = 1\nreturn 2\nconst c = 'x'"));
  // Lets the highlighter's queued first pass run, so that the later checks see only the effect of
  // typing.
  QTest::qWait(5);
  EXPECT_EQ(highlighted(document).toStdString(), reference(document.toPlainText()).toStdString());
  QTextCursor cursor(&document);
  // The cursor starts at position 0, so the comment opens before "let" and swallows all three
  // lines.
  cursor.insertText(QStringLiteral("/* "));
  EXPECT_EQ(highlighted(document).toStdString(), "cccccccccccc\ncccccccc\nccccccccccccc")
      << "open to the end while typed";
  // Closes the comment at the end of the second line; the third must get its own colours back.
  cursor.movePosition(QTextCursor::Down);
  cursor.movePosition(QTextCursor::EndOfBlock);
  cursor.insertText(QStringLiteral(" */"));
  EXPECT_EQ(highlighted(document).toStdString(), reference(document.toPlainText()).toStdString());
}

}  // namespace
