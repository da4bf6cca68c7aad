#include "foundation/preferences/preference_file_writer.h"

#include "foundation/disk_refusal.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtDebug>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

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

// Each sentence starts with what is at stake, what the file keeps for the next start, then says what is
// wrong and what the user can do about it. The next change writes everything again.
QString cannotSave(const QString& reason, const QString& remedy) {
  return QStringLiteral(
             "Tabs, bookmarks, history and settings are not being saved: %1 %2, and they are saved "
             "with the next change.")
      .arg(reason, remedy);
}

PreferenceFileWriter::Outcome failed(const QString& sentence) {
  qWarning().noquote() << sentence;
  return {false, sentence};
}

// A write the system refused for want of room says so, as that is what the user can mend.
PreferenceFileWriter::Outcome failedWriting(const QString& path, int error) {
  if (error == ENOSPC || error == EDQUOT) {
    return failed(cannotSave(QStringLiteral("the disk is full."), QStringLiteral("Free some space")));
  }
  return failed(cannotSave(
      QStringLiteral("writing %1 failed (%2).").arg(path, QString::fromLocal8Bit(std::strerror(error))),
      QStringLiteral("Check that disk")));
}

// A folder the disk itself refuses is named with the disk's fault, which no access given would mend.
std::optional<QString> diskRefused(const QString& folder, int error) {
  const std::optional<DiskFault> fault = diskFault(error);
  if (!fault) {
    return std::nullopt;
  }
  const DiskFaultWords words = diskFaultWords(*fault);
  return cannotSave(QStringLiteral("the folder %1 cannot be %2: %3.")
                        .arg(folder, QLatin1String(words.cannotBe), QLatin1String(words.what)),
                    QLatin1String(words.remedy));
}

}  // namespace

QString PreferenceFileWriter::folderFailure(const QString& folder, bool created, int error) {
  if (std::optional<QString> sentence = diskRefused(folder, error)) {
    return *std::move(sentence);
  }
  if (!created) {
    return cannotSave(QStringLiteral("the folder %1 could not be created.").arg(folder),
                      QStringLiteral("Give your user write access to the folder it goes in"));
  }
  return cannotSave(QStringLiteral("the folder %1 cannot be written.").arg(folder),
                    QStringLiteral("Give your user write access to it"));
}

namespace {

// Creates the folder when it is missing and makes it private to the user; the sentence says why not.
QString prepareFolder(const QString& folder) {
  const QByteArray name = QFile::encodeName(folder);
  std::error_code error;
  if (!QFileInfo(folder).isDir() && (std::filesystem::create_directories(name.toStdString(), error), error)) {
    return PreferenceFileWriter::folderFailure(folder, false, error.value());
  }
  if (::chmod(name.constData(), 0700) != 0 || ::access(name.constData(), W_OK | X_OK) != 0) {
    return PreferenceFileWriter::folderFailure(folder, true, errno);
  }
  return {};
}

// Writes all of text to fd and syncs it; the system's error number when that fails, else 0.
int writeAndSync(int fd, const QByteArray& text) {
  for (qsizetype done = 0; done < text.size();) {
    const ssize_t count = ::write(fd, text.constData() + done, static_cast<std::size_t>(text.size() - done));
    if (count > 0) {
      done += count;
    } else if (count == 0 || errno != EINTR) {
      return count == 0 ? EIO : errno;
    }
  }
  return ::fsync(fd) == 0 ? 0 : errno;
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
    return failed(cannotSave(QStringLiteral("%1 is not an ordinary file.").arg(path),
                             QStringLiteral("Move it out of the way")));
  }
  // The file in place stays as it is until the whole new text is on disk beside it.
  QTemporaryFile temporary(path + kTemporaryMark + QString(kRandomLength, u'X'));
  if (!temporary.open()) {
    return failedWriting(path, errno);
  }
  const int fd = temporary.handle();
  if (::fchmod(fd, 0600) != 0) {
    return failedWriting(path, errno);
  }
  if (const int error = writeAndSync(fd, text); error != 0) {
    return failedWriting(path, error);
  }
  std::error_code error;
  std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                          QFile::encodeName(path).toStdString(), error);
  if (error) {
    return failedWriting(path, error.value());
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
