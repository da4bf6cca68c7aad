#include "foundation/preferences/file_preference_store.h"

#include "foundation/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QtDebug>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace foundation {

namespace {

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

bool ensurePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) {
    return false;
  }
  return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}

// The rename is only durable once the folder entry is on disk too.
void syncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The file's values, without any value nested deeper than kMaxJsonDepth: each such key is named in
// `tooDeep`, and its value is never built, so neither the parse nor a later write can exhaust the
// stack or the memory. Nothing (a discarded value) when the text is not JSON.
nlohmann::ordered_json parseShallow(const QByteArray& bytes, QStringList& tooDeep) {
  using Json = nlohmann::ordered_json;
  std::string currentKey;
  const auto keepShallow = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth == 1 && event == Json::parse_event_t::key) {
      currentKey = parsed.get<std::string>();
    } else if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
               depth >= kMaxJsonDepth) {
      const QString key = QString::fromStdString(currentKey);
      if (!tooDeep.contains(key)) {
        tooDeep.append(key);
      }
      return false;
    }
    return true;
  };
  Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), keepShallow, false);
  if (parsed.is_object()) {
    for (const QString& key : tooDeep) {
      parsed.erase(key.toStdString());
    }
  }
  return parsed;
}

}  // namespace

QString FilePreferenceStore::defaultPath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
    base = QDir::homePath() + QStringLiteral("/.config");
  }
  return base + QStringLiteral("/varnel/preferences.json");
}

FilePreferenceStore::FilePreferenceStore(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)) {
  removeStaleTemporaries();
  load();
}

FilePreferenceStore::~FilePreferenceStore() {
  auto batch = std::exchange(pending_, {});
  if (dirty_) {
    const bool ok = persist();
    if (batch) {
      batch->ok = ok;
    }
  }
  if (batch) {
    batch->done = true;
    for (auto waiter : std::exchange(batch->waiters, {})) {
      waiter.resume();
    }
  }
}

QCoro::Task<bool> FilePreferenceStore::store(const QString& key,
                                             std::optional<nlohmann::ordered_json> value) {
  if (value) {
    values_.set(key, std::move(*value));
  } else {
    values_.remove(key);
  }
  dirty_ = true;
  return persistSoon();
}

QCoro::Task<bool> FilePreferenceStore::persistSoon() {
  if (!pending_) {
    pending_ = std::make_shared<Batch>();
    QTimer::singleShot(0, this, &FilePreferenceStore::flush);
  }
  return awaitBatch(pending_);
}

// The frame holds the batch, so the answer survives even when the store is gone. The awaiter is a
// named local holding a plain pointer: g++ 12 gets the lifetime of a temporary awaiter that owns
// something wrong across the suspension (its shared pointer was released twice).
QCoro::Task<bool> FilePreferenceStore::awaitBatch(std::shared_ptr<Batch> batch) {
  BatchAwaiter awaiter{batch.get()};
  co_return co_await awaiter;
}

void FilePreferenceStore::flush() {
  auto batch = std::exchange(pending_, {});
  if (!batch) {
    return;
  }
  batch->ok = persist();
  batch->done = true;
  for (auto waiter : std::exchange(batch->waiters, {})) {
    waiter.resume();
  }
}

bool FilePreferenceStore::persist() {
  const QString folder = QFileInfo(path_).absolutePath();
  if (!ensurePrivateFolder(folder)) {
    qWarning() << "Preferences folder could not be created:" << folder;
    return false;
  }
  const PathKind kind = pathKind(path_);
  if (kind == PathKind::Link || kind == PathKind::Other) {
    qWarning() << "Preferences not saved: not an ordinary file:" << path_;
    return false;
  }
  const std::string text =
      values_.json().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    qWarning() << "Preferences not saved:" << file.errorString();
    return false;
  }
  if (::fchmod(file.handle(), 0600) != 0 ||
      file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
    file.cancelWriting();
    file.commit();
    qWarning() << "Preferences not saved: write failed:" << path_;
    return false;
  }
  if (!file.commit()) {
    qWarning() << "Preferences not saved:" << file.errorString();
    return false;
  }
  syncFolder(folder);
  dirty_ = false;
  return true;
}

void FilePreferenceStore::load() {
  switch (pathKind(path_)) {
    case PathKind::Missing:
      return;
    case PathKind::Link:
    case PathKind::Other:
      qWarning() << "Preferences ignored: not an ordinary file:" << path_;
      return;
    case PathKind::File:
      break;
  }
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    moveAside(file.errorString());
    return;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  QStringList tooDeep;
  auto parsed = parseShallow(bytes, tooDeep);
  if (parsed.is_discarded() || !parsed.is_object()) {
    moveAside(QStringLiteral("not a JSON object"));
    return;
  }
  if (!tooDeep.isEmpty()) {
    copyAside(tooDeep);
  }
  values_ = PreferenceValues(std::move(parsed));
  ::chmod(QFile::encodeName(path_).constData(), 0600);
}

// A writer killed between creating its temporary copy and renaming it leaves that copy behind.
void FilePreferenceStore::removeStaleTemporaries() {
  const QFileInfo info(path_);
  const QString prefix = info.fileName() + u'.';
  QDir folder = info.absoluteDir();
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
    // The save file's copies are named after the file with a dot and six random letters or digits.
    const QString suffix = name.mid(prefix.size());
    const bool copy = name.startsWith(prefix) && suffix.size() == 6 &&
                      std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetterOrNumber(); });
    if (copy) {
      folder.remove(name);
    }
  }
}

QString FilePreferenceStore::asidePath() const {
  return path_ + QStringLiteral(".corrupt-") +
         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
}

// The values that were too deep to read stay in a full copy of the file; the rest is used.
void FilePreferenceStore::copyAside(const QStringList& keys) {
  const QString aside = asidePath();
  const bool copied = QFile::copy(path_, aside);
  qWarning() << "Preferences nested too deeply to read were left out:" << keys << "A copy of the file is at"
             << aside << (copied ? QString() : QStringLiteral("(copy failed)"));
}

void FilePreferenceStore::moveAside(const QString& reason) {
  const QString aside = asidePath();
  std::error_code error;
  std::filesystem::rename(QFile::encodeName(path_).toStdString(), QFile::encodeName(aside).toStdString(),
                          error);
  qWarning() << "Preferences could not be read (" << reason << "); starting empty. The file was moved to"
             << aside << (error ? QStringLiteral("(move failed)") : QString());
}

}  // namespace foundation
