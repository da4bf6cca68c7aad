/*
 * Keeps the sentence twice: UTF-8 for what(), QString for message().
 */
#include "foundation/errors.h"

namespace foundation {

UserError::UserError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

}  // namespace foundation
