#pragma once

#include "foundation/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::devtools {

// What the page keeps on the client, as its storage script answered: rows of [key, value] texts in the
// order the page gave them.
struct StorageData {
  QList<QStringList> local;
  QList<QStringList> session;
  QList<QStringList> cookies;

  // Nothing unless the answer is a map. Under each key only lists become rows; their items become
  // texts (null an empty one).
  static std::optional<StorageData> fromResult(const foundation::Json& decoded);
};

// A row's key and value: empty when the row is too short.
QString storageKey(const QStringList& row);
QString storageValue(const QStringList& row);

// A byte count on 1024-based units: "1023 B", "1.0 KB", "1.0 MB", "1.00 GB".
QString formatStorageBytes(qint64 count);
// "<usage> used of <quota> available to this origin", "<usage> used" without a numeric quota, nothing
// without a numeric usage.
std::optional<QString> storageEstimateText(const foundation::Json& decoded);

}  // namespace varnel::devtools
