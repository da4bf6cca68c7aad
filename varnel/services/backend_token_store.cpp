/*
 * Keeps backend credentials in secure storage as one JSON object that maps an origin to its
 * credential. Both read and save load the whole object through values, and save then writes it
 * back whole or removes the key. Origins are compared as exact text, so callers must spell an
 * origin the same way each time.
 */
#include "varnel/services/backend_token_store.h"

#include "foundation/errors.h"

#include <algorithm>

namespace varnel::services {

namespace {

bool isValidCredential(const QString& credential) {
  return credential.size() >= BackendTokenStore::kMinLength &&
         credential.size() <= BackendTokenStore::kMaxLength &&
         std::none_of(credential.begin(), credential.end(), [](QChar c) { return c.isSpace(); });
}

}  // namespace

BackendTokenStore::BackendTokenStore(std::shared_ptr<foundation::SecureStorage> storage)
    : storage_(std::move(storage)) {}

QCoro::Task<std::optional<QString>> BackendTokenStore::read(QString origin) const {
  const foundation::Json stored = co_await values();
  const auto value = stored.find(origin.toStdString());
  if (value == stored.end() || !value->is_string()) {
    co_return std::nullopt;
  }
  co_return foundation::toQString(*value);
}

QCoro::Task<void> BackendTokenStore::save(QString origin, std::optional<QString> credential) const {
  const bool removing = !credential || credential->isEmpty();
  // Checked before the storage is touched, so a refused credential leaves the stored ones as they
  // were.
  if (!removing && !isValidCredential(*credential)) {
    throw foundation::FormatError(
        QStringLiteral("Use a valid backend credential of at least 32 characters."));
  }
  // The coroutine's own pointer keeps the storage alive across the waits below, even if this store
  // is destroyed meanwhile.
  const auto storage = storage_;
  foundation::Json stored = co_await values();
  if (removing) {
    // Erasing an origin that was not stored does nothing, so removal can be repeated.
    stored.erase(origin.toStdString());
  } else {
    stored[origin.toStdString()] = foundation::jsonString(*credential);
  }
  if (stored.empty()) {
    co_await storage->remove(QString::fromLatin1(kKey));
  } else {
    co_await storage->write(QString::fromLatin1(kKey), foundation::dumpJson(stored));
  }
}

QCoro::Task<foundation::Json> BackendTokenStore::values() const {
  const auto storage = storage_;
  const std::optional<QString> text = co_await storage->read(QString::fromLatin1(kKey));
  if (!text) {
    co_return foundation::Json::object();
  }
  // Text that does not parse, or is not an object, counts as no credentials, so the next save
  // starts from an empty object.
  try {
    foundation::Json parsed = foundation::parseJson(*text);
    co_return parsed.is_object() ? parsed : foundation::Json::object();
  } catch (const foundation::FormatError&) {
    co_return foundation::Json::object();
  }
}

}  // namespace varnel::services
