#pragma once

class QWidget;

namespace varnel::design {

// Moves the keys to the next (or previous) widget inside `scope` that Tab reaches, round from its last to
// its first, so that Tab never leaves a question for what lies under it. Returns true: the move is taken.
bool cycleFocusWithin(QWidget* scope, bool next);

}  // namespace varnel::design
