#pragma once

#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace plugins::webview {

// Drawn by the browser over a page that took the whole screen, so that the page cannot pass itself off as
// the desktop or a browser window of its own drawing: the site's host and "Press Esc to exit full screen",
// at the top in the middle. It shows for a few seconds as the page enters full screen, and again each time
// the pointer reaches the screen's top edge.
class FullScreenNotice : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kObjectName = QStringLiteral("webview-full-screen-notice");
  static constexpr std::chrono::milliseconds kShownFor{4000};

  // `host`: the site's host as the address field shows it; empty for a page without one.
  FullScreenNotice(const QString& host, QWidget* parent);

  // Shows the notice for kShownFor from now.
  void showNow();
  // The pointer moved to `at` (global) on a screen of that geometry: arriving at its top edge shows the
  // notice again.
  void pointerAt(const QPoint& at, const QRect& screen);

  // At the top of its window, in the middle; again after the window changed its size.
  void place();

  // Whether `at` lies on the top edge of `screen`, the line of pixels the pointer stops at.
  static bool atTopEdge(const QPoint& at, const QRect& screen);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* host_;
  QLabel* hint_;
  QTimer hide_;
  bool wasAtTop_ = false;
};

}  // namespace plugins::webview
