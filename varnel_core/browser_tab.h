#pragma once

#include "foundation/time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace varnel {

// Lifecycle of a tab. Every tab is active; nothing depends on the value and it is never stored.
enum class TabLifecycle { active };

struct BrowserTabChanges {
  std::optional<QString> url{};
  std::optional<QString> title{};
  std::optional<bool> isLoading{};
  std::optional<bool> isActive{};
  std::optional<QString> groupId{};
  std::optional<foundation::Time> lastVisitedAt{};
  std::optional<bool> canGoBack{};
  std::optional<bool> canGoForward{};
  std::optional<bool> holdsDownloads{};
};

// One tab of the tab strip. A value: changes make a new tab through copyWith.
struct BrowserTab {
  QString tabId{};
  QString url{};
  QString title = QStringLiteral("New Tab");
  bool isLoading = false;
  bool isActive = false;
  bool isPinned = false;
  bool isPrivate = false;
  std::optional<QString> groupId{};
  TabLifecycle lifecycle = TabLifecycle::active;
  foundation::Time createdAt{};
  foundation::Time lastVisitedAt{};
  bool canGoBack = false;
  bool canGoForward = false;
  // The agent's last task left the tab on a page that may still start a file of its own (a timed
  // refresh): its downloads wait for the user's answer until the user acts in the tab. Stored, so that a
  // restart after a crash or a quit does not replay the page's download unasked.
  bool holdsDownloads = false;

  // The id, the pinned and private flags and the creation time never change. A group cannot be
  // cleared through a copy: no group given keeps the old one.
  BrowserTab copyWith(const BrowserTabChanges& changes) const;

  // Loading state and navigation history belong to the live web view and are not written.
  nlohmann::ordered_json toJson() const;
  // True when toJson gives the same for both: what lets a writer keep a tab's text between saves.
  // Every field toJson writes must be compared here.
  bool storesSameAs(const BrowserTab& other) const;
  // Strict: a missing id or time, a wrong JSON type or an unparsable time fails with FormatError.
  static BrowserTab fromJson(const nlohmann::ordered_json& json);
};

}  // namespace varnel
