#pragma once

#include "foundation/json.h"
#include "foundation/time.h"
#include "varnel/services/automation_form_field.h"

#include <QList>
#include <QString>

namespace varnel::services {

// The values of one form on one page, to restore later. Private: kept in secure storage.
struct AutomationFormDraft {
  QString id{};
  QString name{};
  // The page of the form.
  QString url{};
  foundation::Time updatedAt{};
  QList<AutomationFormField> fields{};

  // Only the safe fields are written.
  foundation::Json toJson() const;
  // Unsafe fields are dropped.
  static AutomationFormDraft fromJson(const foundation::Json& json);

  // "AutomationFormDraft(<id>, <count> private fields)": never a value, so it can go into a log.
  QString toString() const;
};

}  // namespace varnel::services
