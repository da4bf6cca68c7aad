/*
 * Makes changed copies of a bookmark and converts it to and from a JSON object. Writer and reader
 * must agree on the five keys, as a key renamed on one side alone would not be found by the other.
 */
#include "varnel_core/bookmark.h"

#include "varnel_core/json_fields.h"

namespace varnel {

namespace jf = json_fields;

Bookmark Bookmark::copyWith(const BookmarkChanges& changes) const {
  Bookmark copy = *this;
  copy.title = changes.title.value_or(title);
  // An absent folderId means "no change": a plain assignment would wipe the folder on an edit that
  // changes just the title.
  if (changes.folderId) copy.folderId = changes.folderId;
  return copy;
}

nlohmann::ordered_json Bookmark::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = jf::text(id);
  json["url"] = jf::text(url);
  json["title"] = jf::text(title);
  json["folderId"] = jf::nullableText(folderId);
  json["createdAt"] = jf::time(createdAt);
  return json;
}

Bookmark Bookmark::fromJson(const nlohmann::ordered_json& json) {
  foundation::requireObjectValue(json);
  return Bookmark{
      .id = jf::requiredText(json, "id"),
      .url = jf::requiredAddress(json, "url"),
      .title = jf::requiredText(json, "title"),
      .folderId = jf::optionalText(json, "folderId"),
      .createdAt = jf::requiredTime(json, "createdAt"),
  };
}

}  // namespace varnel
