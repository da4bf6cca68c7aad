/*
 * Looks up the user's folders through QStandardPaths and gives nullopt where there is no usable
 * one.
 */
#include "varnel_platform/system_known_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace varnel::platform {

namespace {

std::optional<QString> location(QStandardPaths::StandardLocation type) {
  const QString path = QStandardPaths::writableLocation(type);
  if (path.isEmpty()) return std::nullopt;
  return QDir::cleanPath(path);
}

}  // namespace

std::optional<QString> SystemKnownFolders::downloads() const {
  const auto path = location(QStandardPaths::DownloadLocation);
  // A download location equal to the home folder counts as none; both paths are cleaned first, so
  // a trailing slash cannot hide the match.
  if (!path || *path == QDir::cleanPath(QDir::homePath())) return std::nullopt;
  return path;
}

std::optional<QString> SystemKnownFolders::documents() const {
  return location(QStandardPaths::DocumentsLocation);
}

}  // namespace varnel::platform
