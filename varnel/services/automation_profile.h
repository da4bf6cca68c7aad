#pragma once

#include "foundation/json.h"
#include "varnel/services/automation_form_field.h"

#include <QList>
#include <QString>

namespace varnel::services {

// A named set of form values the user chose to reuse on other forms. Private: kept in secure storage.
struct AutomationProfile {
  QString id{};
  QString name{};
  QList<AutomationFormField> fields{};

  // Only the safe fields are written.
  foundation::Json toJson() const;
  // Unsafe fields are dropped.
  static AutomationProfile fromJson(const foundation::Json& json);

  // "AutomationProfile(<id>, <count> private fields)": never a value, so it can go into a log.
  QString toString() const;
};

}  // namespace varnel::services
