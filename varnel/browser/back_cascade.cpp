/*
 * Answers three questions about a back request from the facts passed in, keeping no state: which
 * open thing closes first, where a tab's Back leads, and what follows when it leads nowhere.
 */
#include "varnel/browser/back_cascade.h"

#include "varnel/browser/browser_state.h"

namespace varnel::browser {

BackCascade::Step BackCascade::firstStep(const Facts& facts) {
  if (facts.textFocused) return Step::unfocus;
  if (facts.findBarOpen) return Step::closeFindBar;
  if (facts.assistantOpen) return Step::closeAssistant;
  if (facts.devToolsOpen) return Step::closeDevTools;
  if (!facts.hasActiveTab) return Step::exitApp;
  return Step::goBack;
}

BackCascade::Target BackCascade::target(const Tab& tab) {
  // Being at home outranks the other marks: a tab at home yields none even with pageBehind set.
  if (tab.atHome) return Target::none;
  if (tab.pageBehind) return Target::page;
  if (tab.leftHome) return Target::home;
  return tab.hasOpener ? Target::opener : Target::none;
}

BackCascade::AfterBack BackCascade::afterNothingToGoBackTo(const QString& activeUrl, qsizetype tabCount) {
  if (!BrowserState::isHome(activeUrl)) return AfterBack::showHome;
  return tabCount <= 1 ? AfterBack::exitApp : AfterBack::closeTab;
}

}  // namespace varnel::browser
