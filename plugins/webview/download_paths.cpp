#include "plugins/webview/download_paths.h"

#include "foundation/file_names.h"

#include <QDir>
#include <QFileInfo>

namespace plugins::webview {

namespace {

constexpr int kMaxNumberedCandidates = 9999;

}  // namespace

QString DownloadPaths::claim(const QString& folder, const QString& name) {
  const QString safe = foundation::safeFileName(name);
  const QDir dir(folder);
  QString path = dir.filePath(safe);
  const qsizetype dot = safe.lastIndexOf(u'.');
  const QString base = dot > 0 ? safe.left(dot) : safe;
  const QString extension = dot > 0 ? safe.mid(dot) : QString();
  for (int n = 1; !isFree(path); ++n) {
    if (n > kMaxNumberedCandidates) return {};
    path = dir.filePath(base + QStringLiteral(" (") + QString::number(n) + u')' + extension);
  }
  claimed_.insert(path);
  return path;
}

void DownloadPaths::release(const QString& path) { claimed_.remove(path); }

bool DownloadPaths::isFree(const QString& path) const {
  const QFileInfo info(path);
  return !claimed_.contains(path) && !info.exists() && !info.isSymLink();
}

}  // namespace plugins::webview
