/*
 * Builds the expression with the name as a JSON string literal, so quotes in it cannot end the
 * argument.
 */
#include "varnel/browser/document_property_script.h"

#include "foundation/json.h"

namespace varnel::browser {

QString documentPropertyScript(const QString& name) {
  return QStringLiteral("Object.getOwnPropertyDescriptor(Document.prototype, %1).get.call(document)")
      .arg(foundation::dumpJson(foundation::jsonString(name)));
}

}  // namespace varnel::browser
