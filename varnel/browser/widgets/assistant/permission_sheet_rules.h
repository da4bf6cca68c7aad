#pragma once

#include "varnel/browser/agent/assistant_permission_request.h"

#include <QList>
#include <QString>

namespace varnel::browser {

// What the permission sheet shows for one request.
struct PermissionSheetContent {
  QString subtitle;
  // The target's host for a web address, else "This browser".
  QString targetName;
  // The site's own icon is shown only for a web target of a regular tab.
  bool showSiteIcon = false;
  QString targetUrl;
  // What the action will do, from the action and the observed page.
  QList<PermissionFact> facts;
  // The planner's own description, quoted: the assistant's words, not a fact.
  QString assistantText;
  QString permissionText;
};

PermissionSheetContent permissionSheetContent(const AssistantPermissionRequest& request);

}  // namespace varnel::browser
