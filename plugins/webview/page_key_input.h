#pragma once

class QKeyEvent;

namespace plugins::webview {

// Whether a key pressed in a page's view is the user's input to the page, as the web counts a key press
// toward user activation: not Escape, a lone modifier or a held key's repeats, and not a key the browser
// keeps for itself. Those are the combinations with Ctrl, Alt or Meta (a new tab, the address field,
// going back), save the editing commands a page receives (copy, cut, paste, select all, undo, redo); the
// function keys (reload, full screen, developer tools); and Tab and Shift+Tab, which can take the focus
// out of the page, something the view cannot tell apart in time.
bool isPageKeyInput(const QKeyEvent& key);

}  // namespace plugins::webview
