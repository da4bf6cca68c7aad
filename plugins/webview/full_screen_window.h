#pragma once

#include <QPointer>
#include <QWidget>

class QWebEngineView;

namespace plugins::webview {

// Shows a page on the whole screen while the page asks for full screen (a video's full-screen button,
// `requestFullscreen()`): the page moves from its view in the browser window to a view of this window
// and goes back when the window is destroyed. Escape, or closing the window, asks the page to leave full
// screen; the page's answer is what ends it.
class FullScreenWindow : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kObjectName = QStringLiteral("webview-full-screen-window");

  explicit FullScreenWindow(QWebEngineView* embedded);
  ~FullScreenWindow() override;

  QWebEngineView* view() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void askPageToLeave();

  QWebEngineView* view_;
  QPointer<QWebEngineView> embedded_;
};

}  // namespace plugins::webview
