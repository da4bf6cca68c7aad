/*
 * Rethrows a captured exception to learn its type, then logs it after the context: the message of
 * a UserError, the what() of a standard exception, or a fixed text.
 */
#include "foundation/async/spawn.h"

#include "foundation/errors.h"

#include <QDebug>

namespace foundation::async {

void logEscapedFailure(const QString& context, std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const UserError& error) {
    qWarning().noquote() << context + QStringLiteral(": ") + error.message();
  } catch (const std::exception& error) {
    qWarning().noquote() << context + QStringLiteral(": ") + QString::fromUtf8(error.what());
  } catch (...) {
    qWarning().noquote() << context + QStringLiteral(": unknown failure");
  }
}

}  // namespace foundation::async
