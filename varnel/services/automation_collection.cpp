/*
 * Turns collections and their items into JSON and back, with the helpers of automation_reading
 * handling the single values. Both directions use the same keys, so a key changed in toJson() must
 * change in fromJson() too. A collection hands each of its items to the item's own conversion.
 */
#include "varnel/services/automation_collection.h"

#include "varnel/services/automation_reading.h"

namespace varnel::services {

namespace ar = automation_reading;

foundation::Json AutomationCollectionItem::toJson() const {
  foundation::Json json = foundation::Json::object();
  json["id"] = ar::text(id);
  json["url"] = ar::text(url);
  json["title"] = ar::text(title);
  json["note"] = ar::text(note);
  json["selectedText"] = ar::text(selectedText);
  json["savedAt"] = ar::time(savedAt);
  json["tags"] = ar::textList(tags);
  return json;
}

AutomationCollectionItem AutomationCollectionItem::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  return AutomationCollectionItem{
      .id = ar::requiredText(json, "id"),
      .url = ar::requiredText(json, "url"),
      .title = ar::requiredText(json, "title"),
      .note = ar::textOr(json, "note", {}),
      .selectedText = ar::textOr(json, "selectedText", {}),
      .savedAt = ar::requiredTime(json, "savedAt"),
      .tags = ar::textList(json, "tags"),
  };
}

// Id and name carry over and this collection stays as it is; the list passed in replaces the items
// whole, so a caller adding one must include the old ones.
AutomationCollection AutomationCollection::copyWith(QList<AutomationCollectionItem> newItems) const {
  return AutomationCollection{.id = id, .name = name, .items = std::move(newItems)};
}

foundation::Json AutomationCollection::toJson() const {
  // Created as an array up front, so a collection without items still writes a list.
  foundation::Json itemList = foundation::Json::array();
  for (const AutomationCollectionItem& item : items) itemList.push_back(item.toJson());
  foundation::Json json = foundation::Json::object();
  json["id"] = ar::text(id);
  json["name"] = ar::text(name);
  json["items"] = std::move(itemList);
  return json;
}

AutomationCollection AutomationCollection::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  AutomationCollection collection{
      .id = ar::requiredText(json, "id"),
      .name = ar::requiredText(json, "name"),
  };
  // Items keep the order of the JSON list. An exception from one item leaves the whole read, so no
  // partly filled collection is returned.
  for (const foundation::Json& item : ar::objectList(json, "items")) {
    collection.items.append(AutomationCollectionItem::fromJson(item));
  }
  return collection;
}

}  // namespace varnel::services
