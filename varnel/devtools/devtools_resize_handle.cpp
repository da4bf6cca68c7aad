/*
 * Draws the dock's grip and turns left-button drags into size changes. Each move is measured from
 * the previous one, and position_ decides which axis counts and which direction means growth.
 */
#include "varnel/devtools/devtools_resize_handle.h"

#include "varnel/devtools/panel_kit.h"

#include <QMouseEvent>
#include <QPainter>

namespace varnel::devtools {

DevToolsResizeHandle::DevToolsResizeHandle(std::function<void(double delta)> onResize, QWidget* parent)
    : QWidget(parent), onResize_(std::move(onResize)) {
  setObjectName(QStringLiteral("devtools-resize-handle"));
  setFixedHeight(kHeight);
  setCursor(Qt::SizeVerCursor);
}

void DevToolsResizeHandle::setPosition(DevToolsPosition position) {
  position_ = position;
  setCursor(position == DevToolsPosition::bottom ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void DevToolsResizeHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kit::tint(kit::muted(this), 0.45));
  painter.drawRoundedRect(QRectF((width() - 42) / 2.0, (height() - 4) / 2.0, 42, 4), 2, 2);
}

void DevToolsResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) last_ = event->globalPosition();
}

void DevToolsResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!last_) return;
  // Global coordinates keep the measurement steady while the handle itself moves with the dock
  // being resized.
  const QPointF moved = event->globalPosition() - *last_;
  last_ = event->globalPosition();
  switch (position_) {
    case DevToolsPosition::bottom:
      // Screen y grows downwards, so the sign is turned: a move from y 500 to 490 gives -10 and
      // reports +10, a taller dock.
      if (moved.y() != 0) onResize_(-moved.y());
      break;
    case DevToolsPosition::right:
      if (moved.x() != 0) onResize_(-moved.x());
      break;
    case DevToolsPosition::left:
      if (moved.x() != 0) onResize_(moved.x());
      break;
  }
}

// Clearing last_ ends the drag, and moves are ignored until the next left press.
void DevToolsResizeHandle::mouseReleaseEvent(QMouseEvent*) { last_.reset(); }

}  // namespace varnel::devtools
