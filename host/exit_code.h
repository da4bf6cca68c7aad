#pragma once

namespace host {

// The program's exit codes: 0 after a normal close or a successful hand-off, 1 when the profile lock
// cannot be taken, the hand-off fails, or the window or the engine does not start.
enum class ExitCode : int { success = 0, failure = 1 };

inline int toInt(ExitCode code) { return static_cast<int>(code); }

}  // namespace host
