#pragma once

#include "webview_windows/webview_enums.h"

#include <QString>

namespace webview_windows {

// What a tab tells the user when a load failed: what went wrong in words a person understands, never
// the status's name.
QString webErrorSentence(WebErrorStatus status);

}  // namespace webview_windows
