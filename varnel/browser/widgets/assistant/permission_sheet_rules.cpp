/*
 * Turns one permission request into the texts and flags its sheet displays, without touching any
 * widget. Whether the target is a web address decides the subtitle, the target's name and,
 * together with the private flag, the site icon. The policy sentence is reworded separately, so
 * that it does not repeat what the action row already says.
 */
#include "varnel/browser/widgets/assistant/permission_sheet_rules.h"

#include "foundation/url.h"
#include "varnel_core/agent_action_type.h"

namespace varnel::browser {

namespace {

const QString kOnce = QStringLiteral("This approval applies to this action once.");

// The sentence under "Permission": the generic confirmation says nothing the action row does not.
QString permissionText(const AssistantPermissionRequest& request) {
  const QString policy = request.policyText();
  // Must match the start of the policy text exactly, up to the space after "on"; a policy worded
  // differently counts as specific and is kept.
  const QString generic =
      QStringLiteral("Run ") + agentActionTypeName(request.action().type) + QStringLiteral(" on ");
  if (policy.startsWith(generic)) return kOnce;
  QString text = policy;
  const QString approval = QStringLiteral("Approval applies to this action once.");
  // Only the first occurrence is swapped, and the text around it stays. "Deletes a file. Approval
  // applies to this action once." becomes "Deletes a file. This approval applies to this action
  // once."
  const qsizetype at = text.indexOf(approval);
  if (at >= 0) text.replace(at, approval.size(), kOnce);
  return text;
}

}  // namespace

PermissionSheetContent permissionSheetContent(const AssistantPermissionRequest& request) {
  PermissionSheetContent content;
  content.targetUrl = request.targetUrl();
  const std::optional<QUrl> url = foundation::parseUrl(content.targetUrl);
  // An address that fails to parse, has another scheme such as file, or lacks a host is treated as
  // a browser action, so the host is read further down only when there is one.
  const bool web = url && (url->scheme() == u"http" || url->scheme() == u"https") && !url->host().isEmpty();
  content.subtitle = web ? QStringLiteral("The assistant wants to interact with a website.")
                         : QStringLiteral("The assistant wants to perform a browser action.");
  content.targetName = web ? foundation::shownHost(*url) : QStringLiteral("This browser");
  content.showSiteIcon = web && !request.isPrivate();
  content.facts = request.facts();
  // On one line: the planner's line breaks could otherwise draw rows of the sheet's own.
  content.assistantText =
      QStringLiteral("“") + PermissionFacts::oneLine(request.action().description) + QStringLiteral("”");
  content.permissionText = permissionText(request);
  return content;
}

}  // namespace varnel::browser
