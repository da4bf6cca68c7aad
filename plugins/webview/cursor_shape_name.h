#pragma once

#include <QString>
#include <Qt>

namespace plugins::webview {

// The protocol's cursor name for the shape Chromium put on the view.
QString cursorShapeName(Qt::CursorShape shape);

}  // namespace plugins::webview
