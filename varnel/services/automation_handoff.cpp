/*
 * Converts a saved set of tabs to and from JSON. The handoff delegates each tab to
 * AutomationHandoffTab and keeps the list order in both directions. Reading is strict about the
 * id, name, creation time and tab addresses, and falls back to defaults for an absent title or
 * scroll offset.
 */
#include "varnel/services/automation_handoff.h"

#include "varnel/services/automation_reading.h"

namespace varnel::services {

namespace ar = automation_reading;

foundation::Json AutomationHandoffTab::toJson() const {
  foundation::Json json = foundation::Json::object();
  json["url"] = ar::text(url);
  json["title"] = ar::text(title);
  json["scrollY"] = scrollY;
  return json;
}

AutomationHandoffTab AutomationHandoffTab::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  return AutomationHandoffTab{
      .url = ar::requiredText(json, "url"),
      .title = ar::textOr(json, "title", {}),
      .scrollY = ar::numberOr(json, "scrollY", 0.0),
  };
}

foundation::Json AutomationHandoff::toJson() const {
  foundation::Json tabList = foundation::Json::array();
  for (const AutomationHandoffTab& tab : tabs) tabList.push_back(tab.toJson());
  foundation::Json json = foundation::Json::object();
  json["id"] = ar::text(id);
  json["name"] = ar::text(name);
  json["tabs"] = std::move(tabList);
  json["createdAt"] = ar::time(createdAt);
  // An empty optional is written as an explicit null, so the key is present either way;
  // optionalText reads null and an absent key alike.
  json["workflowId"] = ar::nullableText(workflowId);
  json["collectionId"] = ar::nullableText(collectionId);
  return json;
}

AutomationHandoff AutomationHandoff::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  AutomationHandoff handoff{
      .id = ar::requiredText(json, "id"),
      .name = ar::requiredText(json, "name"),
  };
  // List elements that are not objects are skipped, but an object without a text "url" throws and
  // fails the whole handoff. A list holding a valid tab, the number 5 and another valid tab loads
  // as two tabs.
  for (const foundation::Json& tab : ar::objectList(json, "tabs")) {
    handoff.tabs.append(AutomationHandoffTab::fromJson(tab));
  }
  handoff.createdAt = ar::requiredTime(json, "createdAt");
  handoff.workflowId = ar::optionalText(json, "workflowId");
  handoff.collectionId = ar::optionalText(json, "collectionId");
  return handoff;
}

}  // namespace varnel::services
