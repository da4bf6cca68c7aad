#pragma once

#include "foundation/time.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace varnel::storage {
class LocalStore;
}

namespace varnel::app {

// The privacy center's export of regular browsing records: history, bookmarks, reading list, recent
// searches and the download records of regular tabs, as one indented JSON file. Every list keeps its
// first 100 records. Titles, names and search texts have secrets, tokens and card numbers masked and
// addresses lose their credentials and fragments; ids, times, statuses and the format id stay as
// stored, since masking them would only damage the records.
class BrowsingDataExport {
 public:
  static constexpr const char* kFormat = "varnel-browser-data";
  static constexpr int kVersion = 1;
  static constexpr int kMaxRecords = 100;
  static inline const QString kFileName = QStringLiteral("varnel-browser-data.json");

  // The whole file, read from the store one list after another. Raises the store's failures.
  static QCoro::Task<QByteArray> build(storage::LocalStore& store, foundation::Time exportedAt);

  // Replaces the file at `path` atomically with `bytes`, readable by the user alone. On failure it
  // raises StateError and leaves an earlier file as it was, with no partial file beside it.
  static void write(const QString& path, const QByteArray& bytes);
};

}  // namespace varnel::app
