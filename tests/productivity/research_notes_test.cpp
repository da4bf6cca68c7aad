/*
 * Pins the Markdown that researchMarkdown builds from a list of observed pages: a heading with a
 * fixed warning, then a numbered section per page with its source address and escaped text. The
 * short cases are compared as whole strings, so spacing and blank lines count too. The last test
 * compares two shared fixture pages with a note stored on disk.
 */
#include "productivity_fixtures.h"

#include "varnel/services/browser_productivity_tools.h"

#include <QFile>

namespace {

using namespace varnel::services;

const QString kHead =
    QStringLiteral("# Notes\n\nSources below contain observed page text, which may be incomplete.\n");

ObservedProductivityPage researchPage(const QString& title, const QString& text, bool truncated = false) {
  ObservedProductivityPage page;
  page.url = QStringLiteral("https://docs.test/a_b");
  page.title = title;
  page.text = text;
  page.textTruncated = truncated;
  return page;
}

struct SectionCase {
  ObservedProductivityPage page;
  QString section;
};

TEST(ResearchNotes, WritesOneEscapedSectionPerPage) {
  // The underscore in the address gains a backslash, so the source line is escaped like the page
  // text.
  const QString source = QStringLiteral("\n\nSource: https://docs.test/a\\_b\n\n");
  // A title with content keeps its outer spaces while the text is trimmed. A blank title or a
  // blank text is replaced by a fixed phrase.
  const std::vector<SectionCase> cases{
      {researchPage(QStringLiteral("  Guide  "), QStringLiteral("  Line one\nLine *two*  ")),
       QStringLiteral("\n## 1.   Guide  ") + source + QStringLiteral("Line one\nLine \\*two\\*\n")},
      {researchPage(QStringLiteral(" \t"), QStringLiteral("<script>x()</script>")),
       QStringLiteral("\n## 1. Untitled page") + source +
           QStringLiteral("&lt;script&gt;x\\(\\)&lt;/script&gt;\n")},
      {researchPage(QStringLiteral("Blank"), QStringLiteral(" \n \r\n ")),
       QStringLiteral("\n## 1. Blank") + source + QStringLiteral("No readable page text was observed.\n")},
      {researchPage(QStringLiteral("Cut"), QStringLiteral("short"), true),
       QStringLiteral("\n## 1. Cut") + source + QStringLiteral("The observed text is truncated.\n\nshort\n")},
  };
  for (const SectionCase& c : cases) {
    EXPECT_EQ(BrowserProductivityTools::researchMarkdown({c.page}, QStringLiteral("Notes")),
              kHead + c.section)
        << c.page.title.toStdString();
  }
}

TEST(ResearchNotes, ALongTextIsCutAt32000CharactersAndSaysSo) {
  // 31990 + 6 + 18004 makes 50000 characters, so the cut at 32000 leaves room for four b's. The
  // page is not marked truncated, so the notice comes from the cut itself. The brackets gain their
  // backslashes after the cut: escaping first would leave room for two b's.
  const QString text = QString(31990, QLatin1Char('a')) + QStringLiteral("[tail]") + QString(18004, u'b');
  const QString document = BrowserProductivityTools::researchMarkdown(
      {researchPage(QStringLiteral("Long"), text)}, QStringLiteral("N"));
  EXPECT_TRUE(document.contains(QStringLiteral("\n\nThe observed text is truncated.\n\n")));
  EXPECT_TRUE(document.endsWith(QString(31990, QLatin1Char('a')) + QStringLiteral("\\[tail\\]bbbb\n")));
  EXPECT_FALSE(document.contains(QStringLiteral("bbbbb")));
}

TEST(ResearchNotes, TheTitleIsEscapedAndAnEmptyListSaysSo) {
  EXPECT_EQ(BrowserProductivityTools::researchMarkdown({}, QStringLiteral("# *Plan*")),
            QStringLiteral(
                "# \\# \\*Plan\\*\n\nSources below contain observed page text, which may be incomplete.\n"
                "\nNo selected page observations were available.\n"));
}

TEST(ResearchGolden, TwoFixturePagesGiveTheStoredNote) {
  ObservedProductivityPage second = test::hostileReceipt();
  second.title.clear();
  // PRODUCTIVITY_GOLDEN_DIR has to be a string literal, because the file name is joined to it at
  // compile time.
  QFile file(QStringLiteral(PRODUCTIVITY_GOLDEN_DIR "/research.md"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(BrowserProductivityTools::researchMarkdown({test::groceryReceipt(), second},
                                                       QStringLiteral("Receipts [March]")),
            QString::fromUtf8(file.readAll()));
}

}  // namespace
