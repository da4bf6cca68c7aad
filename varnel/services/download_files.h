#pragma once

#include "foundation/time.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>
#include <system_error>

namespace varnel::services {

// The file-system steps of downloads. Type tests never follow symbolic links: a link is neither a
// regular file nor a folder, so nothing is read, replaced or deleted through one. Paths are the
// UTF-8 Linux paths the download records hold.
struct DownloadFiles {
  static std::filesystem::path fsPath(const QString& path);
  // folder + "/" + name.
  static QString join(const QString& folder, const QString& name);
  // The path with "." and ".." segments and repeated separators resolved as text.
  static QString normalized(const QString& path);
  static QString folderOf(const QString& path);
  static QString nameOf(const QString& path);

  // Anything at the path, a dangling link included.
  static bool exists(const QString& path);
  static bool isRegularFile(const QString& path);
  static bool isDirectory(const QString& path);
  // Size and modification time of a regular file, or none.
  static std::optional<std::uintmax_t> regularFileSize(const QString& path);
  static std::optional<std::filesystem::file_time_type> modifiedAt(const QString& path);
  // The modification time of a regular file to the microsecond, or none.
  static std::optional<foundation::Time> modifiedTime(const QString& path);

  // Creates the folder with its parents; an existing folder may be reached through a link. Raises
  // DownloadFileError.
  static void makeFolder(const QString& folder);
  // Creates an empty file that must not exist yet (never executable). Raises DownloadFileError.
  static void createExclusive(const QString& path);
  // Writes the bytes into a new file that must not exist yet; a partly written file is removed.
  // Raises DownloadFileError.
  static void writeExclusive(const QString& path, const QByteArray& bytes);
  // Up to `limit` leading bytes of a regular file, read without following a link; none when it is
  // not one or cannot be read.
  static std::optional<QByteArray> readHead(const QString& path, qsizetype limit);
  // Deletes a regular file (or an empty placeholder); false when nothing was there or it failed.
  static bool removeFile(const QString& path);
  // Records where a finished download came from, for the desktop's file managers. Failures are ignored.
  static void markOrigin(const QString& path, const QString& origin);

  // Whether the system refused access (permissions, a read-only file system).
  static bool deniesAccess(const std::error_code& error);
  // Raises DownloadFileError for an error code of the file system.
  [[noreturn]] static void fail(const QString& message, const std::error_code& error);
};

}  // namespace varnel::services
