/*
 * Checks the text and layout rules shared by the browser's internal pages, first as plain
 * PageKitRules calls and then on real widgets. The limit for the scaffold's header is tested both
 * ways: as a number, and by resizing a page across it. The widget tests set a size before they
 * read anything back, because what a label or page shows depends on the room it has. The row's
 * time text also depends on clock, zone and locale, so that test fixes all three.
 */
#include "foundation/clock.h"
#include "varnel/browser/widgets/page_kit/browser_page_scaffold.h"
#include "varnel/browser/widgets/page_kit/page_kit_rules.h"
#include "varnel/browser/widgets/page_kit/page_row.h"
#include "varnel/browser/widgets/page_kit/varnel_meta_row.h"
#include "varnel_design/kit/elided_label.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

using varnel::browser::PageKitRules;

// Parts that are empty or only white space go together with their separator, so a gap in the
// middle never leaves two dots in a row, and a list of blanks gives an empty text.
TEST(PageKitRules, MetaTextKeepsOnlyPartsWithSomethingToSay) {
  struct Case {
    QStringList parts;
    QString joined;
  };
  const Case cases[] = {
      {{"example.com", "Work", "9:05 AM"}, "example.com  \u00B7  Work  \u00B7  9:05 AM"},
      {{"example.com", "", "9:05 AM"}, "example.com  \u00B7  9:05 AM"},
      {{"  ", "\t", ""}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageKitRules::metaText(c.parts), c.joined) << c.parts.join('|').toStdString();
  }
}

TEST(PageKitRules, PageRowMetaNamesTheSiteTheNoteAndTheLocalTime) {
  foundation::FakeClock clock(foundation::Time::parse(u"2026-03-01T12:00:00Z"), QTimeZone("Asia/Kolkata"));
  // The override holds until the end of the test and gives the rules the Indian time zone whatever
  // the machine uses.
  foundation::ClockOverride fixed(clock);
  // A default-built QLocale is a copy of the current default, taken before the next line changes
  // it. The guard puts it back on every way out, so later tests do not run in US English.
  const QLocale userLocale;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(userLocale); });
  // 18:35 UTC is five past midnight in India.
  const auto late = foundation::Time::parse(u"2026-03-01T18:35:00Z");
  EXPECT_EQ(PageKitRules::pageRowMeta("data:text/plain,hi", std::nullopt, std::nullopt), "Inline content");
  EXPECT_EQ(PageKitRules::pageRowMeta("https://www.example.com/a", QString(), late),
            "example.com  \u00B7  12:05 AM");
  EXPECT_EQ(PageKitRules::pageRowMeta("https://example.com/", QString("Saved"), std::nullopt),
            "example.com  \u00B7  Saved");
}

// The header needs both at least 300 pixels and a subtitle. The limit of 900 switches title and
// insets together: below it the title is centred with 18 all round, from 900 on it is not and the
// insets are 28 and 24.
TEST(PageKitRules, ScaffoldHeaderNeedsRoomAndASubtitle) {
  EXPECT_TRUE(PageKitRules::showsScaffoldHeader(300, "Your data"));
  EXPECT_FALSE(PageKitRules::showsScaffoldHeader(299, "Your data"));
  EXPECT_FALSE(PageKitRules::showsScaffoldHeader(800, ""));
  EXPECT_TRUE(PageKitRules::centresScaffoldTitle(899));
  EXPECT_FALSE(PageKitRules::centresScaffoldTitle(900));
  EXPECT_EQ(PageKitRules::scaffoldHeaderInsets(900), QMargins(28, 24, 28, 24));
  EXPECT_EQ(PageKitRules::scaffoldHeaderInsets(899), QMargins(18, 18, 18, 18));
}

TEST(PageKit, AShortScaffoldShowsOnlyItsTitleBarAndBody) {
  auto* body = new QLabel("body");
  varnel::browser::BrowserPageScaffold page("Privacy policy", "How Varnel handles data", nullptr, body);
  // The header needs 300 pixels below the 56-pixel title bar.
  page.resize(1000, 356);
  page.show();
  EXPECT_FALSE(page.headerRow()->isHidden());
  page.resize(1000, 355);
  // 355 less the 56 of the title bar leaves 299, one pixel short.
  EXPECT_TRUE(page.headerRow()->isHidden());
  EXPECT_EQ(page.body(), body);
}

TEST(PageKit, TextFromPagesIsNeverTakenAsMarkup) {
  const QString title = "<h1 style=\"color:red\">Bank</h1>";
  varnel::browser::PageRow row(nullptr, false,
                               {"https://bank.example/", title, std::nullopt, std::nullopt, {}, {}, nullptr});
  // Wide enough that the title is not shortened, so the shown line can be compared with the whole
  // text, tags included.
  row.resize(4000, 60);
  row.show();
  EXPECT_EQ(row.title(), title);
  EXPECT_EQ(row.findChild<varnel::design::ElidedLabel*>("page-row-title")->shownLines(), QStringList{title});
  varnel::browser::VarnelMetaRow empty({" ", ""}, nullptr);
  EXPECT_TRUE(empty.isHidden());
}

TEST(PageKit, ElidedLabelEndsItsLastLineWithAnEllipsis) {
  varnel::design::ElidedLabel label(QString("word ").repeated(60).trimmed(), 2);
  label.resize(200, 80);
  const QStringList lines = label.shownLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
  // The label's own font, since the widths must be measured as the label draws them.
  const QFontMetrics metrics(label.font());
  for (const QString& line : lines) {
    EXPECT_LE(metrics.horizontalAdvance(line), 200);
  }
}

}  // namespace
