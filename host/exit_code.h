#pragma once

namespace host {

// The program's exit codes: 0 after a normal close or a successful hand-off, 1 when the profile lock
// cannot be taken, the hand-off fails, the window or the engine does not start, or the browser opens
// nothing for the start's arguments (after handing its sentence over, or when the window it opened
// closes).
enum class ExitCode : int { success = 0, failure = 1 };

inline int toInt(ExitCode code) { return static_cast<int>(code); }

}  // namespace host
