#include "foundation/preferences/file_preference_store.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/json_builder.h"

#include "foundation/preferences/preference_file_writer.h"
#include "foundation/preferences/storage_alerts.h"
#include "foundation/released_memory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtDebug>

#include <sys/stat.h>
#include <filesystem>
#include <limits>

namespace foundation {

namespace {

// The file's values, without any value nested deeper than kMaxJsonDepth: each such key is named in
// `tooDeep`, and its value is never built, so neither the parse nor a later write can exhaust the
// stack or the memory. Read in time linear in the file, however many keys a damaged file holds.
// Nothing (a discarded value) when the text is not JSON.
nlohmann::ordered_json parseShallow(const QByteArray& bytes, QStringList& tooDeep) {
  using Json = nlohmann::ordered_json;
  JsonBuilder builder({std::numeric_limits<std::size_t>::max(), kMaxJsonDepth, &tooDeep});
  try {
    Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder);
  } catch (const FormatError&) {
    tooDeep.clear();
    return Json(Json::value_t::discarded);
  }
  return builder.take();
}

// After writing a file this large, the memory its text took is handed back to the system.
constexpr qsizetype kLargeText = 1024 * 1024;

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
  writer_.setMaxThreadCount(1);
  removeStaleTemporaries();
  load();
}

// What is still to be written is written now, on this thread. Resuming the callers of a write can
// store more at once (a copy set aside, then the value it protected), so this goes on until nothing
// is left or a write fails.
FilePreferenceStore::~FilePreferenceStore() {
  writer_.waitForDone();
  if (const auto write = std::exchange(inFlight_, {})) {
    settle(*write);
  }
  bool ok = true;
  while (ok && (dirty_ || pending_)) {
    auto batch = std::exchange(pending_, {});
    if (dirty_) {
      const auto outcome = PreferenceFileWriter::write(path_, serialize(values_.json()));
      report(outcome);
      ok = outcome.ok;
      dirty_ = !ok;
    }
    if (batch) {
      resolve(*batch, ok);
    }
  }
  if (pending_) {
    resolve(*std::exchange(pending_, {}), false);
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

// The values are copied on this thread; turning them into text, writing and syncing it, which can take
// long for a large file or a slow disk, happen on the writer thread. One write runs at a time: changes
// made meanwhile wait in the next batch, which starts when this one is done.
void FilePreferenceStore::flush() {
  if (inFlight_ || !pending_) {
    return;
  }
  auto write = std::make_shared<Write>();
  write->batch = std::exchange(pending_, {});
  write->values = values_.json();
  dirty_ = false;
  inFlight_ = write;
  writer_.start([this, write] {
    write->text = serialize(write->values);
    write->values = nlohmann::ordered_json();
    write->outcome = PreferenceFileWriter::write(path_, write->text);
    QMetaObject::invokeMethod(this, &FilePreferenceStore::finishWrite, Qt::QueuedConnection);
  });
}

void FilePreferenceStore::finishWrite() {
  const auto write = std::exchange(inFlight_, {});
  if (!write) {
    return;
  }
  settle(*write);
  flush();
}

void FilePreferenceStore::settle(Write& write) {
  if (!write.outcome.ok) {
    dirty_ = true;
  }
  report(write.outcome);
  const bool large = write.text.size() >= kLargeText;
  write.text = QByteArray();
  if (large) {
    releaseFreedMemory();
  }
  resolve(*write.batch, write.outcome.ok);
}

void FilePreferenceStore::report(const PreferenceFileWriter::Outcome& outcome) {
  if (outcome.ok) {
    StorageAlerts::instance().reportSaved();
  } else {
    StorageAlerts::instance().reportSaveFailure(outcome.failure);
  }
}

void FilePreferenceStore::resolve(Batch& batch, bool ok) {
  batch.ok = ok;
  batch.done = true;
  for (auto waiter : std::exchange(batch.waiters, {})) {
    waiter.resume();
  }
}

QByteArray FilePreferenceStore::serialize(const nlohmann::ordered_json& values) {
  const std::string text =
      values.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  return QByteArray(text.data(), qsizetype(text.size()));
}

void FilePreferenceStore::load() {
  const QFileInfo info(path_);
  if (info.isSymLink() || (info.exists() && !info.isFile())) {
    qWarning() << "Preferences ignored: not an ordinary file:" << path_;
    return;
  }
  if (!info.exists()) {
    return;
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
  QStringList damaged;
  if (parsed.is_discarded()) {
    // A string escape of half a surrogate pair makes the strict parser refuse the whole file; only the
    // entries that hold one are set aside.
    const MendedJsonObject mended = mendUnpairedSurrogates(QString::fromUtf8(bytes));
    if (!mended.damagedKeys.isEmpty()) {
      tooDeep.clear();
      parsed = parseShallow(mended.text.toUtf8(), tooDeep);
      damaged = mended.damagedKeys;
    }
  }
  if (parsed.is_discarded() || !parsed.is_object()) {
    moveAside(QStringLiteral("not a JSON object"));
    return;
  }
  for (const QString& key : damaged) {
    parsed.erase(key.toStdString());
  }
  if (!tooDeep.isEmpty() || !damaged.isEmpty()) {
    copyAside(tooDeep + damaged);
  }
  values_ = PreferenceValues(std::move(parsed));
  ::chmod(QFile::encodeName(path_).constData(), 0600);
}

// A writer killed between creating its temporary copy and renaming it leaves that copy behind. Only
// names of the writer's own pattern go: the user's own files beside it stay.
void FilePreferenceStore::removeStaleTemporaries() {
  const QFileInfo info(path_);
  QDir folder = info.absoluteDir();
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
    if (PreferenceFileWriter::isLeftover(info.fileName(), name)) {
      folder.remove(name);
    }
  }
}

QString FilePreferenceStore::asidePath() const {
  return path_ + QStringLiteral(".corrupt-") +
         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
}

// The values that could not be read (nested too deeply, or holding half a surrogate pair) stay in a
// full copy of the file; the rest is used.
void FilePreferenceStore::copyAside(const QStringList& keys) {
  const QString aside = asidePath();
  const bool copied = QFile::copy(path_, aside);
  qWarning() << "Preferences that could not be read were left out:" << keys << "A copy of the file is at"
             << aside << (copied ? QString() : QStringLiteral("(copy failed)"));
  StorageAlerts::instance().reportDataSetAside();
}

void FilePreferenceStore::moveAside(const QString& reason) {
  const QString aside = asidePath();
  std::error_code error;
  std::filesystem::rename(QFile::encodeName(path_).toStdString(), QFile::encodeName(aside).toStdString(),
                          error);
  qWarning() << "Preferences could not be read (" << reason << "); starting empty. The file was moved to"
             << aside << (error ? QStringLiteral("(move failed)") : QString());
  StorageAlerts::instance().reportDataSetAside();
}

}  // namespace foundation
