/*
 * Decides which form fields may be stored and converts them to and from JSON. isSafe is the single
 * gate: both list functions ask it about each field, so a field refused on writing is also dropped
 * when found in stored data. The single-field toJson and fromJson do not ask it, so callers
 * handling one field have to check it themselves.
 */
#include "varnel/services/automation_form_field.h"

#include "foundation/regex.h"
#include "varnel/services/automation_reading.h"

#include <QSet>

namespace varnel::services {

namespace ar = automation_reading;

namespace {

// An allowlist in lower case: types that are not listed, such as "password", "hidden", "file" or
// "checkbox", are refused before the pattern is tried.
const QSet<QString>& safeTypes() {
  static const QSet<QString> types{
      QStringLiteral("text"),     QStringLiteral("email"),         QStringLiteral("tel"),
      QStringLiteral("textarea"), QStringLiteral("url"),           QStringLiteral("search"),
      QStringLiteral("number"),   QStringLiteral("date"),          QStringLiteral("select"),
      QStringLiteral("time"),     QStringLiteral("datetime-local")};
  return types;
}

// Built once, on first use. Most alternatives match anywhere, even inside a longer word, while
// "cc", "hidden" and "file" need a separator or an end of the text on both sides: "cc-number"
// matches, "access" does not.
const foundation::Regex& sensitivePattern() {
  static const foundation::Regex pattern(QStringLiteral(
      "password|passwd|passcode|pin(?:\\b|_)|secret|token|authorization|one.time|otp|captcha|aadhaar|"
      "aadhar|pan.number|passport|ssn|social.security|(?:^|[\\s_-])cc(?:[\\s_-]|$)|card|credit|debit|"
      "payment|iban|routing|account.number|bank.account|cvv|cvc|security.code|expiry|expiration|"
      "(?:^|[\\s_\\-#\\[])hidden(?:$|[\\s_\\-\\]])|(?:^|[\\s_\\-#\\[])file(?:$|[\\s_\\-\\]])"));
  return pattern;
}

}  // namespace

bool AutomationFormField::isSafe() const {
  if (!safeTypes().contains(type.toLower())) return false;
  if (name.trimmed().isEmpty()) return false;
  // Joining with spaces gives each part a boundary the pattern recognises, and lowering the case
  // suits its lower-case words. Name "q" with autocomplete "cc-number" becomes "q cc-number" plus
  // trailing spaces and is refused. The value itself is not examined.
  const QString joined = QStringList{name, autocomplete, label, selector}.join(QLatin1Char(' ')).toLower();
  return !sensitivePattern().test(joined);
}

foundation::Json AutomationFormField::toJson() const {
  foundation::Json json = foundation::Json::object();
  json["name"] = ar::text(name);
  json["value"] = ar::text(value);
  json["type"] = ar::text(type);
  json["autocomplete"] = ar::text(autocomplete);
  json["selector"] = ar::text(selector);
  json["label"] = ar::text(label);
  return json;
}

AutomationFormField AutomationFormField::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  return AutomationFormField{
      .name = ar::requiredText(json, "name"),
      .value = ar::requiredText(json, "value"),
      .type = ar::textOr(json, "type", QStringLiteral("text")),
      .autocomplete = ar::textOr(json, "autocomplete", {}),
      .selector = ar::textOr(json, "selector", {}),
      .label = ar::textOr(json, "label", {}),
  };
}

QList<AutomationFormField> AutomationFormField::safeFieldsFromJson(const foundation::Json& object,
                                                                   std::string_view key) {
  QList<AutomationFormField> fields;
  for (const foundation::Json& element : ar::objectList(object, key)) {
    // Parsing comes before the check, so a malformed field throws even if it would have been
    // dropped.
    AutomationFormField field = fromJson(element);
    if (field.isSafe()) fields.append(std::move(field));
  }
  return fields;
}

foundation::Json AutomationFormField::safeFieldsToJson(const QList<AutomationFormField>& fields) {
  foundation::Json list = foundation::Json::array();
  for (const AutomationFormField& field : fields) {
    if (field.isSafe()) list.push_back(field.toJson());
  }
  return list;
}

}  // namespace varnel::services
