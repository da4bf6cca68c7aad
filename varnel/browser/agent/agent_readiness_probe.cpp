/*
 * Builds a script that stamps a document with a token once and reports its address, load state,
 * body presence and kept token.
 */
#include "varnel/browser/agent/agent_readiness_probe.h"

#include "foundation/json.h"
#include "varnel/browser/document_property_script.h"

namespace varnel::browser {

QString agentReadinessProbe(const QString& token) {
  // Dumped as JSON, the token becomes a quoted and escaped JavaScript literal: ab"c goes in as
  // "ab\"c" and cannot end the string early.
  const QString literal = foundation::dumpJson(foundation::jsonString(token));
  return QStringLiteral(
             "(() => {"
             "const d = document;"
             "if (typeof d.__varnelReadinessToken !== 'string' || !d.__varnelReadinessToken) {"
             "Object.defineProperty(d, '__varnelReadinessToken', {value: %1, configurable: false});"
             "}"
             "return JSON.stringify({url: String(location.href), state: String(%2), "
             "hasBody: !!%3, documentToken: d.__varnelReadinessToken});"
             "})()")
      .arg(literal, documentPropertyScript(QStringLiteral("readyState")),
           documentPropertyScript(QStringLiteral("body")));
}

}  // namespace varnel::browser
