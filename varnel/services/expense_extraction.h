#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::services {

// The expense of one receipt page. Whatever could not be read without guessing stays empty, with a
// review note saying why.
struct ExpenseRow {
  // "Unknown" when nothing was observed.
  QString merchant{};
  // YYYY-MM-DD.
  std::optional<QString> date{};
  std::optional<double> amount{};
  // A three-letter code.
  std::optional<QString> currency{};
  // The invoice, receipt or order number as observed.
  std::optional<QString> reference{};
  QString sourceUrl{};
  QString sourceTitle{};
  // The page line the total was read from; empty when none was.
  QString evidence{};
  QStringList notes{};
};

// One row per receipt page, in page order.
struct ExpenseExtraction {
  QList<ExpenseRow> rows{};

  // A CSV document that a spreadsheet opens without running anything from the pages.
  QString toCsv() const;
};

}  // namespace varnel::services
