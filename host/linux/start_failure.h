#pragma once

#include <QMessageBox>
#include <QString>

#include <chrono>
#include <string>

namespace host::linux {

// How long a failed start's message stays on screen unless the user closes it first.
inline constexpr std::chrono::seconds kFailureShownFor{15};

// Tells of a failure that ends a start before the browser's window exists: on standard error, and, where
// there is a screen, in a message window that closes itself after kFailureShownFor. The window lives in
// a process of its own, so the start itself ends at once: a start from a script or another program, or
// a second click on the launcher, gets its answer without anyone having to close a window.
void reportStartFailure(QMessageBox::Icon icon, const std::string& text, int argc, char** argv);

// The message window itself: shows `text` and returns once the user closed it or `shownFor` passed.
void showSelfClosingMessage(QMessageBox::Icon icon, const QString& text, std::chrono::milliseconds shownFor);

}  // namespace host::linux
