/*
 * Renders a finished comparison as Markdown: a title, a table with one row per offer, then the
 * sources and notes below it. The helpers turn missing values into words, and cell() makes each
 * value fit a table row. Nothing is ranked here; the rows keep their given order.
 */
#include "varnel/services/shopping_comparison.h"

#include "foundation/regex.h"
#include "varnel/services/productivity_text.h"

namespace varnel::services {

namespace {

using productivity::markdownText;

// An escaped value that keeps its table row on one line.
QString cell(const QString& value) {
  // "\r\n" stands first so that the pair becomes one break, not two.
  static const foundation::Regex lineBreak(QStringLiteral("\\r\\n|\\n|\\r"), u"g");
  // The tag goes in after escaping, so markdownText() does not see it.
  return lineBreak.replace(markdownText(value), QStringLiteral("<br>"));
}

// Absent or empty variant parts are skipped, leaving no stray separator: "Phone", "Black" and "128
// GB" without a size give "Phone / Black / 128 GB".
QString productCell(const ShoppingRow& row) {
  QStringList parts{row.product};
  for (const auto& part : {row.color, row.storage, row.size}) {
    if (part && !part->isEmpty()) parts.append(*part);
  }
  return parts.join(QStringLiteral(" / "));
}

// 1299.5 with "INR" gives "INR 1299.50"; without a price the currency is dropped as well.
QString priceCell(const ShoppingRow& row) {
  if (!row.price) return QStringLiteral("Unknown");
  return row.currency.value_or(QStringLiteral("Unknown currency")) + QLatin1Char(' ') +
         QString::number(*row.price, 'f', 2);
}

}  // namespace

QString ShoppingComparison::toMarkdown() const {
  QStringList lines{
      QStringLiteral("# Shopping comparison"), QString(),
      QStringLiteral(
          "| Product / variant | Seller / site | Ordinary item price | Bank / card offer | Exchange "
          "offer | Availability |"),
      QStringLiteral("| --- | --- | ---: | --- | --- | --- |")};
  for (const ShoppingRow& row : rows) {
    // The order must match the header's six columns.
    const QStringList cells{cell(productCell(row)),
                            cell(row.site),
                            cell(priceCell(row)),
                            cell(row.bankOffer.value_or(QStringLiteral("Not verified"))),
                            cell(row.exchangeOffer.value_or(QStringLiteral("Not verified"))),
                            cell(row.availability.value_or(QStringLiteral("Unknown")))};
    lines.append(QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
  }
  // A second pass, because these lines between the rows would break up the table.
  for (const ShoppingRow& row : rows) {
    lines << QString() << QStringLiteral("Source: ") + markdownText(row.sourceUrl);
    if (!row.priceEvidence.isEmpty())
      lines << QStringLiteral("Price evidence: ") + markdownText(row.priceEvidence);
    for (const QString& note : row.notes) lines << QStringLiteral("- ") + markdownText(note);
  }
  if (lowestPriceSource) {
    lines << QString()
          << QStringLiteral("Lowest observed item price among verified matching in-stock offers: ") +
                 markdownText(*lowestPriceSource);
  }
  for (const QString& note : notes) lines << QString() << markdownText(note);
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace varnel::services
