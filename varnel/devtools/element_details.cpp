/*
 * Turns parts of an inspected element's JSON into display, filter and clipboard text, and builds
 * the sentences shown or sent about a selector.
 */
#include "varnel/devtools/element_details.h"

#include "varnel/devtools/js_result.h"

namespace varnel::devtools {

PropertyRows propertyRows(const foundation::Json& map) {
  PropertyRows rows;
  if (!map.is_object()) return rows;
  for (const auto& [name, value] : map.items()) rows.append({QString::fromStdString(name), jsText(value)});
  return rows;
}

bool propertyMatches(const QString& name, const QString& value, const QString& filter) {
  return filter.isEmpty() || (name + u' ' + value).toLower().contains(filter);
}

QString propertyCopyText(const QString& name, const QString& value) {
  return name + QStringLiteral(": ") + value + u';';
}

// Rounding can leave a zero with a sign: -0.04 becomes "-0.0", loses its ending to give "-0" and
// is returned as "0". Likewise 12.04 gives "12", while 12.5 stays "12.5".
QString boxValueText(const foundation::Json& value) {
  if (value.is_number()) {
    QString text = QString::number(value.get<double>(), 'f', 1);
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text == u"-0" ? QStringLiteral("0") : text;
  }
  if (value.is_null()) return QStringLiteral("—");
  return jsText(value);
}

QString inspectorPrompt(const QString& selector) {
  // Dumping the selector as a JSON string escapes quotes within it, so the prompt shows where it
  // ends.
  return QStringLiteral("Explain the element matching ") +
         foundation::dumpJson(foundation::jsonString(selector)) +
         QStringLiteral(
             " on the current page and suggest improvements. Use only the page context I have allowed.");
}

QString noElementMessage(const QString& selector) {
  return QStringLiteral("No element matches \"") + selector + QStringLiteral("\" on this page.");
}

}  // namespace varnel::devtools
