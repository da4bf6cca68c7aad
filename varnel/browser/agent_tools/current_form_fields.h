#pragma once

#include "foundation/json.h"
#include "varnel/services/automation_form_field.h"

#include <QCoroTask>
#include <QList>

namespace varnel::browser {

class PageScriptRunner;
class AgentToolHost;

// The editable fields of the agent's observed page, with their current values, as details that may be
// kept: a field whose key, label or type points at a password, a card, a one-time code or identity data
// never becomes one.
class CurrentFormFields {
 public:
  // Raises what the page-script runner raises when the form cannot be read.
  static QCoro::Task<QList<services::AutomationFormField>> read(AgentToolHost& host,
                                                                PageScriptRunner& runner);

  // The safe fields of the read script's answer, in page order.
  static QList<services::AutomationFormField> fieldsOf(const foundation::Json& answer);
};

}  // namespace varnel::browser
