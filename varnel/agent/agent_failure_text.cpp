/*
 * Reduces a caught exception to one short sentence for the activity log, keeping only text that a
 * UserError carries.
 */
#include "varnel/agent/agent_failure_text.h"

#include "foundation/errors.h"

namespace varnel::agent {

namespace {

// Rethrowing is how the stored exception's type is found out; the pointer must not be null.
QString textForm(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const foundation::UserError& error) {
    return error.message();
  } catch (...) {
    // Anything else carries no sentence meant for the user.
    return {};
  }
}

}  // namespace

QString agentFailureText(std::exception_ptr failure) {
  QString text = textForm(failure);
  const QString prefix = QStringLiteral("Exception:");
  if (text.startsWith(prefix)) {
    // "Exception: Not found" becomes "Not found"; this precedes the length test, so the prefix
    // does not count towards it.
    qsizetype start = prefix.size();
    while (start < text.size() && text.at(start) == QLatin1Char(' ')) ++start;
    text = text.mid(start);
  }
  if (text.isEmpty() || text.size() > 180)
    return QStringLiteral("The browser could not complete this action.");
  return text;
}

}  // namespace varnel::agent
