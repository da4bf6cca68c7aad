#include "productivity_fixtures.h"

#include "varnel/services/browser_productivity_tools.h"
#include "varnel/services/productivity_text.h"
#include "varnel/services/receipt_reading.h"

#include <QFile>

#include <vector>

namespace {

using namespace varnel::services;
using namespace varnel::services::productivity;
using Value = BrowserProductivityTools::CsvValue;

const QString kNoTotal = QStringLiteral("A single clearly labelled receipt total was not observed.");
const QString kConflict = QStringLiteral("Multiple conflicting totals were observed; amount needs review.");
const QString kNoDate = QStringLiteral("Receipt date was not observed.");
const QString kAmbiguousSymbol =
    QStringLiteral("The currency symbol is ambiguous; a currency code was not established.");

struct CandidateCase {
  const char* text;
  // "line => amount text @ weight" per candidate.
  QStringList candidates;
};

class TotalCandidates : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(TotalCandidates, TakeTheFirstFittingLabelPerLine) {
  QStringList found;
  for (const LabelledAmount& candidate : totalCandidates(lines(test::text(GetParam().text)))) {
    found.append(candidate.line + QStringLiteral(" => ") + candidate.amountText + QStringLiteral(" @ ") +
                 QString::number(candidate.weight));
  }
  EXPECT_EQ(found, GetParam().candidates);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TotalCandidates,
    ::testing::Values(CandidateCase{"Subtotal $100.00\nTax $5.00\nTotal $105.00\nAmount paid $105.00",
                                    {"Total $105.00 => $105.00 @ 1", "Amount paid $105.00 => $105.00 @ 4"}},
                      CandidateCase{"GRAND TOTAL: USD 12", {"GRAND TOTAL: USD 12 => USD 12 @ 4"}},
                      CandidateCase{"Order total = (12.00)", {"Order total = (12.00) => (12.00) @ 3"}},
                      CandidateCase{"Total amount ₹ 499", {"Total amount ₹ 499 => ₹ 499 @ 3"}},
                      CandidateCase{"Amount due -5", {"Amount due -5 => -5 @ 2"}},
                      CandidateCase{"Total\nINR 2,499", {"Total INR 2,499 => INR 2,499 @ 1"}},
                      CandidateCase{"Total due:\n  $9\nTotal\n$10",
                                    {"Total due: $9 => $9 @ 2", "Total $10 => $10 @ 1"}},
                      CandidateCase{"Total items: 3\nSubtotal: 10\nTotal # 5\nTotals 5", {}},
                      CandidateCase{"Total\nsee below", {}}, CandidateCase{"Total", {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct DateCase {
  const char* value;
  std::optional<QString> date;
  QString note;
};

class ReceiptDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(ReceiptDate, NormalisesOnlyWhatReadsOneWay) {
  QStringList notes;
  EXPECT_EQ(parseDate(test::text(GetParam().value), notes), GetParam().date);
  EXPECT_EQ(notes, GetParam().note.isEmpty() ? QStringList{} : QStringList{GetParam().note});
}

const QString kInvalid = QStringLiteral("The observed receipt date is not a valid calendar date.");
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptDate,
    ::testing::Values(
        DateCase{"2024-3-5", QStringLiteral("2024-03-05"), {}},
        DateCase{"2024/03/05 10:30", QStringLiteral("2024-03-05"), {}},
        DateCase{"5 Mar 2024", QStringLiteral("2024-03-05"), {}},
        DateCase{"5 march, 2024", QStringLiteral("2024-03-05"), {}},
        DateCase{"March 5, 2024", QStringLiteral("2024-03-05"), {}},
        DateCase{"15/03/2024", QStringLiteral("2024-03-15"), {}},
        DateCase{"03/15/2024", QStringLiteral("2024-03-15"), {}},
        DateCase{"04-04-2024", QStringLiteral("2024-04-04"), {}},
        DateCase{"03/04/2024", std::nullopt,
                 QStringLiteral("Receipt date \"03/04/2024\" is ambiguous between day/month and month/day.")},
        DateCase{"31/02/2024", std::nullopt, kInvalid}, DateCase{"1850-01-01", std::nullopt, kInvalid},
        DateCase{"2201-01-01", std::nullopt, kInvalid}, DateCase{"29 Feb 2023", std::nullopt, kInvalid},
        DateCase{"Tue, 5 Mar 2024", std::nullopt,
                 QStringLiteral("Receipt date \"Tue, 5 Mar 2024\" could not be normalized; verify it.")},
        DateCase{"5 Ma 2024", std::nullopt,
                 QStringLiteral("Receipt date \"5 Ma 2024\" could not be normalized; verify it.")},
        DateCase{"2024-03-05T10:00", std::nullopt,
                 QStringLiteral("Receipt date \"2024-03-05T10:00\" could not be normalized; verify it.")}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

ExpenseRow onlyRow(const ObservedProductivityPage& page) {
  const ExpenseExtraction extraction = BrowserProductivityTools::receiptExpenses({page});
  EXPECT_EQ(extraction.rows.size(), 1);
  return extraction.rows.value(0);
}

TEST(ReceiptExpenses, OnlyTheMostSpecificLabelGivesTheTotalAndTheCurrencyComesFromTheMetadata) {
  ObservedProductivityPage page = test::pageWithText(
      "Merchant: Corner Shop\nDate: 2024-03-05\nSubtotal $100.00\nTax $5.00\nTotal $105.00\nAmount paid "
      "$105.00");
  ExpenseRow row = onlyRow(page);
  EXPECT_EQ(row.merchant, QStringLiteral("Corner Shop"));
  EXPECT_EQ(row.amount, 105.0);
  EXPECT_EQ(row.currency, std::nullopt);
  EXPECT_EQ(row.evidence, QStringLiteral("Amount paid $105.00"));
  EXPECT_EQ(row.notes, QStringList{kAmbiguousSymbol});

  page.metadata = {{QStringLiteral("priceCurrency"), QStringLiteral("usd")}};
  row = onlyRow(page);
  EXPECT_EQ(row.currency, QStringLiteral("USD"));
  EXPECT_TRUE(row.notes.isEmpty());
}

TEST(ReceiptExpenses, ConflictingTotalsGiveNoAmountButKeepTheFirstLineAsEvidence) {
  const ExpenseRow row = onlyRow(
      test::pageWithText("Seller Acme\nGrand total: 105.00 USD\nGrand total: 110.00 USD\nTotal: 1 USD"));
  EXPECT_EQ(row.amount, std::nullopt);
  EXPECT_EQ(row.evidence, QStringLiteral("Grand total: 105.00 USD"));
  EXPECT_EQ(row.notes, (QStringList{kConflict, kNoTotal, kNoDate}));
}

TEST(ReceiptExpenses, TheSameTotalTwiceIsNoConflictButAnotherCurrencyIs) {
  EXPECT_EQ(onlyRow(test::pageWithText("Store X\nTotal: 5 USD\nTotal: USD 5.00")).amount, 5.0);
  EXPECT_EQ(onlyRow(test::pageWithText("Store X\nTotal: 5 USD\nTotal: 5 EUR")).amount, std::nullopt);
}

TEST(ReceiptExpenses, MerchantFallsBackToTheTitleWithANote) {
  ExpenseRow row = onlyRow(test::pageWithText("Total: 5 USD", "  Corner Shop receipt  "));
  EXPECT_EQ(row.merchant, QStringLiteral("Corner Shop receipt"));
  EXPECT_EQ(row.notes.value(0), QStringLiteral("Merchant is based on the page title; verify it."));
  row = onlyRow(test::pageWithText("Total: 5 USD", "   "));
  EXPECT_EQ(row.merchant, QStringLiteral("Unknown"));
  EXPECT_EQ(row.notes.value(0), QStringLiteral("Merchant was not observed."));
}

TEST(ReceiptExpenses, ReadsOnlyTheFirst32000CharactersAndSaysSo) {
  QString text = QStringLiteral("Store: A\n") + QString(31990, QLatin1Char('x'));
  text += QStringLiteral("\nTotal: 5 USD\n") + QString(8000, QLatin1Char('y'));
  ObservedProductivityPage page = test::pageWithText("");
  page.text = text;
  const ExpenseRow row = onlyRow(page);
  EXPECT_EQ(row.amount, std::nullopt);
  EXPECT_EQ(row.notes.last(),
            QStringLiteral("Page text was truncated; other receipt details may be missing."));
}

struct OneLineCase {
  const char* text;
  // "merchant|date|amount currency|reference|evidence", a missing value left empty.
  const char* expected;
};

QString describe(const ExpenseRow& row) {
  const QString amount = row.amount ? QString::number(*row.amount) : QString();
  return row.merchant + u'|' + row.date.value_or(QString()) + u'|' + amount + u' ' +
         row.currency.value_or(QString()) + u'|' + row.reference.value_or(QString()) + u'|' + row.evidence;
}

class OneLineReceipt : public ::testing::TestWithParam<OneLineCase> {};

// A page whose text is one line is read as a chain of labels from its start: each next label stands
// right where the value of the one before it ends (after an amount, a date, a reference's first word) or,
// after a name, is the next label that starts with a capital letter. Where the chain breaks, nothing
// after it is read.
TEST_P(OneLineReceipt, ReadsTheChainOfLabelsFromItsStart) {
  EXPECT_EQ(describe(onlyRow(test::pageWithText(GetParam().text, "Title"))), test::text(GetParam().expected))
      << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneLineReceipt,
    ::testing::Values(
        OneLineCase{"Merchant: Corner Cafe Date: 2026-12-10 Total: $5.75",
                    "Corner Cafe|2026-12-10|5.75 ||Total: $5.75"},
        // "Subtotal" is no label: the chain breaks after the date, and the totals after it are not read.
        OneLineCase{"Merchant: Corner Shop Date: 2024-03-05 Subtotal $100.00 Tax $5.00 Total $105.00 Amount "
                    "paid $105.00",
                    "Corner Shop|2024-03-05| ||"},
        OneLineCase{"Seller Acme Grand total: 105.00 USD Grand total: 110.00 USD Total: 1 USD",
                    "Acme|| ||Grand total: 105.00 USD"},
        OneLineCase{"Receipt Total INR 2,499 Thank you", "Title|| ||"},
        OneLineCase{"Total items: 3 Subtotal: 10", "Title|| ||"},
        OneLineCase{"Order date: 5 Mar 2024 Order number: A-17 Sold by: Fresh Mart Order total = 12 USD",
                    "Fresh Mart|2024-03-05|12 USD|A-17|Order total = 12 USD"},
        OneLineCase{"Invoice no 55 Date 2024-3-5 Amount due 7 EUR",
                    "Title|2024-03-05|7 EUR|55|Amount due 7 EUR"},
        OneLineCase{"Thanks for visiting our store today, the total was 5 dollars. Total: 5 USD",
                    "Title|| ||"},
        // An amount label takes the first amount of its value, a date label its first date; what follows
        // them up to the line's end is theirs unless a label stands right there.
        OneLineCase{
            "Merchant: Corner Cafe Date: 2026-12-10 Latte $4.50 Cookie $1.25 Total: $5.75 Visa ****4242 "
            "Thank you!",
            "Corner Cafe|2026-12-10| ||"},
        OneLineCase{"Merchant: Corner Cafe Date: 2026-12-10 Total: $5.75 (2 items)",
                    "Corner Cafe|2026-12-10|5.75 ||Total: $5.75 (2 items)"},
        OneLineCase{"Merchant: Corner Cafe Date: 2026-12-10 Total: $5.75 Card ending 4242",
                    "Corner Cafe|2026-12-10|5.75 ||Total: $5.75 Card ending 4242"},
        OneLineCase{"Total: $5.75 Visa ****4242 Date: 2026-12-10",
                    "Title||5.75 ||Total: $5.75 Visa ****4242 Date: 2026-12-10"},
        OneLineCase{"Grand Total: ₹1,299.00 Total items: 3",
                    "Title||1299 INR||Grand Total: ₹1,299.00 Total items: 3"},
        // A merchant followed by amounts cannot be told from the names of the items bought: it is left out.
        OneLineCase{"Date: 2026-12-10 Merchant: Corner Cafe Latte $4.50 Cookie $1.25 Total: $5.75",
                    "Title|2026-12-10|5.75 ||Total: $5.75"},
        OneLineCase{"Merchant: Corner Cafe Date December 10, 2026 Total: $5.75",
                    "Corner Cafe|2026-12-10|5.75 ||Total: $5.75"},
        // A label word in lower case after a name may end a longer label: the name runs on to the next
        // label, and holding what is not clearly a label, it is left out.
        OneLineCase{"Merchant: Corner Cafe Pickup date: 2026-12-20 Date: 2026-12-10 Total: $5.75",
                    "Title|2026-12-10|5.75 ||Total: $5.75"},
        // A label that holds another as its last word is a label of its own, found whole: "Sub Total" is
        // no total and "Due Date" no receipt date. "Store #1234" names no merchant.
        OneLineCase{"Sub Total: $5.00 Total: $5.75", "Title||5.75 ||Total: $5.75"},
        OneLineCase{"Sub Total $5.00 Total $5.75", "Title||5.75 ||Total $5.75"},
        OneLineCase{"Merchant: Corner Cafe Due Date: 2027-01-10 Date: 2026-12-10",
                    "Corner Cafe|2026-12-10| ||"},
        OneLineCase{"Walmart Supercenter Store #1234 Date: 2026-12-10 Total: $5.75", "Title|| ||"}));

// Pages with line breaks: a label counts at the start of a line.
INSTANTIATE_TEST_SUITE_P(
    LineBreaks, OneLineReceipt,
    ::testing::Values(OneLineCase{"Sub Total: $5.00\nTotal: $5.75", "Title||5.75 ||Total: $5.75"},
                      OneLineCase{"Walmart Supercenter Store #1234\nDate: 2026-12-10\nTotal: $5.75",
                                  "Title|2026-12-10|5.75 ||Total: $5.75"},
                      OneLineCase{"Merchant: Corner Cafe\nDue Date: 2027-01-10\nDate: 2026-12-10",
                                  "Corner Cafe|2026-12-10| ||"},
                      OneLineCase{"Merchant: Corner Cafe\nTotal: $5.75 (2 items)\nVisa ****4242",
                                  "Corner Cafe||5.75 ||Total: $5.75 (2 items)"},
                      OneLineCase{"Store: Fresh Mart 24\nTotal\n$5.75 (2 items)",
                                  "Fresh Mart 24||5.75 ||Total $5.75 (2 items)"}));

struct WrittenCase {
  const char* text;
  // As describe() gives it.
  const char* expected;
  // The notes on what is not clearly a label, in order.
  std::vector<const char*> unclear;
};

class ReceiptAsWritten : public ::testing::TestWithParam<WrittenCase> {};

// A receipt's lines read as written: a label word inside a line starts no value and says so in the
// notes; a value ends at its line's end, so an address under the merchant's name is not part of it; a
// label alone on its line takes the next line as its value.
TEST_P(ReceiptAsWritten, ReadsLabelsOnlyWhereTheyStartALine) {
  const ExpenseRow row = onlyRow(test::pageWithText(GetParam().text, "Title"));
  EXPECT_EQ(describe(row), test::text(GetParam().expected)) << GetParam().text;
  QStringList unclear;
  for (const QString& note : row.notes) {
    if (note.contains(QStringLiteral("is not clearly a receipt label"))) unclear.append(note);
  }
  QStringList expected;
  for (const char* note : GetParam().unclear) {
    expected.append(test::text(note) +
                    QStringLiteral(" is not clearly a receipt label and was not read; verify it."));
  }
  EXPECT_EQ(unclear, expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptAsWritten,
    ::testing::Values(
        WrittenCase{"Merchant: Corner Cafe\nPickup date: 2026-12-20\nDate: 2026-12-10\nTotal: $5.75",
                    "Corner Cafe|2026-12-10|5.75 ||Total: $5.75",
                    {R"("date" in "Pickup date: 2026-12-20")"}},
        WrittenCase{"Merchant: Corner Cafe\nItems total: $5.00\nTotal: $5.75",
                    "Corner Cafe||5.75 ||Total: $5.75",
                    {R"("total" in "Items total: $5.00")"}},
        WrittenCase{"Sold by: Corner Cafe\nGift card expiry date: 2027-01-01\nDate: 2026-12-10",
                    "Corner Cafe|2026-12-10| ||",
                    {R"("date" in "Gift card expiry date: 2027-01-01")"}},
        WrittenCase{"Merchant: Corner Cafe\n12 High Street, Springfield\nDate: 2026-12-10\nTotal: $5.75",
                    "Corner Cafe|2026-12-10|5.75 ||Total: $5.75",
                    {}},
        WrittenCase{"Merchant:\nCorner Cafe\n12 High Street\nDate\n10 December 2026\nOrder "
                    "number\nA-17\nTotal\n$5.75",
                    "Corner Cafe|2026-12-10|5.75 |A-17|Total $5.75",
                    {}},
        // A label alone takes the next line only where it reads as its value and starts no label.
        WrittenCase{"Merchant\nDate: 2026-12-10\nDate\nPaid\nTotal: $5.75",
                    "Title|2026-12-10|5.75 ||Total: $5.75",
                    {}},
        // Inside a line a label word starts nothing: a merchant's value that holds one is left out.
        WrittenCase{"Receipt\nMerchant: Corner Cafe Date: 2026-12-10\nTotal: $5.75",
                    "Title||5.75 ||Total: $5.75",
                    {R"("Date" in "Merchant: Corner Cafe Date: 2026-12-10")"}},
        WrittenCase{"Receipt\nTotal: $5.75 Items total: $5.00\nOrder number: A-17 Sold by: Fresh Mart",
                    "Title||5.75 ||Total: $5.75 Items total: $5.00",
                    {R"("total" in "Total: $5.75 Items total: $5.00")",
                     R"("Sold by" in "Order number: A-17 Sold by: Fresh Mart")"}},
        // A label word in a sentence, with no value after it, is no label and raises no note.
        WrittenCase{"Thanks for visiting our store today, the total was 5 dollars.\nTotal: 5 USD",
                    "Title||5 USD||Total: 5 USD",
                    {}},
        // On a one-line page what the chain of labels does not reach is said.
        WrittenCase{"Merchant: Corner Cafe Pickup date: 2026-12-20 Date: 2026-12-10 Total: $5.75",
                    "Title|2026-12-10|5.75 ||Total: $5.75",
                    {R"("date" in "Merchant: Corner Cafe Pickup date: 2026-12-20")"}},
        WrittenCase{"Walmart Supercenter Store #1234 Date: 2026-12-10 Total: $5.75",
                    "Title|| ||",
                    {R"("Date" in "Walmart Supercenter Store #1234 Date: 2026-12-10 Total: $5.75")",
                     R"("Total" in "Walmart Supercenter Store #1234 Date: 2026-12-10 Total: $5.75")"}},
        // In Title Case the words before a label word that comes again further on may make a longer label
        // ("Pickup Date", "Items Total"): the name before it and that label's value are left out.
        WrittenCase{"Merchant: Corner Cafe Pickup Date: 2026-12-20 Date: 2026-12-10 Total: $5.75",
                    "Title|2026-12-10|5.75 ||Total: $5.75",
                    {R"("Date" in "Merchant: Corner Cafe Pickup Date: 2026-12-20")"}},
        WrittenCase{"Sold by: Corner Cafe Gift Card Expiry Date: 2027-01-01 Date: 2026-12-10 Total: $5.75",
                    "Title|2026-12-10|5.75 ||Total: $5.75",
                    {R"("Date" in "Sold by: Corner Cafe Gift Card Expiry Date: 2027-01-01")"}},
        WrittenCase{"Merchant: Corner Cafe Items Total: $5.00 Total: $5.75 Date: 2026-12-10",
                    "Title|2026-12-10|5.75 ||Total: $5.75",
                    {R"("Total" in "Merchant: Corner Cafe Items Total: $5.00")"}},
        // A label right after a name's label may be the name's first word.
        WrittenCase{"Merchant: Total 24 Fitness Date: 2026-12-10 Total: $5.75",
                    "Title|2026-12-10|5.75 ||Total: $5.75",
                    {R"("Total" in "Merchant: Total 24 Fitness")"}},
        WrittenCase{"Store: Total 24 Fitness\nDate: 2026-12-10\nTotal: $5.75",
                    "Title|2026-12-10|5.75 ||Total: $5.75",
                    {R"("Total" in "Store: Total 24 Fitness")"}},
        // Every label word a line holds is named.
        WrittenCase{
            "Receipt\nItems total: $5.00 Pickup date: 2026-12-20 Order number: A-17\nTotal: $5.75",
            "Title||5.75 ||Total: $5.75",
            {R"("total" in "Items total: $5.00 Pickup date: 2026-12-20 Order number: A-17")",
             R"("date" in "Items total: $5.00 Pickup date: 2026-12-20 Order number: A-17")",
             R"("Order number" in "Items total: $5.00 Pickup date: 2026-12-20 Order number: A-17")"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ReceiptAsWritten, AMerchantFollowedByAmountsIsLeftOutWithANote) {
  for (const char* text : {"Date: 2026-12-10 Merchant: Corner Cafe Latte $4.50 Cookie $1.25 Total: $5.75",
                           "Merchant: Corner Cafe Latte $4.50 Cookie $1.25\nTotal: $5.75"}) {
    const ExpenseRow row = onlyRow(test::pageWithText(text, "Title"));
    EXPECT_EQ(row.merchant, QStringLiteral("Title")) << text;
    EXPECT_TRUE(
        row.notes.contains(QStringLiteral("The merchant in \"Corner Cafe Latte $4.50 Cookie $1.25\" "
                                          "cannot be told from the items after it and was not read; "
                                          "verify it.")))
        << row.notes.join(u'|').toStdString();
  }
}

TEST(ReceiptAsWritten, ALongLineIsQuotedAroundItsLabel) {
  const QString text = QStringLiteral("Welcome ") + QString(100, u'w') +
                       QStringLiteral(" Items total: $5.00 ") + QString(100, u'v') +
                       QStringLiteral("\nTotal: $5.75");
  ObservedProductivityPage page = test::pageWithText("");
  page.text = text;
  const ExpenseRow row = onlyRow(page);
  EXPECT_EQ(row.amount, 5.75);
  EXPECT_EQ(row.notes.last(),
            QStringLiteral("\"total\" in \"…") + QString(19, u'w') + QStringLiteral(" Items total: $5.00 ") +
                QString(41, u'v') +
                QStringLiteral("…\" is not clearly a receipt label and was not read; verify it."));
}

struct CellCase {
  Value value;
  QString cell;
};

TEST(Csv, QuotesEveryCellAndDisarmsFormulasButNeverNumbers) {
  const std::vector<CellCase> cases{
      {Value(), QStringLiteral("\"\"")},
      {Value(QStringLiteral("=SUM(A1)")), QStringLiteral("\"'=SUM(A1)\"")},
      {Value(QStringLiteral("  -2+3")), QStringLiteral("\"'  -2+3\"")},
      {Value(QStringLiteral("\t@x")), QStringLiteral("\"'\t@x\"")},
      {Value(QString(QChar(u'\x01')) + QStringLiteral("+1")), QStringLiteral("\"'\x01+1\"")},
      {Value(QString(QChar(u'\0')) + QStringLiteral("=1")), QStringLiteral("\"'=1\"")},
      {Value(QStringLiteral("a=b")), QStringLiteral("\"a=b\"")},
      {Value(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\"")},
      {Value(-45.0), QStringLiteral("\"-45.0\"")},
      {Value(12.0), QStringLiteral("\"12.0\"")},
      {Value(1234.56), QStringLiteral("\"1234.56\"")},
      {Value(0.1 + 0.2), QStringLiteral("\"0.30000000000000004\"")},
  };
  for (const CellCase& c : cases) {
    EXPECT_EQ(BrowserProductivityTools::csv({{c.value}}), c.cell + QStringLiteral("\r\n"))
        << c.cell.toStdString();
  }
  EXPECT_EQ(BrowserProductivityTools::csv({{QStringLiteral("a"), 1.5}, {Value()}}),
            QStringLiteral("\"a\",\"1.5\"\r\n\"\"\r\n"));
}

// A strict reader of the CSV the export writes: quoted cells, doubled quotes, CR LF rows.
QList<QStringList> parseCsv(const QString& document) {
  QList<QStringList> rows;
  QStringList row;
  qsizetype i = 0;
  while (i < document.size()) {
    EXPECT_EQ(document[i], u'"') << "unquoted cell at " << i;
    QString cell;
    for (++i; i < document.size(); ++i) {
      if (document[i] == u'"') {
        if (i + 1 < document.size() && document[i + 1] == u'"') {
          cell += u'"';
          ++i;
        } else {
          break;
        }
      } else {
        cell += document[i];
      }
    }
    ++i;
    row.append(cell);
    if (document.mid(i, 2) == QStringLiteral("\r\n")) {
      rows.append(row);
      row.clear();
      i += 2;
    } else {
      EXPECT_EQ(document[i], u',') << "unexpected text after a cell at " << i;
      ++i;
    }
  }
  EXPECT_TRUE(row.isEmpty()) << "the document does not end with CR LF";
  return rows;
}

TEST(ReceiptScenario, TwoReceiptsBecomeASpreadsheetSafeSheet) {
  ObservedProductivityPage grocery = test::groceryReceipt();
  ObservedProductivityPage hostile = test::hostileReceipt();
  hostile.title = QStringLiteral("=cmd");
  hostile.metadata = {{QStringLiteral("merchant"), QStringLiteral("=cmd")}};
  const QString document = BrowserProductivityTools::receiptExpenses({grocery, hostile}).toCsv();

  const QList<QStringList> rows = parseCsv(document);
  ASSERT_EQ(rows.size(), 3);
  for (const QStringList& row : rows) EXPECT_EQ(row.size(), 9);
  EXPECT_EQ(rows[0].value(0), QStringLiteral("Merchant"));
  EXPECT_EQ(rows[0].value(8), QStringLiteral("Review notes"));
  EXPECT_EQ(rows[1].value(0), QStringLiteral("Fresh Mart Ltd."));
  EXPECT_EQ(rows[1].value(2), QStringLiteral("42.5"));
  EXPECT_EQ(rows[2].value(0), QStringLiteral("'=cmd"));
  EXPECT_EQ(rows[2].value(6), QStringLiteral("'=cmd"));
  EXPECT_EQ(rows[2].value(2), QStringLiteral("2499.0"));
  EXPECT_EQ(rows[2].value(3), QStringLiteral("INR"));
  bool isNumber = false;
  rows[2].value(2).toDouble(&isNumber);
  EXPECT_TRUE(isNumber);
}

QString golden(const char* name) {
  QFile file(QStringLiteral(PRODUCTIVITY_GOLDEN_DIR "/") + QString::fromUtf8(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return QString::fromUtf8(file.readAll());
}

TEST(ReceiptGolden, TwoFixturePagesGiveTheStoredSheet) {
  const QString document =
      BrowserProductivityTools::receiptExpenses({test::groceryReceipt(), test::hostileReceipt()}).toCsv();
  EXPECT_EQ(document, golden("receipt-expenses.csv"));
}

}  // namespace
