/*
 * Draws a push button by hand: a rounded face, a leading glyph or busy ring, and the label.
 * sizeHint(), glyphBox() and paintEvent() share the same padding, glyph and gap constants, so a
 * change to the content's layout has to be made in all three. Hover, busy and label changes only
 * store their value and request a repaint, and paintEvent() works out the colours from the current
 * state.
 */
#include "varnel/workspace/workspace_button.h"

#include "varnel/devtools/panel_kit.h"
#include "varnel_design/kit/progress_ring.h"
#include "varnel_design/kit/text_scale.h"

#include <QPainter>

#include <algorithm>

namespace varnel::workspace {

namespace {

constexpr int kPaddingH = 12;
constexpr int kGlyph = 16;
constexpr int kGap = 6;

}  // namespace

WorkspaceButton::WorkspaceButton(Look look, WorkspaceGlyph glyph, const QString& text, QWidget* parent)
    : QAbstractButton(parent), look_(look), glyph_(glyph), ring_(new design::ProgressRing(kGlyph, 2, this)) {
  setText(text);
  setAccessibleName(text);
  setFont(design::TextScale::font(this, 13, QFont::DemiBold));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A child that is not hidden explicitly would appear together with its parent, so the ring
  // starts hidden until setBusy(true).
  ring_->hide();
}

// Only swaps the glyph for the ring; clicks still get through, so a caller that wants them blocked
// must disable the button as well.
void WorkspaceButton::setBusy(bool busy) {
  ring_->setVisible(busy);
  update();
}

void WorkspaceButton::setLabel(const QString& text) {
  setText(text);
  setAccessibleName(text);
  // The size policy is fixed, so the layout has to ask for the new sizeHint() before a longer text
  // can fit.
  updateGeometry();
  update();
}

// With a text 100 pixels wide the width is 24 + 16 + 6 + 100 = 146. A font height of 20 gives a
// height of 34, and one of 16 gives 30, which is raised to 32.
QSize WorkspaceButton::sizeHint() const {
  const int width = 2 * kPaddingH + kGlyph + kGap + fontMetrics().horizontalAdvance(text());
  return {width, std::max(fontMetrics().height() + 14, 32)};
}

// Centres glyph, gap and text as one block: at 146 by 32 with a 100 pixel text, the content is 122
// wide and the glyph starts at (12, 8).
QRectF WorkspaceButton::glyphBox() const {
  const int content = kGlyph + kGap + fontMetrics().horizontalAdvance(text());
  return {(width() - content) / 2.0, (height() - kGlyph) / 2.0, double(kGlyph), double(kGlyph)};
}

void WorkspaceButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  ring_->move(glyphBox().topLeft().toPoint());
}

void WorkspaceButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void WorkspaceButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void WorkspaceButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = devtools::kit::accent(this);
  const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor ink = accent;
  painter.setPen(Qt::NoPen);
  if (look_ == Look::filled) {
    QColor fill = hovered_ && isEnabled() ? accent.lighter(110) : accent;
    if (!isEnabled()) fill.setAlphaF(0.5);
    painter.setBrush(fill);
    ink = palette().color(QPalette::HighlightedText);
  } else {
    painter.setBrush(hovered_ && isEnabled() ? devtools::kit::tint(accent, 0.08) : Qt::transparent);
    if (!isEnabled()) ink.setAlphaF(0.38);
  }
  painter.drawRoundedRect(face, 10, 10);
  ring_->setColor(ink);
  const QRectF glyph = glyphBox();
  if (!ring_->isVisible()) paintWorkspaceGlyph(painter, glyph_, glyph, ink);
  painter.setPen(ink);
  painter.setFont(font());
  painter.drawText(QRectF(glyph.right() + kGap, 0, width() - glyph.right() - kGap, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace varnel::workspace
