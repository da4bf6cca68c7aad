/*
 * Converts a visit to and from its stored JSON object; both directions spell the same four keys,
 * so a key renamed in one must be renamed in the other.
 */
#include "varnel_core/history_entry.h"

#include "varnel_core/json_fields.h"

namespace varnel {

namespace jf = json_fields;

nlohmann::ordered_json HistoryEntry::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = jf::text(id);
  json["url"] = jf::text(url);
  json["title"] = jf::text(title);
  json["visitedAt"] = jf::time(visitedAt);
  return json;
}

HistoryEntry HistoryEntry::fromJson(const nlohmann::ordered_json& json) {
  // Refuses a non-object before any key is read.
  foundation::requireObjectValue(json);
  return HistoryEntry{
      .id = jf::requiredText(json, "id"),
      .url = jf::requiredAddress(json, "url"),
      .title = jf::requiredText(json, "title"),
      .visitedAt = jf::requiredTime(json, "visitedAt"),
  };
}

}  // namespace varnel
