#include "plugins/webview/web_page_hooks.h"

namespace plugins::webview {

WebPageHooks& WebPageHooks::instance() {
  // Never destroyed: pages may outlive every other static at exit.
  static auto* hooks = new WebPageHooks();
  return *hooks;
}

QList<QWebEnginePage*> WebPageHooks::pages() const {
  QList<QWebEnginePage*> alive;
  for (const QPointer<QWebEnginePage>& page : pages_) {
    if (page) {
      alive.append(page.data());
    }
  }
  return alive;
}

void WebPageHooks::announce(QWebEnginePage* page) {
  pages_.removeAll(nullptr);
  pages_.append(page);
  emit pageCreated(page);
}

}  // namespace plugins::webview
