/*
 * Acts on files that downloads have left on disk: judges and opens them, compares them with their
 * records, and deletes, renames or moves them. The coroutines do the waiting, while deleteNow,
 * renameNow and moveNow run without suspending, so their checks and the change that follows form
 * one stretch. Those three hold the download in a shared busy set, and new target names are held
 * in a shared set of reserved paths. A record is updated or removed after the file operation
 * succeeds, so a refusal leaves it as it was.
 */
#include "varnel/services/download_errors.h"
#include "varnel/services/download_files.h"
#include "varnel/services/download_manager.h"

#include <QDir>
#include <QUrl>

#include <filesystem>
#include <stdexcept>

namespace varnel::services {

namespace {

// Holds a download in the busy set for the length of one file action.
class BusyId {
 public:
  // taken_ is settled before the insert, so a second holder for the same id reads false and its
  // destructor leaves the first holder's entry alone.
  BusyId(QSet<QString>& busy, const QString& id) : busy_(busy), id_(id), taken_(!busy.contains(id)) {
    if (taken_) busy_.insert(id_);
  }
  ~BusyId() {
    if (taken_) busy_.remove(id_);
  }
  // A copy would remove the entry when it died, while the original still relied on it.
  BusyId(const BusyId&) = delete;
  BusyId& operator=(const BusyId&) = delete;
  bool taken() const { return taken_; }

 private:
  QSet<QString>& busy_;
  QString id_;
  bool taken_;
};

// Holds a path in the reserved set for the length of one file action.
class ReservedPath {
 public:
  // The set is shared with running transfers, so a false taken() can also mean that a download
  // still owns this name.
  ReservedPath(QSet<QString>& reserved, const QString& path)
      : reserved_(reserved), path_(path), taken_(!reserved.contains(path)) {
    if (taken_) reserved_.insert(path_);
  }
  ~ReservedPath() {
    if (taken_) reserved_.remove(path_);
  }
  ReservedPath(const ReservedPath&) = delete;
  ReservedPath& operator=(const ReservedPath&) = delete;
  bool taken() const { return taken_; }

 private:
  QSet<QString>& reserved_;
  QString path_;
  bool taken_;
};

// Size and time together serve as a cheap fingerprint. A value that could not be read is an empty
// optional, and two empty ones compare equal.
struct FileStamp {
  std::optional<std::uintmax_t> size;
  std::optional<std::filesystem::file_time_type> modified;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path) {
  return {DownloadFiles::regularFileSize(path), DownloadFiles::modifiedAt(path)};
}

// Gives the last extension with its dot: "a.tar.gz" yields ".gz". "README" has no dot and
// ".profile" has it at position 0, so both yield an empty string.
QString extensionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.mid(dot) : QString();
}

// Compares the files themselves, not the spelling of their paths. An error, such as a path that
// cannot be read, counts as different.
bool sameFile(const QString& a, const QString& b) {
  std::error_code error;
  return std::filesystem::equivalent(DownloadFiles::fsPath(a), DownloadFiles::fsPath(b), error) && !error;
}

}  // namespace

// An empty result means there is no completed download with a path to judge; openReviewedFile
// takes that as a refusal.
QCoro::Task<std::optional<security::DownloadSafetyAssessment>> DownloadManager::assessFile(QString id) {
  const auto item = itemFor(id);
  if (!item || item->status != DownloadStatus::completed || !item->localPath) co_return std::nullopt;
  co_return assessItem(*item);
}

// With an empty callback nobody can accept a risk, so a risky file stays closed.
QCoro::Task<bool> DownloadManager::openFile(QString id) { return openReviewedFile(std::move(id), {}); }

// Judges the file, asks if it is risky, judges it again and launches it if nothing has changed.
// The manager may be gone after each wait, so alive is tested before its members are used again.
QCoro::Task<bool> DownloadManager::openReviewedFile(QString id, ConfirmRisk confirmRisk) {
  const auto alive = life_.token();
  const DownloadItem item = itemFor(id).value_or(missing());
  if (!item.localPath || !DownloadFiles::exists(*item.localPath)) co_return false;
  const QString path = *item.localPath;
  // Taken before the first assessment, so that a change made during the assessment or the question
  // shows up in the later comparison.
  const FileStamp before = stampOf(path);
  const auto first = co_await assessFile(id);
  if (!alive || !first) co_return false;
  if (first->risky) {
    if (!confirmRisk) co_return false;
    const bool confirmed = co_await confirmRisk(*first);
    if (!alive || !confirmed) co_return false;
  }
  // The user may have taken a while: open only the very file that was judged.
  const auto now = itemFor(id);
  const auto second = co_await assessFile(id);
  // The record must still name the same path, the stamp must match, and both assessments must
  // agree on type and risk. A file that grew from 100 to 120 bytes while the question was open is
  // refused.
  if (!alive || !now || now->localPath != path || stampOf(path) != before || !second ||
      second->detectedType != first->detectedType || second->risky != first->risky) {
    co_return false;
  }
  try {
    co_return co_await launcher_->openUrl(QUrl::fromLocalFile(path));
  } catch (const std::exception&) {
    co_return false;
  }
}

// Records the size and time that fileState later compares with the disk. If either cannot be read,
// the item comes back unchanged rather than half stamped.
DownloadItem DownloadManager::withFileStamp(const DownloadItem& item) {
  if (!item.localPath) return item;
  const auto size = DownloadFiles::regularFileSize(*item.localPath);
  const auto modified = DownloadFiles::modifiedTime(*item.localPath);
  if (!size || !modified) return item;
  DownloadItemChanges changes;
  changes.bytesReceived = static_cast<qint64>(*size);
  changes.totalBytes = static_cast<qint64>(*size);
  changes.fileModifiedAt = modified;
  return item.copyWith(changes);
}

// The order of tests matters: a relative path is unchecked before the disk is consulted, and an
// existing file without a recorded time is unchecked too, since there is nothing to compare it
// with.
DownloadFileCheck::State DownloadManager::fileState(const DownloadItem& item) {
  using State = DownloadFileCheck::State;
  const QString path = item.localPath.value_or(QString());
  if (path.isEmpty()) return State::missing;
  // A path relative to no folder names no file the browser can trust: it would be looked for wherever
  // the program was started.
  if (!isAbsolutePath(path)) return State::unchecked;
  if (!DownloadFiles::exists(path)) return State::missing;
  if (!item.fileModifiedAt) return State::unchecked;
  const auto size = DownloadFiles::regularFileSize(path);
  const auto modified = DownloadFiles::modifiedTime(path);
  // The expected size is totalBytes, or bytesReceived when no total is known. With 2048 recorded,
  // a file of 2050 bytes is changed even if its time matches.
  const qint64 recorded = item.totalBytes.value_or(item.bytesReceived);
  if (!size || !modified || static_cast<qint64>(*size) != recorded ||
      !modified->isAtSameMomentAs(*item.fileModifiedAt)) {
    return State::changed;
  }
  return State::saved;
}

QCoro::Task<std::optional<DownloadFileCheck>> DownloadManager::checkFile(QString id) {
  const auto alive = life_.token();
  const std::optional<QString> folder = co_await downloadFolder();
  if (!alive) co_return std::nullopt;
  // Looked up after the wait for the folder, so the answer rests on the record as it is now.
  const auto item = itemFor(id);
  if (!item || item->status != DownloadStatus::completed || !item->localPath) co_return std::nullopt;
  // A relative path is named as the record gives it.
  if (!isAbsolutePath(*item->localPath))
    co_return DownloadFileCheck{fileState(*item), *item->localPath, false};
  const QString path = DownloadFiles::normalized(*item->localPath);
  // The last field tells whether the file lies directly in the download folder; a file in a
  // subfolder gives false, as does an unknown folder.
  co_return DownloadFileCheck{fileState(*item), path, folder && DownloadFiles::folderOf(path) == *folder};
}

// The folder is fetched first because deleteNow must not wait between its checks and the removal.
// A refusal changes no record, so nothing is stored.
QCoro::Task<DownloadManager::Deletion> DownloadManager::deleteFile(QString id, Removal removal) {
  const auto alive = life_.token();
  const std::optional<QString> folder = co_await downloadFolder();
  if (!alive) co_return Deletion::refused;
  const Deletion done = deleteNow(id, folder, removal);
  if (done != Deletion::refused) co_await persist();
  co_return done;
}

DownloadManager::Deletion DownloadManager::deleteNow(const QString& id, const std::optional<QString>& folder,
                                                     Removal removal) {
  using State = DownloadFileCheck::State;
  const BusyId busy(busyIds_, id);
  if (!busy.taken()) return Deletion::refused;
  const auto item = itemFor(id);
  // A running transfer still writes its part file and updates its record, so it cannot be deleted
  // here.
  if (!item || inProgress(*item)) return Deletion::refused;
  Deletion done = Deletion::removed;
  if (removal == Removal::downloadOnly) {
    // The user was told the file stays: whatever is at the path now, even the saved file put back, does.
    done = Deletion::fileKept;
  } else if (item->status == DownloadStatus::completed && item->localPath) {
    // A file that is not the one the download saved (the record may be damaged or another's, its path
    // relative, or the file replaced) is the user's: only the record goes.
    const State state = fileState(*item);
    // If the saved file cannot be removed, the record stays and still points to it. A missing file
    // passes both tests, and just the record goes.
    if (state == State::saved && !DownloadFiles::removeFile(*item->localPath)) return Deletion::refused;
    if (state == State::changed || state == State::unchecked) done = Deletion::fileKept;
  } else if (const std::optional<QString> leftover = leftoverOf(*item, folder)) {
    // A transfer that did not complete owns only its temporary file: its target may be another's by now.
    if (DownloadFiles::exists(*leftover) && !DownloadFiles::removeFile(*leftover)) return Deletion::refused;
  }
  remove({id});
  return done;
}

// The busy mark is already released when recordSafety runs. A rename to the current name gets here
// as well, because renameNow reports it as success.
QCoro::Task<bool> DownloadManager::renameFile(QString id, QString newName) {
  if (!renameNow(id, newName)) co_return false;
  co_await recordSafety(id);
  co_return true;
}

bool DownloadManager::renameNow(const QString& id, const QString& newName) {
  const BusyId busy(busyIds_, id);
  if (!busy.taken()) return false;
  const auto item = itemFor(id);
  if (!item || item->status != DownloadStatus::completed || !item->localPath ||
      !isAbsolutePath(*item->localPath)) {
    return false;
  }
  const QString src = DownloadFiles::normalized(*item->localPath);
  if (!DownloadFiles::isRegularFile(src)) return false;
  QString name = newName.trimmed();
  if (!validRename(name)) return false;
  // A name typed without an extension keeps the old one: "holiday" for "photo.jpg" becomes
  // "holiday.jpg". The longer name is then validated again, as it may break a rule the shorter one
  // met.
  if (extensionOf(name).isEmpty()) name += extensionOf(DownloadFiles::nameOf(src));
  if (!validRename(name)) return false;
  const QString dst = DownloadFiles::join(DownloadFiles::folderOf(src), name);
  if (dst == src) return true;

  const ReservedPath reserved(reservedPaths_, dst);
  if (!reserved.taken()) return false;
  // Another name of the same file (a case-insensitive mount, a hard link) needs no placeholder.
  const bool sameTarget = DownloadFiles::isRegularFile(dst) && sameFile(src, dst);
  bool placeholder = false;
  try {
    if (!sameTarget) {
      if (DownloadFiles::exists(dst) || DownloadFiles::exists(dst + QStringLiteral(".part"))) return false;
      // A rename can silently replace an existing file, so the name is first claimed with a file
      // of our own. If this throws, placeholder is still false and the handlers leave whatever is
      // at dst alone.
      DownloadFiles::createExclusive(dst);
      placeholder = true;
    }
    const auto now = itemFor(id);
    // Last check before the rename: the record must still be completed and name the same path, and
    // the source must still be a regular file.
    if (!now || now->status != DownloadStatus::completed || now->localPath != item->localPath ||
        !DownloadFiles::isRegularFile(src)) {
      if (placeholder) DownloadFiles::removeFile(dst);
      return false;
    }
    std::filesystem::rename(DownloadFiles::fsPath(src), DownloadFiles::fsPath(dst));
  } catch (const std::filesystem::filesystem_error&) {
    if (placeholder) DownloadFiles::removeFile(dst);
    return false;
  } catch (const DownloadFileError&) {
    if (placeholder) DownloadFiles::removeFile(dst);
    return false;
  }
  DownloadItemChanges changes;
  changes.localPath = dst;
  changes.fileName = name;
  upsert(item->copyWith(changes));
  return true;
}

// Tells whether a path leads through plain folders, with no link below the home folder. canonical
// throws if the path cannot be resolved; moveNow catches that.
bool DownloadManager::ordinaryDirectory(const QString& path) const {
  const QString clean = DownloadFiles::normalized(path);
  // A home reached through a link (/home -> /var/home) is the system's choice: only what lies below
  // the home folder must be plain folders.
  const QString home = DownloadFiles::normalized(QDir::homePath());
  // The home folder itself does not count as below home, so it is checked all the way up to the
  // root.
  const bool underHome = clean.startsWith(home + u'/');
  const QString stop = underHome ? home : QStringLiteral("/");
  for (QString step = clean; step != stop && step != u"/"; step = DownloadFiles::folderOf(step)) {
    if (!DownloadFiles::isDirectory(step)) return false;
  }
  const auto resolved = std::filesystem::canonical(DownloadFiles::fsPath(clean));
  QString expected = clean;
  if (underHome) {
    // If /home/u resolves to /var/home/u, then /home/u/Downloads is expected at
    // /var/home/u/Downloads. A Downloads that links to /mnt/x resolves elsewhere and is refused.
    expected = QString::fromStdString(std::filesystem::canonical(DownloadFiles::fsPath(home)).string()) +
               clean.mid(home.size());
  }
  return QString::fromStdString(resolved.string()) == expected;
}

// An unknown category is a caller's error and throws, whereas a file that cannot be moved gives
// false.
QCoro::Task<bool> DownloadManager::moveCompletedFile(QString id, QString category) {
  if (!kCategories.contains(category)) throw std::invalid_argument("category: Unsupported download category");
  const bool moved = moveNow(id, category);
  if (moved) co_await persist();
  co_return moved;
}

bool DownloadManager::moveNow(const QString& id, const QString& category) {
  const BusyId busy(busyIds_, id);
  if (!busy.taken()) return false;
  const auto item = itemFor(id);
  // Compares a record with the snapshot taken at the start. It serves twice: on the snapshot
  // itself, then on the current record just before the rename.
  const auto eligible = [&item](const std::optional<DownloadItem>& now) {
    return now && !now->isPrivate && now->status == DownloadStatus::completed && now->localPath &&
           now->localPath == item->localPath;
  };
  if (!eligible(item) || !isAbsolutePath(*item->localPath)) return false;
  const QString src = DownloadFiles::normalized(*item->localPath);
  if (src != *item->localPath || !DownloadFiles::isRegularFile(src)) return false;
  const QString dir = DownloadFiles::folderOf(src);
  std::optional<QString> dst;
  try {
    // A file already in a folder named after the category stays put, which avoids nesting such as
    // Images/Images.
    if (!ordinaryDirectory(dir) || DownloadFiles::nameOf(dir) == category) return false;
    const QString target = DownloadFiles::normalized(DownloadFiles::join(dir, category));
    if (DownloadFiles::folderOf(target) != dir) return false;
    if (!DownloadFiles::exists(target)) std::filesystem::create_directory(DownloadFiles::fsPath(target));
    // Checked after the creation step, so an existing link or plain file under the category's name
    // is refused as well.
    if (!DownloadFiles::isDirectory(target) || !ordinaryDirectory(target)) return false;
    // The returned path is held in reservedPaths_, so each way out from here has to release it.
    // dst is filled from this point, which tells the handlers whether there is a reservation to
    // drop.
    dst = uniquePath(target, DownloadFiles::nameOf(src));
    const bool ready = eligible(itemFor(id)) && ordinaryDirectory(target) &&
                       DownloadFiles::isRegularFile(src) && !DownloadFiles::exists(*dst);
    if (ready) std::filesystem::rename(DownloadFiles::fsPath(src), DownloadFiles::fsPath(*dst));
    reservedPaths_.remove(*dst);
    if (!ready) return false;
  } catch (const std::filesystem::filesystem_error&) {
    if (dst) reservedPaths_.remove(*dst);
    return false;
  } catch (const DownloadFileError&) {
    if (dst) reservedPaths_.remove(*dst);
    return false;
  }
  DownloadItemChanges changes;
  changes.localPath = *dst;
  // uniquePath may have altered the name to avoid a clash, so the record takes its name from the
  // final path.
  changes.fileName = DownloadFiles::nameOf(*dst);
  upsert(item->copyWith(changes));
  return true;
}

QCoro::Task<bool> DownloadManager::shareFile(QString) { co_return false; }

}  // namespace varnel::services
