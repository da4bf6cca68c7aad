/*
 * Runs one script through the controller for the chosen world and turns its value, or the
 * exception it ended in, into text for the caller.
 */
#include "varnel/browser/page/tab_script.h"

#include "engine/channel_exceptions.h"
#include "foundation/errors.h"
#include "varnel/browser/script_value_text.h"

namespace varnel::browser {

namespace {

QString errorText(const QString& reason) { return QStringLiteral("Error: ") + reason; }

}  // namespace

// The controller and script are taken by value, so the coroutine holds its own copies and the
// controller outlives the wait.
QCoro::Task<std::optional<QString>> runTabScript(
    std::shared_ptr<webview_windows::WebviewController> controller, QString script, ScriptWorld world,
    ScriptValueForm form) {
  if (!controller) co_return std::nullopt;
  try {
    // GCC 12 mis-builds a co_await inside a conditional expression: one statement per await.
    foundation::Json value;
    if (world == ScriptWorld::page) {
      value = co_await controller->executeScriptInPageWorld(std::move(script));
    } else {
      value = co_await controller->executeScript(std::move(script));
    }
    // The conversion stays inside the try, so its exceptions become error text too. In json form
    // the string ok comes back with its quotes, four characters.
    co_return form == ScriptValueForm::json ? foundation::dumpJson(value) : scriptValueText(value);
  } catch (const engine::PlatformException& error) {
    co_return errorText(error.message());
  } catch (const foundation::UserError& error) {
    co_return errorText(error.message());
  } catch (const std::exception& error) {
    co_return errorText(QString::fromUtf8(error.what()));
  }
}

}  // namespace varnel::browser
