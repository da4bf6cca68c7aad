#include "plugins/webview/refused_save_picker.h"

namespace plugins::webview {

namespace {

const char* const kSource = R"js((() => {
  const Refusal = DOMException;
  const reject = Promise.reject.bind(Promise);
  Object.defineProperty(window, 'showSaveFilePicker', {
    configurable: true,
    enumerable: true,
    writable: true,
    value: function showSaveFilePicker() {
      return reject(new Refusal('The browser does not let pages save files to your device.', 'NotAllowedError'));
    },
  });
})();)js";

}  // namespace

QWebEngineScript refusedSavePickerScript() {
  QWebEngineScript script;
  script.setName(QStringLiteral("varnel-refused-save-picker"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  script.setSourceCode(QString::fromUtf8(kSource));
  return script;
}

}  // namespace plugins::webview
