#pragma once

class QObject;
class QWidget;

namespace varnel::browser {

// The guard of the dialogs the host opens because a page asked for them, as a page's file picker, which a
// page can open with the first key the user types into it: the keys the user goes on typing are held back
// and told of, a file is chosen only from a pointer brought to "Open" or the list once the picker could be
// read, and Enter picks Cancel unless the user typed a name since.
struct PageDialogGuard {
  // Guards every such dialog for as long as `owner` lives.
  static void install(QObject* owner);
  // Guards `dialog`, before it shows.
  static void guard(QWidget* dialog);
};

}  // namespace varnel::browser
