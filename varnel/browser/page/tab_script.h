#pragma once

#include "webview_windows/webview_controller.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace varnel::browser {

// Where a script runs: the isolated world of the app's own scripts, where the page can neither see
// nor replace what the script uses, or the page's own world, for code the user typed in the console.
enum class ScriptWorld { isolated, page };

// How a script's value comes back: in the script value text form the developer tools show, or as one
// layer of JSON text, which the assistant and the agent decode.
enum class ScriptValueForm { text, json };

// Runs a script in a tab's web view and gives its value in the chosen form ("null" when it has none
// or the view is closed), nothing without a view, or "Error: " and the reason when running or decoding
// it failed. Never raises.
QCoro::Task<std::optional<QString>> runTabScript(
    std::shared_ptr<webview_windows::WebviewController> controller, QString script,
    ScriptWorld world = ScriptWorld::isolated, ScriptValueForm form = ScriptValueForm::text);

}  // namespace varnel::browser
