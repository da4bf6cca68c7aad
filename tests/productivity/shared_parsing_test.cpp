/*
 * Checks the helpers that turn raw page text into usable values: Markdown escaping, metadata
 * lookup, line splitting and money reading, and the page limit of the exports. Most of it is
 * tables of input and expected result. The money table runs as a parameterized test, where the
 * amount, the currency and the ordered list of notes must all match, because a doubtful reading is
 * returned with a note instead of being refused.
 */
#include "productivity_fixtures.h"

#include "foundation/errors.h"
#include "varnel/services/browser_productivity_tools.h"
#include "varnel/services/money_reading.h"
#include "varnel/services/productivity_text.h"

namespace {

using namespace varnel::services;
using productivity::markdownText;
using productivity::parseMoney;

struct EscapeCase {
  QString input;
  QString escaped;
};

TEST(MarkdownText, EscapesInTheFixedOrder) {
  // Backslashes must be doubled before the other marks gain theirs, or the added ones would be
  // doubled too. Likewise & goes before < and >, or the & of a fresh &lt; would be escaped again.
  // Control characters are dropped, except tab, line feed and carriage return.
  const std::vector<EscapeCase> cases{
      {QStringLiteral("a\\b & <x> [y]"), QStringLiteral("a\\\\b &amp; &lt;x&gt; \\[y\\]")},
      {QStringLiteral("# Title *bold* _u_ `c` {b} (p) !i |t|"),
       QStringLiteral("\\# Title \\*bold\\* \\_u\\_ \\`c\\` \\{b\\} \\(p\\) \\!i \\|t\\|")},
      {QStringLiteral("bell\x07 tab\t lf\n cr\r vt\x0b ff\x0c esc\x1b"),
       QStringLiteral("bell tab\t lf\n cr\r vt ff esc")},
      {QString(QChar(u'\0')) + QStringLiteral("x"), QStringLiteral("x")},
      {QStringLiteral("- + . ~ > 1."), QStringLiteral("- + . ~ &gt; 1.")},
      // An entity written by the page stays visible as text instead of turning into a character.
      {QStringLiteral("&lt;script&gt;"), QStringLiteral("&amp;lt;script&amp;gt;")},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(markdownText(c.input), c.escaped) << c.input.toStdString();
}

TEST(Metadata, TriesKeysInOrderIgnoringCaseAndSkipsBlankValues) {
  ObservedProductivityPage page;
  page.metadata = {{QStringLiteral("seller"), QStringLiteral("Second")},
                   {QStringLiteral("merchant"), QStringLiteral("  ")},
                   {QStringLiteral("Merchant"), QStringLiteral("  First  ")}};
  // The order of the requested keys decides: seller has a value as well, but merchant is asked
  // first. Its blank entry is passed over for the one spelled Merchant, whose value comes back
  // trimmed.
  EXPECT_EQ(productivity::metadata(page, {"merchant", "seller"}), QStringLiteral("First"));
  EXPECT_EQ(productivity::metadata(page, {"SELLER"}), QStringLiteral("Second"));
  EXPECT_EQ(productivity::metadata(page, {"store"}), std::nullopt);
}

TEST(Lines, SplitAtRunsOfLineBreaksTrimmedWithoutEmptyParts) {
  // A lone carriage return splits as well, and the part holding just spaces is dropped because it
  // is empty once trimmed.
  EXPECT_EQ(productivity::lines(QStringLiteral("  a \r\n\r\n b\rc\n\n  \n")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

// A null pageCurrency means the page gave no currency, and a null currency means none may be
// established. Without an amount the text must be refused, and the currency and notes of that case
// are not looked at.
struct MoneyCase {
  const char* text;
  const char* pageCurrency;
  std::optional<double> amount;
  const char* currency;
  QStringList notes;
};

// Given for a bare $ or ¥, in place of the general note below. A prefix settles it: "US$12" reads
// as USD with no note.
const QString kAmbiguousPrice =
    QStringLiteral("The currency symbol is ambiguous; a currency code was not established.");
// Follows a conflict note when the conflict leaves the currency open, so the order in the expected
// lists matters.
const QString kNoCurrency = QStringLiteral("Currency was not established from the observed total.");
// "1.234" is read as 1.234 with this note, while "1,234" is taken as 1234 without one.
// "12,345.678" has no note either, since the comma already does the grouping.
const QString kThreeDigits =
    QStringLiteral("Three digits after the decimal separator make the amount format uncertain.");
// "1.234.567" cannot have two decimal points, so it becomes 1234567. "1.23.4" has groups of the
// wrong size and is refused.
const QString kGrouping =
    QStringLiteral("Amount punctuation was interpreted as thousands grouping; verify the amount.");
// The page's own currency counts here: "12.50 USD" on a EUR page keeps its amount but loses the
// currency. The same code in another case, as in "USD 12 usd", is no conflict.
const QString kCodeConflict = QStringLiteral("Conflicting currency codes were observed.");
// Also used for two symbols without a code, as in "€ 5 £".
const QString kSymbolConflict = QStringLiteral("Currency code and symbol conflict; verify the currency.");
const QString kUnknownMetadata = QStringLiteral("The page currency metadata was not recognized.");

class MoneyReading : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(MoneyReading, ReadsAmountCurrencyAndNotes) {
  const MoneyCase& c = GetParam();
  const auto money = parseMoney(test::text(c.text),
                                c.pageCurrency ? std::optional(test::text(c.pageCurrency)) : std::nullopt);
  // Must stop the test on a mismatch, as the lines below dereference both optionals.
  ASSERT_EQ(money.has_value(), c.amount.has_value());
  if (!money) return;
  EXPECT_DOUBLE_EQ(money->amount, *c.amount);
  EXPECT_EQ(money->currency, c.currency ? std::optional(test::text(c.currency)) : std::nullopt);
  EXPECT_EQ(money->notes, c.notes);
}

// Parentheses negate when they enclose the whole text: "(GBP 45.00)" is -45, but "(45.00) GBP"
// stays 45. Two separate amounts, as in "2 x 5.00", are refused, while the digits in "SKU12" do
// not count as one. Test names come from the position in this list, so a case added in the middle
// renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoneyReading,
    ::testing::Values(
        MoneyCase{"USD 1,234.56", nullptr, 1234.56, "USD", {}},
        MoneyCase{"1.234,56 €", nullptr, 1234.56, "EUR", {}},
        MoneyCase{"₹1,23,456", nullptr, 123456, "INR", {}},
        MoneyCase{"1 234,56 EUR", nullptr, 1234.56, "EUR", {}},
        MoneyCase{"1\u00a0234\u202f567 EUR", nullptr, 1234567, "EUR", {}},
        MoneyCase{"12 34 EUR", nullptr, std::nullopt, nullptr, {}},
        MoneyCase{"US$12", nullptr, 12, "USD", {}}, MoneyCase{"C$ 7", nullptr, 7, "CAD", {}},
        MoneyCase{"A$7", nullptr, 7, "AUD", {}},
        MoneyCase{"$12.50", nullptr, 12.5, nullptr, {kAmbiguousPrice}},
        MoneyCase{"¥500", nullptr, 500, nullptr, {kAmbiguousPrice}},
        MoneyCase{"12.50", nullptr, 12.5, nullptr, {kNoCurrency}},
        MoneyCase{"1.234", "USD", 1.234, "USD", {kThreeDigits}},
        MoneyCase{"1.234.567", "USD", 1234567, "USD", {kGrouping}},
        MoneyCase{"1.23.4", "USD", std::nullopt, nullptr, {}}, MoneyCase{"12,50", "EUR", 12.5, "EUR", {}},
        MoneyCase{"1,234", "USD", 1234, "USD", {}}, MoneyCase{"12,5", "EUR", std::nullopt, nullptr, {}},
        MoneyCase{"12,34.56", "USD", std::nullopt, nullptr, {}},
        MoneyCase{"12,345.678", "USD", 12345.678, "USD", {}},
        MoneyCase{"1.234.5,6", "EUR", std::nullopt, nullptr, {}},
        MoneyCase{"(45.00) GBP", nullptr, 45, "GBP", {}}, MoneyCase{"(GBP 45.00)", nullptr, -45, "GBP", {}},
        MoneyCase{"-45.00 USD", nullptr, -45, "USD", {}}, MoneyCase{"+12 USD", nullptr, 12, "USD", {}},
        MoneyCase{"12.50 USD", "EUR", 12.5, nullptr, {kCodeConflict, kNoCurrency}},
        MoneyCase{"USD 12 usd", nullptr, 12, "USD", {}},
        MoneyCase{"€12 USD", nullptr, 12, nullptr, {kSymbolConflict, kNoCurrency}},
        MoneyCase{"€ 5 £", nullptr, 5, nullptr, {kSymbolConflict, kNoCurrency}},
        MoneyCase{"CAD 10 / USD 8", nullptr, std::nullopt, nullptr, {}},
        MoneyCase{"2 x 5.00", nullptr, std::nullopt, nullptr, {}},
        MoneyCase{"Total due", "USD", std::nullopt, nullptr, {}},
        MoneyCase{"SKU12 costs 5 USD", nullptr, 5, "USD", {}}, MoneyCase{"$5", " usd ", 5, "USD", {}},
        MoneyCase{"5.00", "XYZ", 5, nullptr, {kNoCurrency, kUnknownMetadata}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(PageLimit, TwentyPagesPassAndTwentyOneAreRefusedByEveryExport) {
  const QList<ObservedProductivityPage> twenty(20, test::pageWithText("Total: 5 USD"));
  EXPECT_EQ(BrowserProductivityTools::receiptExpenses(twenty).rows.size(), 20);
  EXPECT_EQ(BrowserProductivityTools::compareShopping(twenty).rows.size(), 20);
  const QList<ObservedProductivityPage> tooMany(21, test::pageWithText("Total: 5 USD"));
  // The failure added here is not fatal, so the remaining exports are still tried. An exception of
  // another type is not caught and fails the test.
  const auto expectRefused = [](const auto& call) {
    try {
      call();
      ADD_FAILURE() << "not refused";
    } catch (const foundation::FormatError& error) {
      EXPECT_EQ(error.message(), QStringLiteral("Select at most 20 pages for one export."));
    }
  };
  expectRefused([&] { BrowserProductivityTools::receiptExpenses(tooMany); });
  expectRefused([&] { BrowserProductivityTools::compareShopping(tooMany); });
  expectRefused([&] { BrowserProductivityTools::researchMarkdown(tooMany, QStringLiteral("Notes")); });
}

}  // namespace
