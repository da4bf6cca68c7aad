/*
 * Runs one script and turns a UserError or a std::exception thrown on the way into an answer
 * starting with "Error: ", so the awaiting panels need no catch.
 */
#include "varnel/devtools/panel_services.h"

#include "foundation/errors.h"

namespace varnel::devtools {

QCoro::Task<JsAnswer> answerOf(EvaluateJs evaluate, QString script) {
  try {
    co_return co_await evaluate(std::move(script));
  } catch (const foundation::UserError& error) {
    co_return QStringLiteral("Error: ") + error.message();
  } catch (const std::exception& error) {
    co_return QStringLiteral("Error: ") + QString::fromUtf8(error.what());
  }
}

}  // namespace varnel::devtools
