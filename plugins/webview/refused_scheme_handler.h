#pragma once

#include <QStringList>
#include <QWebEngineUrlSchemeHandler>

namespace plugins::webview {

// Chromium hands addresses of schemes it does not know to the desktop instead of navigating, so the page
// never sees them as navigations. Installing this handler for the schemes the app must hear of (other
// applications' schemes and the browser's own sign-in callback) makes them ordinary navigations, which
// the navigation rule then refuses and reports; a request that still reaches the handler is denied.
// Without registerSchemes such addresses are still refused, only silently.
class RefusedSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  static const QStringList& schemes();
  // Chromium learns of custom schemes only before the application object exists: the host calls this
  // first thing in main().
  static void registerSchemes();

  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace plugins::webview
