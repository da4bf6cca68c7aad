/*
 * Stores the whole list of logins as one JSON value, so changing one login means reading,
 * decoding, altering and rewriting all of them. upsert and remove only describe their change as a
 * function on the list; enqueue puts it on the write chain, and apply does the storage work. load
 * reads directly, without waiting for queued changes.
 */
#include "varnel/services/password_vault.h"

#include "foundation/errors.h"
#include "varnel_core/millis_id.h"

#include <QtDebug>

#include <optional>
#include <utility>

namespace varnel::services {

namespace {

using foundation::Json;

QString key() { return QString::fromLatin1(PasswordVault::kKey); }

// The logins of a stored value; nothing when the value is not a JSON list of objects. Objects that make
// no login (no id or no address) are left out.
std::optional<QList<VaultEntry>> decode(const std::optional<QString>& stored) {
  // A missing or empty value is an empty vault, not an unreadable one, so the first save makes no
  // backup.
  if (!stored || stored->isEmpty()) return QList<VaultEntry>{};
  Json list;
  try {
    list = foundation::parseJson(*stored);
  } catch (const foundation::FormatError&) {
    return std::nullopt;
  }
  if (!list.is_array()) return std::nullopt;
  QList<VaultEntry> entries;
  for (const Json& element : list) {
    if (!element.is_object()) return std::nullopt;
    if (std::optional<VaultEntry> entry = VaultEntry::fromMap(element)) entries.append(std::move(*entry));
  }
  return entries;
}

QString encode(const QList<VaultEntry>& entries) {
  Json list = Json::array();
  for (const VaultEntry& entry : entries) list.push_back(entry.toMap());
  return foundation::dumpJson(list);
}

}  // namespace

PasswordVault::PasswordVault(std::shared_ptr<foundation::SecureStorage> storage)
    : storage_(std::move(storage)) {}

QCoro::Task<QList<VaultEntry>> PasswordVault::load() {
  // The local copy keeps the storage alive across the wait, so nothing after it needs the vault
  // itself.
  const auto storage = storage_;
  std::optional<QString> stored;
  try {
    stored = co_await storage->read(key());
  } catch (const foundation::SecureStorageError&) {
    co_return QList<VaultEntry>{};
  }
  co_return decode(stored).value_or(QList<VaultEntry>{});
}

QCoro::Task<void> PasswordVault::upsert(VaultEntry entry) {
  return enqueue([entry = std::move(entry)](QList<VaultEntry> entries) {
    // The id search covers the whole list before address and user name are tried, so an id match
    // at index 3 beats an address match at index 0.
    qsizetype at = -1;
    for (qsizetype i = 0; i < entries.size() && at < 0; ++i) {
      if (entries.at(i).id == entry.id) at = i;
    }
    for (qsizetype i = 0; i < entries.size() && at < 0; ++i) {
      if (entries.at(i).url == entry.url && entries.at(i).username == entry.username) at = i;
    }
    if (at >= 0) {
      entries[at] = entry;
    } else {
      entries.append(entry);
    }
    return entries;
  });
}

QCoro::Task<void> PasswordVault::remove(QString id) {
  return enqueue([id = std::move(id)](QList<VaultEntry> entries) {
    entries.removeIf([&id](const VaultEntry& entry) { return entry.id == id; });
    return entries;
  });
}

QCoro::Task<bool> PasswordVault::isSupported() {
  const auto storage = storage_;
  try {
    co_await storage->containsKey(QString::fromLatin1(kProbeKey));
    co_return true;
  } catch (const foundation::SecureStorageError&) {
    co_return false;
  }
}

QCoro::Task<void> PasswordVault::enqueue(Change change) {
  // The job holds the storage rather than this, and apply takes its arguments by value, so its
  // coroutine owns what it uses after each wait.
  return writes_.enqueue(
      [storage = storage_, change = std::move(change)]() { return apply(storage, change); });
}

QCoro::Task<void> PasswordVault::apply(std::shared_ptr<foundation::SecureStorage> storage, Change change) {
  // A read that fails stops the change here: nothing is written over what could not be seen.
  const std::optional<QString> stored = co_await storage->read(key());
  std::optional<QList<VaultEntry>> entries = decode(stored);
  if (!entries) {
    const QString backupKey = QString::fromLatin1(kBackupKeyPrefix) + newMillisId();
    // decode fails only on a non-empty value, so stored is set here. The backup is written before
    // the main key; if that write throws, the original stays untouched.
    co_await storage->write(backupKey, *stored);
    qWarning().noquote() << "The stored password vault could not be read; it was kept under" << backupKey;
    entries.emplace();
  }
  co_await storage->write(key(), encode(change(std::move(*entries))));
}

}  // namespace varnel::services
