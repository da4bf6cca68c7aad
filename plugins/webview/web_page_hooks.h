#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebEnginePage>

namespace plugins::webview {

// Lets another native plugin act on the pages of the web views (the ad-block handler filters the page's
// requests and hides elements in it) without the web-view plugin knowing that plugin. Every page but
// those of sign-in views is announced. UI thread only.
class WebPageHooks : public QObject {
  Q_OBJECT

 public:
  static WebPageHooks& instance();

  // The pages alive now, oldest first; later ones are announced by pageCreated.
  QList<QWebEnginePage*> pages() const;
  // Called by the web-view plugin once a view's page is set up.
  void announce(QWebEnginePage* page);

 signals:
  void pageCreated(QWebEnginePage* page);

 private:
  WebPageHooks() = default;

  QList<QPointer<QWebEnginePage>> pages_;
};

}  // namespace plugins::webview
