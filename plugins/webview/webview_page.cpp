#include "plugins/webview/webview_page.h"

#include "plugins/webview/navigation_rule.h"

#include <QWebEngineSettings>

namespace plugins::webview {

WebviewPage::WebviewPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  QWebEngineSettings* page = settings();
  page->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  page->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  page->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  page->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

bool WebviewPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  if (!isMainFrame || isAllowedTopLevelUrl(url)) {
    return true;
  }
  emit navigationBlocked(url);
  return false;
}

QWebEnginePage* WebviewPage::createWindow(WebWindowType) { return nullptr; }

void WebviewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                           const QString&) {
  if (level == ErrorMessageLevel) {
    emit consoleError(message);
  }
}

}  // namespace plugins::webview
