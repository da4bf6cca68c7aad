#pragma once

#include "foundation/json.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace varnel::security {

// The browser situation one safety check sees, built afresh by the browser for every check.
struct AgentAuthorizationContext {
  // The task request and the user's later replies: only words the user typed.
  QString authorizedUserContext{};
  // The active tab's address; empty without an active tab.
  QString currentUrl{};
  QString taskTabId{};
  QString activeTabId{};
  // Addresses in the request, the task tab's start address, every observed page and observed link target.
  QSet<QString> allowedDestinations{};
  // Element id to the element record of the last page observation.
  QMap<QString, foundation::Json> observedElements{};
  bool privateTab = false;
  // Saved browsing data may be shared with the AI.
  bool browsingContextAllowed = false;
  // The user approved exactly this action once.
  bool actionConfirmed = false;
  // The task is a scheduled research run.
  bool researchOnly = false;
  // The page address at the last observation.
  std::optional<QString> observedUrl{};
  // Tabs the task opened so far (its openTab actions that were carried out).
  int openedTabs = 0;
  // The user allowed the task to open more tabs than it may open without asking.
  bool moreTabsApproved = false;
};

}  // namespace varnel::security
