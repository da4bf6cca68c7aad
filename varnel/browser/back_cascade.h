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

  static Step firstStep(const Facts& facts);
  // When the active tab had nothing to go back to: a web page goes home, a tab at home closes, and the
  // last tab at home closes the application.
  static AfterBack afterNothingToGoBackTo(const QString& activeUrl, qsizetype tabCount);
};

}  // namespace varnel::browser
