#include "varnel/browser/widgets/surface_guard_notice.h"

#include "varnel_design/kit/text_scale.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace varnel::browser {

namespace {

constexpr int kNoticeGap = 6;
constexpr int kNoticeMargin = 8;
constexpr int kNoticePaddingX = 12;
constexpr int kNoticePaddingY = 6;
constexpr double kNoticeRadius = 8;

}  // namespace

QRect SurfaceGuardNotice::placement(QSize size, const QRect& anchor, const QRect& window) {
  const int below = anchor.bottom() + 1 + kNoticeGap;
  const int top = below + size.height() <= window.bottom() + 1 - kNoticeMargin
                      ? below
                      : std::max(window.top() + kNoticeMargin, anchor.top() - kNoticeGap - size.height());
  const int rightmost = window.right() + 1 - kNoticeMargin - size.width();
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

void SurfaceGuardNotice::tell(const QString& text, const QWidget* anchor) {
  const bool changed = text != text_ || isHidden();
  text_ = text;
  setAccessibleName(text);
  const QFontMetrics metrics(font());
  const QSize size(metrics.horizontalAdvance(text) + 2 * kNoticePaddingX,
                   metrics.height() + 2 * kNoticePaddingY);
  QWidget* window = parentWidget();
  const QRect place(anchor->mapTo(window, QPoint(0, 0)), anchor->size());
  setGeometry(placement(size, place, window->rect()));
  show();
  raise();
  update();
  if (changed) {
    QAccessibleEvent told(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&told);
  }
  hideAt_ = foundation::async::currentTimerSource().schedule(kShownFor, [this] { hide(); });
}

void SurfaceGuardNotice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Edged in the outline colour, so that it stands apart from a page of its own colour in either theme.
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.setBrush(palette().color(QPalette::WindowText));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kNoticeRadius, kNoticeRadius);
  painter.setPen(palette().color(QPalette::Window));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace varnel::browser
