#pragma once

#include "foundation/json.h"
#include "varnel_core/agent_action.h"

#include <QList>
#include <QString>

namespace varnel::browser {

// One line of what an agent action will do: a label and its text.
struct PermissionFact {
  QString label;
  QString text;
};

// What an agent action will do, told from the action's own arguments and the page element the agent
// observed, never from the planner's description of the action: the sheet that asks the user shows the
// description apart, as the assistant's words. Every action says which tool runs; a download adds the
// file's name, type and full host, a navigation, a new tab or a link the destination's host and path,
// and a field entry the field's label and the value, hidden for a sensitive kind of field or value. A
// click says what the observed control does: a link is followed, a submit button submits its form.
// Scheduled research names the request it will carry out unattended and the page it will start on.
class PermissionFacts {
 public:
  // Shown for a sensitive value instead of it, one dot per character up to this many.
  static constexpr qsizetype kMaskedLength = 12;

  // `element` is the observed record the action's "elementId" names, or null; `taskUrl` the address of
  // the task's tab, where scheduled research starts when the action names no page.
  static QList<PermissionFact> of(const AgentAction& action, const foundation::Json& element,
                                  const QString& taskUrl = QString());

  // What a download will write: the file's safe name, its type (the one `declaredType` gives, else
  // the one the name implies) and whether it can run programs, and where it comes from.
  static QList<PermissionFact> ofDownload(const QString& url, const QString& fileName,
                                          const QString& declaredType);

  // Page or planner text on one line: line breaks and other spacing collapse to one space, so the text
  // cannot pass for rows of the sheet, and characters that would hide or reorder what follows show as a
  // replacement mark.
  static QString oneLine(const QString& text);
};

}  // namespace varnel::browser
