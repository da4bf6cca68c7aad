/*
 * Shows a one-line label over a window, beside an anchor widget, and keeps it there while the
 * layout moves. A call to tell() sizes the label to its text, starts following the anchor, places
 * the label, shows it and schedules its hiding. Following means filtering the events of the anchor
 * and its ancestors up to the window, so that a move or resize of one of them places the label
 * afresh. The placing itself is plain arithmetic on rectangles and depends on no widget.
 */
#include "varnel/browser/widgets/surface_guard_notice.h"

#include "varnel_design/kit/text_scale.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace varnel::browser {

namespace {

constexpr int kNoticeGap = 6;
constexpr int kNoticeMargin = 8;
constexpr int kNoticePaddingX = 12;
constexpr int kNoticePaddingY = 6;
constexpr double kNoticeRadius = 8;

}  // namespace

// QRect's bottom() and right() lie one pixel inside the edge, hence each + 1. In a window 600
// high, a notice 28 high may start at 564 at the lowest; an anchor at 100, 30 high, puts it at
// 136, while one at 550 would need 586, so it goes above, at 516.
QRect SurfaceGuardNotice::placement(QSize size, const QRect& anchor, const QRect& window) {
  const int below = anchor.bottom() + 1 + kNoticeGap;
  const int lowest = window.bottom() + 1 - kNoticeMargin - size.height();
  const int top = below <= lowest ? below
                                  : std::max(window.top() + kNoticeMargin,
                                             std::min(anchor.top() - kNoticeGap - size.height(), lowest));
  const int rightmost = window.right() + 1 - kNoticeMargin - size.width();
  // The left margin is applied last, so a notice wider than the window keeps the start of its line
  // in view.
  const int left =
      std::max(window.left() + kNoticeMargin, std::min(anchor.right() + 1 - size.width(), rightmost));
  return {QPoint(left, top), size};
}

SurfaceGuardNotice::SurfaceGuardNotice(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("surface-guard-notice"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setFont(design::TextScale::font(this, 13, QFont::Medium));
  hide();
}

void SurfaceGuardNotice::tell(const QString& text, QWidget* anchor) {
  // Read before show(), which would make isHidden() false; the same line told again while showing
  // is not announced twice.
  const bool changed = text != text_ || isHidden();
  text_ = text;
  setAccessibleName(text);
  const QFontMetrics metrics(font());
  const QSize size(metrics.horizontalAdvance(text) + 2 * kNoticePaddingX,
                   metrics.height() + 2 * kNoticePaddingY);
  resize(size);
  follow(anchor);
  place();
  show();
  raise();
  update();
  if (changed) {
    QAccessibleEvent told(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&told);
  }
  // Each call schedules a new hiding and replaces the handle of the one before.
  hideAt_ = foundation::async::currentTimerSource().schedule(kShownFor, [this] { hide(); });
}

void SurfaceGuardNotice::follow(QWidget* anchor) {
  // The filters for this anchor are already in place, so a repeated line leaves them alone.
  if (anchor == anchor_) return;
  for (const QPointer<QWidget>& followed : std::as_const(followed_)) {
    if (followed) followed->removeEventFilter(this);
  }
  followed_.clear();
  anchor_ = anchor;
  // The window too: its size bounds the notice.
  for (QWidget* part = anchor; part; part = part == parentWidget() ? nullptr : part->parentWidget()) {
    part->installEventFilter(this);
    followed_.append(part);
  }
}

void SurfaceGuardNotice::place() {
  // The anchor may have been destroyed while the notice shows; it then stays where it was until it
  // hides.
  if (!anchor_) return;
  QWidget* window = parentWidget();
  const QRect anchor(anchor_->mapTo(window, QPoint(0, 0)), anchor_->size());
  setGeometry(placement(size(), anchor, window->rect()));
}

bool SurfaceGuardNotice::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void SurfaceGuardNotice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Edged in the outline colour, so that it stands apart from a page of its own colour in either theme.
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.setBrush(palette().color(QPalette::WindowText));
  // The half-pixel inset keeps the one-pixel edge wholly inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kNoticeRadius, kNoticeRadius);
  painter.setPen(palette().color(QPalette::Window));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace varnel::browser
