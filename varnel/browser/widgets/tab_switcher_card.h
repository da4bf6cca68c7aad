#pragma once

#include "varnel/browser/widgets/tab_switcher_rules.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace varnel::browser {

struct TabSwitcherCardCallbacks {
  std::function<void()> activate;
  std::function<void()> close;
  std::function<void()> duplicate;
};

// One open tab in the tab switcher: a header with its glyph, title and close mark (or the selection
// circle while picking tabs for the assistant) above a preview. A click activates it, a swipe of 0.22
// of its width either way closes it, and a long press or right click offers "Duplicate Tab" and
// "Close Tab".
class TabSwitcherCard : public QWidget {
  Q_OBJECT

 public:
  TabSwitcherCard(TabSwitcherCardLook look, TabSwitcherCardCallbacks callbacks, QWidget* parent = nullptr);

  const TabSwitcherCardLook& look() const { return look_; }
  const BrowserTab& tab() const { return look_.tab; }
  // How far the card is dragged sideways now.
  double offset() const { return offset_; }
  // Opens the options the long press opens.
  void showOptions(const QPoint& at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void paintPreview(QPainter& painter, const QRect& box);
  void placeChildren();
  void settle(double target, int durationMs, std::function<void()> then);

  TabSwitcherCardLook look_;
  TabSwitcherCardCallbacks callbacks_;
  std::optional<QPointF> pressedAt_;
  bool dragged_ = false;
  bool longPressed_ = false;
  double offset_ = 0;
  QTimer* longPress_;
  QWidget* mark_ = nullptr;
  QPointer<QVariantAnimation> slide_;
};

}  // namespace varnel::browser
