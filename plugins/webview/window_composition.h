#pragma once

class QWidget;

namespace plugins::webview {

// Web views draw through Qt's RHI, and a window composes that way only when it is created with a widget
// that asks for it. A window that gets its first web view later is destroyed and created anew: it
// vanishes for a moment, comes back as another native window, and the page may stay undrawn. Called on
// a top-level window before its native window exists, this makes it compose for web views from the
// start.
void prepareWindowForWebViews(QWidget* window);

}  // namespace plugins::webview
