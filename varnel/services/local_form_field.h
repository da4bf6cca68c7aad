#pragma once

#include "foundation/json.h"
#include "varnel/services/automation_form_field.h"

#include <QList>
#include <QString>

#include <utility>

namespace varnel::services {

// A sensitive field of the page that the user fills by hand; the browser never gives it a value.
struct ManualFormField {
  QString label{};
  QString formId{};
};

// One option of a drop-down on a web form.
struct LocalFormOption {
  QString value{};
  QString label{};
};

// One editable field that the local form inspection found on a page. Every text came from the page.
struct LocalFormField {
  // "f0", "f1", ... in document order within one inspection.
  QString id{};
  // The autocomplete token, else the name, element id or label of the element.
  QString key{};
  QString label{};
  // The element's type or tag name in lower case: "text", "email", "tel", "select-one", "textarea", ...
  QString type{};
  // Which form of the page the field belongs to; inputs outside any form share one group.
  QString formId{};
  // Where the form submits to, as an origin.
  QString actionOrigin{};
  QString value{};
  bool required = false;
  // The enabled options of a drop-down; empty for other fields.
  QList<LocalFormOption> options{};

  // Reads the inspection's object leniently: each text is the text form of its entry (empty when
  // absent), "required" holds only for a JSON true, and option entries that are not objects are skipped.
  static LocalFormField fromMap(const foundation::Json& map);

  // The field as saved details with the given value; a single-choice drop-down is saved as "select".
  AutomationFormField saved(const QString& fieldValue) const;
};

}  // namespace varnel::services
