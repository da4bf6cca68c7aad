/*
 * Turns the page's answer to the form-reading script into a list of form fields. The script is
 * built for the nonce and address the host last observed and goes through the shared runner, so
 * what the runner raises reaches the caller.
 */
#include "varnel/browser/agent_tools/current_form_fields.h"

#include "varnel/agent/agent_page.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/agent_tools/page_script_runner.h"
#include "varnel/browser/script_value_text.h"

namespace varnel::browser {

namespace {

using foundation::Json;

}  // namespace

QCoro::Task<QList<services::AutomationFormField>> CurrentFormFields::read(AgentToolHost& host,
                                                                          PageScriptRunner& runner) {
  const QString script = agent::AgentPage::readForm(host.observationNonce(), host.observedUrl());
  co_return fieldsOf(co_await runner.run(script));
}

QList<services::AutomationFormField> CurrentFormFields::fieldsOf(const Json& answer) {
  QList<services::AutomationFormField> fields;
  const auto list = answer.find("fields");
  // A missing or non-array list gives no fields instead of an error; saving form details raises
  // its own sentence for that.
  if (list == answer.end() || !list->is_array()) return fields;
  for (const Json& entry : *list) {
    if (!entry.is_object()) continue;
    services::AutomationFormField field;
    field.name = scriptFieldText(entry, "key");
    field.value = scriptFieldText(entry, "value");
    const auto type = entry.find("type");
    if (type != entry.end() && !type->is_null()) {
      const QString written = scriptValueText(*type);
      field.type = written == u"select-one" ? QStringLiteral("select") : written;
    }
    field.label = scriptFieldText(entry, "label");
    // Judged last, once key, value, type and label are all set; a refused field is dropped
    // silently.
    if (field.isSafe()) fields.append(field);
  }
  return fields;
}

}  // namespace varnel::browser
