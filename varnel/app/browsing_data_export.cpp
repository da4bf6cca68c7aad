/*
 * Turns stored browsing records into a JSON file in two separate steps. build() awaits the store's
 * lists one by one, passes their texts and addresses through PrivacyRedactor and returns the
 * encoded bytes. write() knows nothing of the records and puts given bytes on disk through a
 * temporary file.
 */
#include "varnel/app/browsing_data_export.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/storage/local_store.h"

#include <QSaveFile>

#include <unistd.h>

#include <sys/stat.h>

namespace varnel::app {

namespace {

using foundation::Json;
using security::PrivacyRedactor;

Json text(const QString& value) { return foundation::jsonString(PrivacyRedactor::text(value)); }
Json address(const QString& value) { return foundation::jsonString(PrivacyRedactor::url(value)); }

template <typename T, typename Encode>
Json firstRecords(const QList<T>& records, Encode encode) {
  Json list = Json::array();
  // Takes records from the front, so the store's order decides which survive: of 130, indexes 0 to
  // 99 are kept.
  for (qsizetype i = 0; i < records.size() && i < BrowsingDataExport::kMaxRecords; ++i) {
    list.push_back(encode(records[i]));
  }
  return list;
}

}  // namespace

QCoro::Task<QByteArray> BrowsingDataExport::build(storage::LocalStore& store, foundation::Time exportedAt) {
  const QList<HistoryEntry> history = co_await store.loadHistory();
  const QList<Bookmark> bookmarks = co_await store.loadBookmarks();
  const QList<ReadingListItem> readingList = co_await store.loadReadingList();
  const QStringList searches = co_await store.loadRecentSearches();
  const QList<DownloadItem> allDownloads = co_await store.loadDownloads();
  QList<DownloadItem> downloads;
  // Private downloads go before the cap is applied. With 100 private records ahead of 30 regular
  // ones, the export holds those 30; capping first would leave none.
  for (const DownloadItem& item : allDownloads) {
    if (!item.isPrivate) downloads.append(item);
  }

  Json file = Json::object();
  file["format"] = kFormat;
  file["version"] = kVersion;
  file["exportedAt"] = foundation::jsonString(exportedAt.toUtc().toIso8601());
  file["history"] = firstRecords(history, [](const HistoryEntry& entry) {
    // Borrows visitedAt from the entry's own JSON, so the export writes the time just as toJson()
    // does.
    const Json stored = entry.toJson();
    return Json{
        {"url", address(entry.url)}, {"title", text(entry.title)}, {"visitedAt", stored["visitedAt"]}};
  });
  file["bookmarks"] = firstRecords(bookmarks, [](const Bookmark& bookmark) {
    return Json{{"url", address(bookmark.url)}, {"title", text(bookmark.title)}};
  });
  file["readingList"] = firstRecords(readingList, [](const ReadingListItem& item) {
    // Starts from the full stored object and overwrites two fields, so a field added to toJson()
    // appears here unmasked unless it gets its own line.
    Json stored = item.toJson();
    stored["url"] = address(item.url);
    stored["title"] = text(item.title);
    return stored;
  });
  file["recentSearches"] = firstRecords(searches, [](const QString& search) { return text(search); });
  file["downloads"] = firstRecords(downloads, [](const DownloadItem& item) {
    return Json{{"name", text(item.fileName)},
                {"url", address(item.url)},
                {"status", foundation::jsonString(downloadStatusName(item.status))}};
  });
  // The replace handler swaps invalid UTF-8 for U+FFFD, where the default one would throw and lose
  // the whole export.
  const std::string encoded = file.dump(2, ' ', false, Json::error_handler_t::replace);
  co_return QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size()));
}

void BrowsingDataExport::write(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    throw foundation::StateError(QStringLiteral("The export file could not be created."));
  }
  // The order matters: permissions are narrowed before the first byte is written, flush() hands
  // Qt's buffer to the system, and fsync() can then push it to disk. A short write counts as
  // failure.
  if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0 || file.write(bytes) != bytes.size() || !file.flush() ||
      ::fsync(file.handle()) != 0) {
    file.cancelWriting();
    throw foundation::StateError(QStringLiteral("The export file could not be written."));
  }
  // The target path changes here, when the temporary file is renamed over it; until then an
  // earlier export stays in place.
  if (!file.commit()) {
    throw foundation::StateError(QStringLiteral("The export file could not be saved."));
  }
}

}  // namespace varnel::app
