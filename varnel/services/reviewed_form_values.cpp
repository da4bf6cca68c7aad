/*
 * Builds the log text from the size of `values` alone; `fields` is not counted.
 */
#include "varnel/services/reviewed_form_values.h"

namespace varnel::services {

QString ReviewedFormValues::toString() const {
  return QStringLiteral("ReviewedFormValues(%1 local fields)").arg(values.size());
}

}  // namespace varnel::services
