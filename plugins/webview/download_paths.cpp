/*
 * Reserves target paths for downloads and moves held ones into place without replacing a file.
 * claim() checks both the disk and the set of claimed paths, and a path stays reserved until
 * release(). A held download is written at a holdingPath() first, and moveIntoPlace() later brings
 * it to its claimed path.
 */
#include "plugins/webview/download_paths.h"

#include "foundation/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <cerrno>
#include <cstdio>

namespace plugins::webview {

namespace {

// The last name tried is "base (9999).ext".
constexpr int kMaxNumberedCandidates = 9999;
constexpr qint64 kCopyChunk = 1 << 20;

// Into a file made new: never over one that is there, never through a link planted at its name.
bool copyToNewFile(const QString& from, const QString& to) {
  QFile source(from);
  QFile target(to);
  if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    return false;
  }
  while (!source.atEnd()) {
    const QByteArray chunk = source.read(kCopyChunk);
    // An empty chunk before the end means the read failed. The partial copy goes and the source
    // stays.
    if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
      target.remove();
      return false;
    }
  }
  // Buffered bytes may fail to reach the disk only here, so the source is removed after the flush.
  if (!target.flush()) {
    target.remove();
    return false;
  }
  source.remove();
  return true;
}

bool moveWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  // The kernel checks and renames in one step, so a file that appears meanwhile is not
  // overwritten. A rename cannot cross file systems (EXDEV), and only then is the content copied.
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  return errno == EXDEV && copyToNewFile(from, to);
}

}  // namespace

DownloadPaths::DownloadPaths(QString holdingFolder) : holdingFolder_(std::move(holdingFolder)) {
  // An empty path would stand for the current directory, so it must not reach removeRecursively().
  if (!holdingFolder_.isEmpty() && !QFileInfo(holdingFolder_).isSymLink()) {
    QDir(holdingFolder_).removeRecursively();
  }
}

QString DownloadPaths::claim(const QString& folder, const QString& name) {
  const QString safe = foundation::safeFileName(name);
  const QDir dir(folder);
  QString path = dir.filePath(safe);
  // "a.tar.gz" is numbered as "a.tar (1).gz"; a name whose only dot comes first, like ".profile",
  // has no extension and becomes ".profile (1)".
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

QString DownloadPaths::holdingPath() const {
  // A link in its place could lead anywhere.
  if (holdingFolder_.isEmpty() || QFileInfo(holdingFolder_).isSymLink() || !QDir().mkpath(holdingFolder_) ||
      !QFile::setPermissions(holdingFolder_,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
    return {};
  }
  return QDir(holdingFolder_).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// On success the returned path stays claimed; on failure `path` does too, until the caller
// releases it.
QString DownloadPaths::moveIntoPlace(const QString& held, const QString& path) {
  if (moveWithoutReplacing(held, path)) return path;
  const QFileInfo target(path);
  const QString other = claim(target.absolutePath(), target.fileName());
  if (!other.isEmpty() && moveWithoutReplacing(held, other)) {
    release(path);
    return other;
  }
  if (!other.isEmpty()) release(other);
  QFile::remove(held);
  return {};
}

bool DownloadPaths::isFree(const QString& path) const {
  // exists() follows links and is false for a broken one, so isSymLink() is asked as well.
  const QFileInfo info(path);
  const QFileInfo partial(path + kPartialSuffix);
  return !claimed_.contains(path) && !info.exists() && !info.isSymLink() && !partial.exists() &&
         !partial.isSymLink();
}

}  // namespace plugins::webview
