#pragma once

class QObject;
class QWidget;

namespace varnel::browser {

// The guard of the dialogs the host opens because a page asked for them, as a page's file picker or the
// web engine's colour picker, which a page can open with the first key the user types into it: the keys the
// user goes on typing are held back and told of, a file or a colour is chosen only from a pointer brought
// to the button that chooses it (or the list of files) once the dialog could be read, and Enter picks
// Cancel unless the user typed a name since.
struct PageDialogGuard {
  // Guards every such dialog for as long as `owner` lives.
  static void install(QObject* owner);
  // Guards `dialog`, before it shows.
  static void guard(QWidget* dialog);
};

}  // namespace varnel::browser
