#pragma once

#include "varnel_core/download_item.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace varnel::pages {

// What the downloads page lists for one privacy mode, category and search text.
struct DownloadsView {
  static inline const QStringList kCategories = {QStringLiteral("All"),      QStringLiteral("Documents"),
                                                 QStringLiteral("Images"),   QStringLiteral("Media"),
                                                 QStringLiteral("Archives"), QStringLiteral("Other")};

  // The downloads of the mode, running and finished alike.
  QList<DownloadItem> visible;
  // Active and pending transfers, never filtered.
  QList<DownloadItem> active;
  // Finished, failed and cancelled downloads of the category that match the search.
  QList<DownloadItem> history;
  // Bytes of the completed visible downloads.
  qint64 totalBytes = 0;

  static DownloadsView of(const QList<DownloadItem>& downloads, bool privateView, const QString& category,
                          const QString& query);
  // Names and types compare lower-cased; a download may fall in several categories, and "Other" takes
  // those in none. Any unknown category matches everything.
  static bool matchesCategory(const DownloadItem& item, const QString& category);
};

}  // namespace varnel::pages
