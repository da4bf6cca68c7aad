/*
 * Adds switches to the engine's environment variable on construction and restores it on the first
 * started().
 */
#include "plugins/webview/engine_switches.h"

#include <QtGlobal>

#include <utility>

namespace plugins::webview {

EngineSwitches::EngineSwitches() : given_(true) {
  if (qEnvironmentVariableIsSet(kVariable.constData())) before_ = qgetenv(kVariable.constData());
  qputenv(kVariable.constData(), before_ ? *before_ + ' ' + kSwitches : kSwitches);
}

void EngineSwitches::started() {
  // Later calls do nothing, so changes made since the restore survive.
  if (!std::exchange(given_, false)) return;
  if (before_) {
    qputenv(kVariable.constData(), *before_);
  } else {
    qunsetenv(kVariable.constData());
  }
}

}  // namespace plugins::webview
