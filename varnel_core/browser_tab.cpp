/*
 * Makes changed copies of a tab, writes its stored part as JSON, compares two tabs by that part
 * and reads one back. Writer, comparison and reader each spell out the stored fields by hand, so a
 * new stored field has to be added to all three. The loading and history flags lie outside that
 * set and come back as false.
 */
#include "varnel_core/browser_tab.h"

#include "varnel_core/json_fields.h"

namespace varnel {

namespace jf = json_fields;

BrowserTab BrowserTab::copyWith(const BrowserTabChanges& changes) const {
  // Starting from a full copy carries over the fields that the changes have no entry for, such as
  // tabId and createdAt.
  BrowserTab copy = *this;
  copy.url = changes.url.value_or(url);
  copy.title = changes.title.value_or(title);
  copy.isLoading = changes.isLoading.value_or(isLoading);
  copy.isActive = changes.isActive.value_or(isActive);
  if (changes.groupId) copy.groupId = changes.groupId;
  copy.lastVisitedAt = changes.lastVisitedAt.value_or(lastVisitedAt);
  copy.canGoBack = changes.canGoBack.value_or(canGoBack);
  copy.canGoForward = changes.canGoForward.value_or(canGoForward);
  copy.holdsDownloads = changes.holdsDownloads.value_or(holdsDownloads);
  copy.lifecycle = TabLifecycle::active;
  return copy;
}

nlohmann::ordered_json BrowserTab::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["tabId"] = jf::text(tabId);
  json["url"] = jf::text(url);
  json["title"] = jf::text(title);
  json["isPrivate"] = isPrivate;
  json["groupId"] = jf::nullableText(groupId);
  json["isPinned"] = isPinned;
  json["isActive"] = isActive;
  json["createdAt"] = jf::time(createdAt);
  json["lastVisitedAt"] = jf::time(lastVisitedAt);
  // Written only when on: tabs stored before it read the same.
  if (holdsDownloads) json["holdsDownloads"] = true;
  return json;
}

// A tab that merely finishes loading still compares equal, because isLoading, canGoBack,
// canGoForward and lifecycle are left out. A new lastVisitedAt alone makes the two differ, since
// that time is written.
bool BrowserTab::storesSameAs(const BrowserTab& other) const {
  return tabId == other.tabId && url == other.url && title == other.title && isPrivate == other.isPrivate &&
         groupId == other.groupId && isPinned == other.isPinned && isActive == other.isActive &&
         createdAt == other.createdAt && lastVisitedAt == other.lastVisitedAt &&
         holdsDownloads == other.holdsDownloads;
}

BrowserTab BrowserTab::fromJson(const nlohmann::ordered_json& json) {
  foundation::requireObjectValue(json);
  // Designated initializers must follow the order in which the struct declares its fields, so
  // moving a field in the header means moving it here too.
  return BrowserTab{
      .tabId = jf::requiredText(json, "tabId"),
      .url = jf::addressOr(json, "url", QString()),
      .title = jf::textOr(json, "title", QStringLiteral("New Tab")),
      .isLoading = false,
      .isActive = jf::boolOr(json, "isActive", false),
      .isPinned = jf::boolOr(json, "isPinned", false),
      .isPrivate = jf::boolOr(json, "isPrivate", false),
      .groupId = jf::optionalText(json, "groupId"),
      .lifecycle = TabLifecycle::active,
      .createdAt = jf::requiredTime(json, "createdAt"),
      .lastVisitedAt = jf::requiredTime(json, "lastVisitedAt"),
      .canGoBack = false,
      .canGoForward = false,
      .holdsDownloads = jf::boolOr(json, "holdsDownloads", false),
  };
}

}  // namespace varnel
