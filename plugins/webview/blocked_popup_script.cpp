#include "plugins/webview/blocked_popup_script.h"

namespace plugins::webview {

namespace {

const QString kLinePrefix = QStringLiteral("varnel:blocked-popup ");

// The user's activation is read before the window is asked for, which uses it up. A window.open without
// an address opens a blank page, as the engine reports it.
const char* const kSource = R"js((() => {
  const activation = navigator.userActivation;
  const activeGetter = activation &&
      Object.getOwnPropertyDescriptor(Object.getPrototypeOf(activation), 'isActive').get;
  const call = Function.prototype.call.bind(Function.prototype.call);
  const apply = Reflect.apply;
  const Address = URL;
  const text = String;
  const tell = console.debug.bind(console);
  const prefix = '%1';
  window.open = new Proxy(window.open, {
    apply(open, self, args) {
      const byUser = !activeGetter || call(activeGetter, activation);
      const opened = apply(open, self, args);
      if (byUser) return opened;
      if (opened === null) {
        const asked = args.length === 0 || args[0] === undefined ? '' : text(args[0]);
        tell(prefix + (asked === '' ? 'about:blank' : new Address(asked, document.baseURI).href));
      }
      return null;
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
  script.setSourceCode(QString::fromUtf8(kSource).arg(kLinePrefix));
  return script;
}

std::optional<QUrl> blockedPopupAddress(const QString& consoleLine) {
  if (!consoleLine.startsWith(kLinePrefix)) return std::nullopt;
  const QUrl address(consoleLine.mid(kLinePrefix.size()), QUrl::StrictMode);
  if (!address.isValid() || address.isRelative()) return std::nullopt;
  return address;
}

}  // namespace plugins::webview
