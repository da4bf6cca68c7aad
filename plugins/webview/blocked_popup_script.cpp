#include "plugins/webview/blocked_popup_script.h"

namespace plugins::webview {

namespace {

// The user's activation is read before the window is asked for, which uses it up.
const char* const kSource = R"js((() => {
  const activation = navigator.userActivation;
  const activeGetter = activation &&
      Object.getOwnPropertyDescriptor(Object.getPrototypeOf(activation), 'isActive').get;
  const call = Function.prototype.call.bind(Function.prototype.call);
  const apply = Reflect.apply;
  window.open = new Proxy(window.open, {
    apply(open, self, args) {
      const byUser = !activeGetter || call(activeGetter, activation);
      const opened = apply(open, self, args);
      return byUser ? opened : null;
    },
  });
})();)js";

}  // namespace

QWebEngineScript blockedPopupScript() {
  QWebEngineScript script;
  script.setName(QStringLiteral("varnel-blocked-popup"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  script.setSourceCode(QString::fromUtf8(kSource));
  return script;
}

}  // namespace plugins::webview
