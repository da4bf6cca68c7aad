#pragma once

#include "foundation/json.h"

#include <QList>
#include <QString>

#include <string_view>

namespace varnel::services {

// One value the user typed into a web form, kept for a later form. Only safe fields are ever stored.
struct AutomationFormField {
  // The key that identifies the field in its form.
  QString name{};
  QString value{};
  QString type = QStringLiteral("text");
  QString autocomplete{};
  QString selector{};
  QString label{};

  // Whether the field may be stored: an ordinary input type, a name, and nothing in its name,
  // autocomplete token, label or selector that points at a password, a one-time code, payment or
  // identity data, or a hidden or file input.
  bool isSafe() const;

  foundation::Json toJson() const;
  // "name" and "value" must be text; the other keys are text or absent.
  static AutomationFormField fromJson(const foundation::Json& json);

  // The safe fields of the list under `key`: anything that is not a list reads as empty, elements that
  // are not objects are skipped and unsafe fields are dropped.
  static QList<AutomationFormField> safeFieldsFromJson(const foundation::Json& object, std::string_view key);
  static foundation::Json safeFieldsToJson(const QList<AutomationFormField>& fields);
};

}  // namespace varnel::services
