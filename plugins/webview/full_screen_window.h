#pragma once

#include "plugins/webview/full_screen_notice.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

class QWebEngineView;
class QWindow;

namespace plugins::webview {

// Shows a page on the whole screen while the page asks for full screen (a video's full-screen button,
// `requestFullscreen()`): the page moves from its view in the browser window to a view of this window
// and goes back when the window is destroyed. Escape, closing the window, coming back to the browser window
// (a click on it, Alt+Tab) after this window was in front, or Escape there, asks the page to leave full
// screen; the page's answer is what ends it. The browser window would otherwise show an empty page area
// while the page stays in a window behind it. Over the page, the browser tells whose page it is and how to
// leave (FullScreenNotice).
class FullScreenWindow : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kObjectName = QStringLiteral("webview-full-screen-window");

  // `host`: the host of the site that asked for the whole screen.
  FullScreenWindow(QWebEngineView* embedded, const QString& host);
  ~FullScreenWindow() override;

  QWebEngineView* view() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void askPageToLeave();
  void followFocusWindow(QWindow* window);

  QWebEngineView* view_;
  FullScreenNotice* notice_;
  QPointer<QWebEngineView> embedded_;
  // The window that shows the browser, where the page's view waits for it.
  QPointer<QWindow> browserWindow_;
  // Whether this window has been in front: the browser window's activation before then is the one it had.
  bool wasInFront_ = false;
  // Where the pointer was when the user came back to the browser window, which ends the full screen before
  // their Escape; empty while they have not.
  std::optional<QPoint> cameBackAt_;
};

}  // namespace plugins::webview
