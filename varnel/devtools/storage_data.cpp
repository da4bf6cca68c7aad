/*
 * Converts decoded storage answers into rows of text, and usage figures into a readable sentence.
 * Estimates pass through whole and then formatStorageBytes, while the three storage lists share
 * rowsOf. Input of the wrong type yields empty rows or nullopt.
 */
#include "varnel/devtools/storage_data.h"

#include "varnel/devtools/js_result.h"

#include <algorithm>
#include <cmath>

namespace varnel::devtools {

namespace {

QList<QStringList> rowsOf(const foundation::Json& value) {
  QList<QStringList> rows;
  if (!value.is_array()) return rows;
  for (const foundation::Json& item : value) {
    // Items that are not lists are skipped, but short rows are kept; storageKey and storageValue
    // return an empty text for a missing cell.
    if (!item.is_array()) continue;
    QStringList row;
    for (const foundation::Json& cell : item) row.append(jsText(cell));
    rows.append(row);
  }
  return rows;
}

qint64 whole(const foundation::Json& number) {
  const double value = number.get<double>();
  if (!std::isfinite(value)) return 0;
  // Clamping comes before the cast because converting a double outside the range of qint64 is
  // undefined; 9.0e18 lies just inside it.
  return static_cast<qint64>(std::trunc(std::clamp(value, -9.0e18, 9.0e18)));
}

}  // namespace

std::optional<StorageData> StorageData::fromResult(const foundation::Json& decoded) {
  if (!decoded.is_object()) return std::nullopt;
  return StorageData{rowsOf(jsMember(decoded, "local")), rowsOf(jsMember(decoded, "session")),
                     rowsOf(jsMember(decoded, "cookies"))};
}

QString storageKey(const QStringList& row) { return row.value(0); }
QString storageValue(const QStringList& row) { return row.value(1); }

QString formatStorageBytes(qint64 count) {
  if (count < 1024) return QString::number(count) + QStringLiteral(" B");
  // Dividing by a floating-point constant keeps the fraction, so 1536 gives "1.5 KB".
  if (count < 1048576) return QString::number(count / 1024.0, 'f', 1) + QStringLiteral(" KB");
  if (count < 1073741824) return QString::number(count / 1048576.0, 'f', 1) + QStringLiteral(" MB");
  return QString::number(count / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

std::optional<QString> storageEstimateText(const foundation::Json& decoded) {
  const foundation::Json& usage = jsMember(decoded, "usage");
  if (!usage.is_number()) return std::nullopt;
  const foundation::Json& quota = jsMember(decoded, "quota");
  QString text = formatStorageBytes(whole(usage));
  if (quota.is_number()) {
    return text + QStringLiteral(" used of ") + formatStorageBytes(whole(quota)) +
           QStringLiteral(" available to this origin");
  }
  return text + QStringLiteral(" used");
}

}  // namespace varnel::devtools
