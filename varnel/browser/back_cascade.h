#pragma once

#include <QString>

namespace varnel::browser {

// What one back request addressed to the browser page does: the innermost open thing closes first, and
// only at the end a tab or the application.
class BackCascade {
 public:
  enum class Step { unfocus, closeFindBar, closeAssistant, closeDevTools, exitApp, goBack };
  enum class AfterBack { showHome, closeTab, exitApp };

  struct Facts {
    bool textFocused = false;
    bool findBarOpen = false;
    bool assistantOpen = false;
    bool devToolsOpen = false;
    bool hasActiveTab = false;
  };

  // Where Back in a tab leads: a step back through its own pages; else the home page, for a page whose
  // view began on a page reached from there (a typed address, a search, also one that failed); else the
  // tab that opened it, which closing it brings back; else nowhere.
  enum class Target { page, home, opener, none };
  struct Tab {
    bool atHome = false;
    bool pageBehind = false;
    bool leftHome = false;
    bool hasOpener = false;
  };

  static Step firstStep(const Facts& facts);
  static Target target(const Tab& tab);
  // When the active tab had nothing to go back to: a web page goes home, a tab at home closes, and the
  // last tab at home closes the application.
  static AfterBack afterNothingToGoBackTo(const QString& activeUrl, qsizetype tabCount);
};

}  // namespace varnel::browser
