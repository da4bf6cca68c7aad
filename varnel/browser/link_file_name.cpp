/*
 * Derives a file name from the last non-empty path segment of a link, with a time-based name as
 * the fallback.
 */
#include "varnel/browser/link_file_name.h"

#include "foundation/url.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/services/download_manager.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

namespace varnel::browser {

QString linkFileName(const QString& url) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  // The path stays encoded until it is split, so "a%2Fb.txt" is one segment and not two.
  const QString path = parsed ? parsed->path(QUrl::FullyEncoded) : QString();
  const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (segments.isEmpty()) {
    return QStringLiteral("download_") + QString::number(QDateTime::currentMSecsSinceEpoch());
  }
  return services::DownloadManager::sanitizeFileName(UrlCleaner::decodeFileName(segments.last()));
}

}  // namespace varnel::browser
