#include "varnel/services/browser_productivity_tools.h"

#include "foundation/errors.h"
#include "foundation/regex.h"

#include <QLocale>

namespace varnel::services {

namespace {

// One export reads at most this many pages, so a report stays small enough to check by hand.
constexpr qsizetype kMaxExportPages = 20;

// Shortest text that reads back as the same number, always with a fractional digit ("12.0").
QString numberCell(double value) {
  QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

// A cell that a spreadsheet neither runs as a formula nor splits.
QString csvCell(const BrowserProductivityTools::CsvValue& value) {
  static const foundation::Regex formulaStart(QStringLiteral("^[\\s\\x00-\\x1f]*[=+@-]"));
  QString text;
  if (const auto* number = std::get_if<double>(&value)) {
    text = numberCell(*number);
  } else if (const auto* string = std::get_if<QString>(&value)) {
    text = formulaStart.test(*string) ? QLatin1Char('\'') + *string : *string;
  }
  text.remove(QChar(u'\0'));
  text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

void BrowserProductivityTools::checkPages(const QList<ObservedProductivityPage>& pages) {
  if (pages.size() > kMaxExportPages) {
    throw foundation::FormatError(QStringLiteral("Select at most 20 pages for one export."));
  }
}

QString BrowserProductivityTools::csv(const QList<QList<CsvValue>>& rows) {
  QString document;
  for (const QList<CsvValue>& row : rows) {
    QStringList cells;
    cells.reserve(row.size());
    for (const CsvValue& value : row) cells.append(csvCell(value));
    document += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
  }
  return document;
}

}  // namespace varnel::services
