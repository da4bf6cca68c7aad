/*
 * Prepares a file dialog for a page's upload: a start folder that exists, and name filters built
 * by turning each accepted entry into glob patterns through the system's MIME database.
 */
#include "plugins/webview/upload_picker.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace plugins::webview {

QString uploadStartFolder() {
  const QString home = QDir::homePath();
  for (const auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation}) {
    const QString folder = QStandardPaths::writableLocation(location);
    // The desktop names the home folder itself when the user has no such folder.
    if (!folder.isEmpty() && QDir(folder) != QDir(home) && QFileInfo(folder).isDir()) return folder;
  }
  return home;
}

QStringList uploadNameFilters(const QStringList& accepted) {
  const QMimeDatabase mimes;
  QStringList patterns;
  for (const QString& entry : accepted) {
    const QString type = entry.trimmed().toLower();
    if (type.startsWith(u'.') && type.size() > 1) {
      // ".CSV" was lowered above and gives "*.csv"; a lone "." is left to the type lookup below.
      patterns << u'*' + type;
    } else if (type.endsWith(QStringLiteral("/*"))) {
      const QString family = type.chopped(1);
      for (const QMimeType& mime : mimes.allMimeTypes()) {
        if (mime.name().startsWith(family)) patterns << mime.globPatterns();
      }
    } else if (const QMimeType mime = mimes.mimeTypeForName(type); mime.isValid()) {
      patterns << mime.globPatterns();
    }
  }
  // ".png" and "image/png" both yield "*.png".
  patterns.removeDuplicates();
  if (patterns.isEmpty()) return {};
  return {QStringLiteral("Accepted types (%1)").arg(patterns.join(u' ')), QStringLiteral("All files (*)")};
}

}  // namespace plugins::webview
