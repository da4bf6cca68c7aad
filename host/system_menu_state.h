#pragma once

namespace host {

// Which entries of the window's system menu can be chosen: a maximized window can only be restored, a
// restored one can be maximized, moved and sized. Minimize and Close are always available.
struct SystemMenuState {
  bool restore = false;
  bool move = false;
  bool size = false;
  bool minimize = true;
  bool maximize = false;
  bool close = true;
};

inline SystemMenuState systemMenuState(bool maximized) {
  return {.restore = maximized, .move = !maximized, .size = !maximized, .maximize = !maximized};
}

}  // namespace host
