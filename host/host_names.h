#pragma once

namespace host {

// The names and texts the program shows or shares with later starts of itself.
inline constexpr char kWindowTitle[] = "Varnel";
inline constexpr char kMessageCaption[] = "Varnel";
// A failed start says this first, then what is wrong and what to do about it.
inline constexpr char kProfileLockFailedText[] = "Varnel could not safely open its profile.";
inline constexpr char kAlreadyOpenText[] =
    "Varnel is already open. Its window may still be starting or may be in another desktop session. Return "
    "to that window, or close it and try again.";
inline constexpr char kHandOffRefusedText[] =
    "Varnel is already open, but its window is closing or has too many addresses waiting to open. Try "
    "again in a moment.";

// The profile lock, beside the preferences it guards, and the hand-off endpoint of the running main
// window, in the user's private runtime folder and beside the lock.
inline constexpr char kProfileLockName[] = "OLVEK.Varnel.Profile";
inline constexpr char kMainWindowName[] = "OLVEK_VARNEL_MAIN_WINDOW";

inline constexpr int kWindowX = 10;
inline constexpr int kWindowY = 10;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;
inline constexpr int kMinimumWidth = 360;
inline constexpr int kMinimumHeight = 240;

}  // namespace host
