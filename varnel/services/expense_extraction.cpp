/*
 * Flattens receipt rows into a nine-column table, headings first and then the rows in their order,
 * and leaves the CSV text itself to BrowserProductivityTools::csv.
 */
#include "varnel/services/expense_extraction.h"

#include "varnel/services/browser_productivity_tools.h"

namespace varnel::services {

namespace {

using Value = BrowserProductivityTools::CsvValue;

// An absent text becomes a default cell, not an empty string.
Value optionalText(const std::optional<QString>& text) { return text ? Value(*text) : Value(); }

}  // namespace

QString ExpenseExtraction::toCsv() const {
  QList<QList<Value>> table{{QStringLiteral("Merchant"), QStringLiteral("Date"), QStringLiteral("Amount"),
                             QStringLiteral("Currency"), QStringLiteral("Receipt reference"),
                             QStringLiteral("Source URL"), QStringLiteral("Source title"),
                             QStringLiteral("Observed evidence"), QStringLiteral("Review notes")}};
  for (const ExpenseRow& row : rows) {
    // Cells must keep the order of the headings above, since nothing ties them together. The
    // amount is passed as a number, and the notes share one cell.
    table.append({row.merchant, optionalText(row.date), row.amount ? Value(*row.amount) : Value(),
                  optionalText(row.currency), optionalText(row.reference), row.sourceUrl, row.sourceTitle,
                  row.evidence, row.notes.join(QLatin1Char(' '))});
  }
  return BrowserProductivityTools::csv(table);
}

}  // namespace varnel::services
