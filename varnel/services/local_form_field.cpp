/*
 * Converts between the JSON object describing a form field, the field structure, and the form in
 * which its details are saved. Reading goes entry by entry through small helpers that turn a
 * missing or oddly typed entry into an empty or textual value instead of failing.
 */
#include "varnel/services/local_form_field.h"

namespace varnel::services {

namespace {

using foundation::Json;

// A value as text: text itself, other values as their JSON form, nothing as the empty text.
QString textForm(const Json& value) {
  if (value.is_null()) return {};
  // Strings are taken directly because their JSON form would carry quotes and escapes; a number 5
  // becomes "5" and true becomes "true".
  if (value.is_string()) return foundation::toQString(value);
  return QString::fromStdString(value.dump());
}

QString entryText(const Json& map, const char* key) {
  const auto it = map.find(key);
  return it == map.end() ? QString() : textForm(*it);
}

QList<LocalFormOption> optionsOf(const Json& map) {
  QList<LocalFormOption> options;
  const auto it = map.find("options");
  // A missing or non-array entry gives no options, the same result as for a field that is no
  // drop-down.
  if (it == map.end() || !it->is_array()) return options;
  for (const Json& entry : *it) {
    if (entry.is_object()) options.append({entryText(entry, "value"), entryText(entry, "label")});
  }
  return options;
}

}  // namespace

LocalFormField LocalFormField::fromMap(const Json& map) {
  if (!map.is_object()) return {};
  const auto required = map.find("required");
  return LocalFormField{
      .id = entryText(map, "id"),
      .key = entryText(map, "key"),
      .label = entryText(map, "label"),
      .type = entryText(map, "type"),
      .formId = entryText(map, "formId"),
      .actionOrigin = entryText(map, "actionOrigin"),
      .value = entryText(map, "value"),
      .required = required != map.end() && required->is_boolean() && required->get<bool>(),
      .options = optionsOf(map),
  };
}

// The saved name is `key`, not `id`, which only counts fields within one inspection. The field's
// own `value` is ignored in favour of the argument.
AutomationFormField LocalFormField::saved(const QString& fieldValue) const {
  return AutomationFormField{
      .name = key,
      .value = fieldValue,
      .type = type == u"select-one" ? QStringLiteral("select") : type,
      .autocomplete = {},
      .selector = {},
      .label = label,
  };
}

}  // namespace varnel::services
