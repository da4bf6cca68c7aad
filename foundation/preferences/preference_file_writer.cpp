#include "foundation/preferences/preference_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtDebug>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace foundation {

namespace {

const QString kTemporaryMark = QStringLiteral(".varnel-save-");
constexpr qsizetype kRandomLength = 6;

// What lstat says is at the path: nothing, a regular file, a symbolic link, or something else.
enum class PathKind { Missing, File, Link, Other };

PathKind pathKind(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
    return errno == ENOENT ? PathKind::Missing : PathKind::Other;
  }
  if (S_ISLNK(info.st_mode)) {
    return PathKind::Link;
  }
  return S_ISREG(info.st_mode) ? PathKind::File : PathKind::Other;
}

PreferenceFileWriter::Outcome failed(const QString& sentence) {
  qWarning().noquote() << sentence;
  return {false, sentence};
}

// Creates the folder when it is missing and makes it private to the user; the sentence says why not.
QString prepareFolder(const QString& folder) {
  const QByteArray name = QFile::encodeName(folder);
  if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
    return QStringLiteral("Settings cannot be saved: the folder %1 could not be created.").arg(folder);
  }
  if (::chmod(name.constData(), 0700) != 0 || ::access(name.constData(), W_OK | X_OK) != 0) {
    return QStringLiteral("Settings cannot be saved: the folder %1 cannot be written.").arg(folder);
  }
  return {};
}

// The rename is only durable once the folder entry is on disk too.
void syncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

PreferenceFileWriter::Outcome PreferenceFileWriter::write(const QString& path, const QByteArray& text) {
  const QString folder = QFileInfo(path).absolutePath();
  if (const QString problem = prepareFolder(folder); !problem.isEmpty()) {
    return failed(problem);
  }
  const PathKind kind = pathKind(path);
  if (kind == PathKind::Link || kind == PathKind::Other) {
    return failed(QStringLiteral("Settings cannot be saved: %1 is not an ordinary file.").arg(path));
  }
  QTemporaryFile temporary(path + kTemporaryMark + QString(kRandomLength, u'X'));
  if (!temporary.open()) {
    return failed(QStringLiteral("Settings cannot be saved: %1.").arg(temporary.errorString()));
  }
  const int fd = temporary.handle();
  if (::fchmod(fd, 0600) != 0 || temporary.write(text) != text.size() || !temporary.flush() ||
      ::fsync(fd) != 0) {
    return failed(QStringLiteral("Settings cannot be saved: writing %1 failed.").arg(path));
  }
  std::error_code error;
  std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                          QFile::encodeName(path).toStdString(), error);
  if (error) {
    return failed(
        QStringLiteral("Settings cannot be saved: %1.").arg(QString::fromStdString(error.message())));
  }
  temporary.setAutoRemove(false);
  syncFolder(folder);
  return {true, {}};
}

bool PreferenceFileWriter::isLeftover(const QString& fileName, const QString& name) {
  const QString prefix = fileName + kTemporaryMark;
  if (!name.startsWith(prefix) || name.size() != prefix.size() + kRandomLength) {
    return false;
  }
  const QStringView random = QStringView(name).sliced(prefix.size());
  return std::all_of(random.begin(), random.end(), [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
  });
}

}  // namespace foundation
