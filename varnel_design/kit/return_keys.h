#pragma once

class QWidget;

namespace varnel::design {

// Hands the keys back to `window`, and in it to `focused` when that is still shown, once a window of the
// program's own that had them, such as a dialog or a file picker, has gone. Where no window manager
// activates the window again, nothing else would; where the desktop already gave the window the keys
// while a popup list was open, the widgets never heeded it, and are told now. Either way the browser's
// shortcuts, which need an active window, work again.
void returnKeys(QWidget* window, QWidget* focused);

}  // namespace varnel::design
