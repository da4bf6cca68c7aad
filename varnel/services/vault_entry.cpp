/*
 * Converts a saved login to and from its JSON map, derives edited copies and gives the texts to
 * show for it. Reading is more lenient than writing: toMap writes strings, while fromMap also
 * accepts other JSON values and gives up only without an id or address.
 */
#include "varnel/services/vault_entry.h"

#include "foundation/url.h"

namespace varnel::services {

namespace {

using foundation::Json;

// Whatever JSON value the key holds as text; nothing when it is absent or null.
std::optional<QString> anyValueAsText(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return foundation::toQString(*it);
  // A number 42 becomes "42" and true becomes "true".
  return QString::fromStdString(it->dump());
}

QString textOrEmpty(const Json& map, const char* key) { return anyValueAsText(map, key).value_or(QString()); }

}  // namespace

// An unset change keeps the old value, but a set empty string replaces it, so a caller can clear
// the user name.
VaultEntry VaultEntry::copyWith(const VaultEntryChanges& changes) const {
  VaultEntry copy = *this;
  copy.password = changes.password.value_or(password);
  copy.username = changes.username.value_or(username);
  return copy;
}

QString VaultEntry::host() const {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  if (!parsed) return url;
  return foundation::shownHost(*parsed);
}

// The password is in the map in readable form, unlike in toString.
foundation::Json VaultEntry::toMap() const {
  Json map = Json::object();
  map["id"] = foundation::jsonString(id);
  map["url"] = foundation::jsonString(url);
  map["username"] = foundation::jsonString(username);
  map["password"] = foundation::jsonString(password);
  map["createdAt"] = foundation::jsonString(createdAt.toIso8601());
  return map;
}

std::optional<VaultEntry> VaultEntry::fromMap(const foundation::Json& map) {
  if (!map.is_object()) return std::nullopt;
  const std::optional<QString> id = anyValueAsText(map, "id");
  const std::optional<QString> url = anyValueAsText(map, "url");
  if (!id || id->isEmpty() || !url || url->isEmpty()) return std::nullopt;
  const std::optional<QString> created = anyValueAsText(map, "createdAt");
  const std::optional<foundation::Time> createdAt =
      created ? foundation::Time::tryParse(*created) : std::nullopt;
  // The fallback time is taken at each read, so an entry without a valid time gets a new one until
  // it is saved again.
  return VaultEntry{
      .id = *id,
      .url = *url,
      .username = textOrEmpty(map, "username"),
      .password = textOrEmpty(map, "password"),
      .createdAt = createdAt.value_or(foundation::Time::now()),
  };
}

QString VaultEntry::toString() const {
  return QStringLiteral("VaultEntry(") + id + QStringLiteral(", ") + url + QStringLiteral(", ") +
         QString::number(username.size()) + QStringLiteral(" chars hidden)");
}

}  // namespace varnel::services
