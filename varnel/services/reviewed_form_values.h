#pragma once

#include "varnel/services/automation_form_field.h"

#include <QList>
#include <QMap>
#include <QString>

namespace varnel::services {

// What the user reviewed and allowed to be filled once. The values stay on the device.
struct ReviewedFormValues {
  // Field id to the value exactly as entered; only fields whose value is not blank.
  QMap<QString, QString> values{};
  // The same fields as saved details, in field order.
  QList<AutomationFormField> fields{};

  // "ReviewedFormValues(<count> local fields)": never a value, so it can go into a log.
  QString toString() const;
};

}  // namespace varnel::services
