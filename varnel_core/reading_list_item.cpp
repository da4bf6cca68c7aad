/*
 * Copies a reading list item with changes and converts it to and from JSON, filling gaps on
 * reading so that an incomplete entry still loads as long as its id is there.
 */
#include "varnel_core/reading_list_item.h"

#include "varnel_core/json_fields.h"

namespace varnel {

namespace jf = json_fields;

ReadingListItem ReadingListItem::copyWith(const ReadingListItemChanges& changes) const {
  ReadingListItem copy = *this;
  // Touches only the flag; the caller sends readAt or clearReadAt along to keep the read time in
  // step.
  copy.isRead = changes.isRead.value_or(isRead);
  if (changes.clearReadAt) {
    copy.readAt.reset();
  } else if (changes.readAt) {
    copy.readAt = changes.readAt;
  }
  return copy;
}

nlohmann::ordered_json ReadingListItem::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = jf::text(id);
  json["url"] = jf::text(url);
  json["title"] = jf::text(title);
  json["addedAt"] = jf::time(addedAt);
  json["isRead"] = isRead;
  json["readAt"] = jf::nullableTime(readAt);
  return json;
}

ReadingListItem ReadingListItem::fromJson(const nlohmann::ordered_json& json) {
  foundation::requireObjectValue(json);
  ReadingListItem item{
      .id = jf::requiredText(json, "id"),
      .url = jf::addressOr(json, "url", QString()),
      .title = jf::textOr(json, "title", QString()),
      .addedAt = {},
      .isRead = jf::boolOr(json, "isRead", false),
      .readAt = jf::lenientTime(json, "readAt"),
  };
  // An item without a usable time counts as added at the moment of reading.
  item.addedAt = jf::lenientTime(json, "addedAt").value_or(foundation::Time::now());
  return item;
}

}  // namespace varnel
