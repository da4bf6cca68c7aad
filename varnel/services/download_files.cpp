/*
 * Wraps the POSIX and std::filesystem calls that downloads need in blocking helpers without shared
 * state. Questions about a path answer with false or an empty optional on failure, while the steps
 * that create something throw through fail, whose access flag later selects the sentence in
 * DownloadFailures::describeError. The type tests share statusOf, and both ways of making a file
 * share openExclusive. A caller such as DownloadManager::uniquePath looks for a free name first,
 * but only the exclusive open settles whether the name is still free.
 */
#include "varnel/services/download_files.h"

#include "varnel/services/download_errors.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>

namespace varnel::services {

namespace {

constexpr mode_t kFileMode = 0666;  // before the umask: never executable

// Does not throw. A lookup that fails for another reason than absence, such as a parent folder
// that may not be searched, gives a status for which exists, isRegularFile and isDirectory all
// answer false.
std::filesystem::file_status statusOf(const QString& path) {
  std::error_code error;
  return std::filesystem::symlink_status(DownloadFiles::fsPath(path), error);
}

// Reads errno, so call it before close or any other call that may overwrite it.
std::error_code lastError() { return {errno, std::generic_category()}; }

// Opens a new file for writing; -1 (with errno set) when it exists or cannot be made.
int openExclusive(const QString& path) {
  // O_CREAT with O_EXCL makes the existence test and the creation one step, so two writers cannot
  // both get the name.
  return ::open(path.toUtf8().constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
}

}  // namespace

std::filesystem::path DownloadFiles::fsPath(const QString& path) {
  return std::filesystem::path(path.toStdString());
}

QString DownloadFiles::join(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Works on the text alone: "/a/link/../b" becomes "/a/b" wherever the link leads.
QString DownloadFiles::normalized(const QString& path) { return QDir::cleanPath(path); }

QString DownloadFiles::folderOf(const QString& path) {
  const QString clean = normalized(path);
  const qsizetype slash = clean.lastIndexOf(u'/');
  // "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
  if (slash < 0) return QStringLiteral(".");
  return slash == 0 ? QStringLiteral("/") : clean.left(slash);
}

QString DownloadFiles::nameOf(const QString& path) {
  const QString clean = normalized(path);
  // Without a slash lastIndexOf gives -1, so mid(0) returns the whole name. The root has an empty
  // name, which DownloadManager::leftoverOf rejects.
  return clean.mid(clean.lastIndexOf(u'/') + 1);
}

bool DownloadFiles::exists(const QString& path) { return std::filesystem::exists(statusOf(path)); }

bool DownloadFiles::isRegularFile(const QString& path) {
  return std::filesystem::is_regular_file(statusOf(path));
}

bool DownloadFiles::isDirectory(const QString& path) { return std::filesystem::is_directory(statusOf(path)); }

std::optional<std::uintmax_t> DownloadFiles::regularFileSize(const QString& path) {
  // file_size follows links, so the type has to be tested first; modifiedAt does the same for
  // last_write_time.
  if (!isRegularFile(path)) return std::nullopt;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(fsPath(path), error);
  if (error) return std::nullopt;
  return size;
}

std::optional<std::filesystem::file_time_type> DownloadFiles::modifiedAt(const QString& path) {
  if (!isRegularFile(path)) return std::nullopt;
  std::error_code error;
  const auto time = std::filesystem::last_write_time(fsPath(path), error);
  if (error) return std::nullopt;
  return time;
}

std::optional<foundation::Time> DownloadFiles::modifiedTime(const QString& path) {
  const auto modified = modifiedAt(path);
  if (!modified) return std::nullopt;
  // The file clock may count from another epoch than the system clock, hence the conversion. floor
  // rounds down before 1970 as well: -1500 ns becomes -2 µs, where a plain cast would give -1.
  const auto sinceEpoch = std::chrono::file_clock::to_sys(*modified).time_since_epoch();
  return foundation::Time::fromMicrosecondsSinceEpoch(
      std::chrono::floor<std::chrono::microseconds>(sinceEpoch).count(), true);
}

void DownloadFiles::makeFolder(const QString& folder) {
  std::error_code error;
  std::filesystem::create_directories(fsPath(folder), error);
  if (error) fail(QStringLiteral("The folder could not be created."), error);
  // The folder itself may be a link (a Downloads folder on another disk): what it leads to counts.
  std::error_code statError;
  // Unlike isDirectory, this call follows links. A check that itself fails also ends as "not a
  // directory".
  if (!std::filesystem::is_directory(fsPath(folder), statError)) {
    fail(QStringLiteral("The folder could not be created."),
         std::make_error_code(std::errc::not_a_directory));
  }
}

void DownloadFiles::createExclusive(const QString& path) {
  const int fd = openExclusive(path);
  if (fd < 0) fail(QStringLiteral("The file could not be created."), lastError());
  ::close(fd);
}

void DownloadFiles::writeExclusive(const QString& path, const QByteArray& bytes) {
  const int fd = openExclusive(path);
  if (fd < 0) fail(QStringLiteral("The file could not be created."), lastError());
  qsizetype written = 0;
  // One write may take only part of the bytes: if 4096 of 10000 are taken, the next call starts at
  // offset 4096 with 5904 left. Empty input skips the loop and leaves an empty file.
  while (written < bytes.size()) {
    const ssize_t step =
        ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (step < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno, so it is reported as a full disk instead of looping forever.
    if (step <= 0) {
      const std::error_code error =
          step < 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
      ::close(fd);
      // The exclusive open succeeded, so the file removed here is the one this call made.
      removeFile(path);
      fail(QStringLiteral("The file could not be written."), error);
    }
    written += step;
  }
  // Some file systems report a failed write only on close, so its result counts as well.
  if (::close(fd) != 0) {
    const std::error_code error = lastError();
    removeFile(path);
    fail(QStringLiteral("The file could not be written."), error);
  }
}

std::optional<QByteArray> DownloadFiles::readHead(const QString& path, qsizetype limit) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe.
  const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  // Checks the opened descriptor, not the path, so the file tested is the file read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  QByteArray head(limit, Qt::Uninitialized);
  qsizetype filled = 0;
  while (filled < limit) {
    const ssize_t step = ::read(fd, head.data() + filled, static_cast<size_t>(limit - filled));
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) {
      ::close(fd);
      return std::nullopt;
    }
    // End of file: a 10-byte file with a larger limit returns 10 bytes, and an empty file returns
    // an empty array, not none.
    if (step == 0) break;
    filled += step;
  }
  ::close(fd);
  // Cuts off the uninitialised rest of the buffer.
  head.truncate(filled);
  return head;
}

bool DownloadFiles::removeFile(const QString& path) {
  if (!isRegularFile(path)) return false;
  std::error_code error;
  return std::filesystem::remove(fsPath(path), error) && !error;
}

void DownloadFiles::markOrigin(const QString& path, const QString& origin) {
  const QByteArray value = origin.toUtf8();
  ::lsetxattr(path.toUtf8().constData(), "user.xdg.origin.url", value.constData(),
              static_cast<size_t>(value.size()), 0);
}

bool DownloadFiles::deniesAccess(const std::error_code& error) {
  // Other codes, such as a full disk, answer false and lead to the "Could not write the file"
  // sentence.
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system;
}

void DownloadFiles::fail(const QString& message, const std::error_code& error) {
  throw DownloadFileError(message + QStringLiteral(" (") + QString::fromStdString(error.message()) + u')',
                          deniesAccess(error));
}

}  // namespace varnel::services
