#pragma once

#include "foundation/preferences/json_preference_store.h"
#include "foundation/preferences/preference_file_writer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <coroutine>
#include <memory>
#include <vector>

namespace foundation {

// The preference store kept in one JSON file (mode 0600, in a folder of mode 0700). Values live in
// memory after the load; a write changes memory at once and then the whole file is replaced
// atomically. Writes made in the same turn of the event loop share one disk write, and each of them
// answers true only once that write is on disk. A file that cannot be read or parsed is moved aside
// so the user's data is kept for inspection, and the store starts empty; a value nested too deeply to
// read is left out, with a copy of the whole file kept beside it. A symbolic link in the
// file's place is never written through: such writes answer false. Turning the values into text and
// the disk work run on a writer thread of its own, so a large file does not hold up the UI thread. Data
// set aside and failed saves are reported to StorageAlerts.
class FilePreferenceStore : public QObject, public JsonPreferenceStore {
  Q_OBJECT

 public:
  // $XDG_CONFIG_HOME/varnel/preferences.json, or ~/.config/varnel/preferences.json.
  static QString defaultPath();

  // Loads the file at once.
  explicit FilePreferenceStore(QString path, QObject* parent = nullptr);
  ~FilePreferenceStore() override;

  const QString& path() const { return path_; }

 protected:
  QCoro::Task<bool> store(const QString& key, std::optional<nlohmann::ordered_json> value) override;

 private:
  // The writes waiting for the next disk write, and its outcome once it is done.
  struct Batch {
    bool done = false;
    bool ok = false;
    std::vector<std::coroutine_handle<>> waiters;
  };
  struct BatchAwaiter {
    Batch* batch;
    bool await_ready() const noexcept { return batch->done; }
    void await_suspend(std::coroutine_handle<> handle) { batch->waiters.push_back(handle); }
    bool await_resume() const noexcept { return batch->ok; }
  };

  // One disk write: the batch it answers, the values it writes, their text and, once done, how it went.
  struct Write {
    std::shared_ptr<Batch> batch;
    nlohmann::ordered_json values;
    QByteArray text;
    PreferenceFileWriter::Outcome outcome;
  };

  QCoro::Task<bool> persistSoon();
  static QCoro::Task<bool> awaitBatch(std::shared_ptr<Batch> batch);
  void flush();
  void finishWrite();
  void settle(Write& write);
  static void report(const PreferenceFileWriter::Outcome& outcome);
  static void resolve(Batch& batch, bool ok);
  static QByteArray serialize(const nlohmann::ordered_json& values);
  void load();
  void removeStaleTemporaries();
  QString asidePath() const;
  void copyAside(const QStringList& keys);
  void moveAside(const QString& reason);

  QString path_;
  std::shared_ptr<Batch> pending_;
  std::shared_ptr<Write> inFlight_;
  bool dirty_ = false;
  // Declared last, so that it is gone (its write finished) before anything the write uses.
  QThreadPool writer_;
};

}  // namespace foundation
