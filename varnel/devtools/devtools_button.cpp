/*
 * Paints a button from its own colours and metrics and leaves clicking and keyboard handling to
 * QAbstractButton. The setters and the hover events store a value and ask for a repaint, and those
 * that can change the button's size ask for a new layout too. sizeHint and paintEvent each add up
 * text, glyph, gap and arrow from the same constants, so a change to one sum needs the same change
 * in the other, or the content no longer fits its face.
 */
#include "varnel/devtools/devtools_button.h"

#include "varnel/devtools/panel_kit.h"
#include "varnel_design/kit/text_scale.h"

#include <QPainter>

#include <algorithm>

namespace varnel::devtools {

namespace {

constexpr int kPaddingH = 12;
constexpr int kGlyph = 16;
constexpr int kGap = 6;

}  // namespace

DevToolsButton::DevToolsButton(Look look, std::optional<DevToolsGlyph> glyph, const QString& text,
                               QWidget* parent)
    : QAbstractButton(parent), look_(look), glyph_(glyph) {
  setText(text);
  setAccessibleName(text);
  setFont(design::TextScale::font(this, 13, QFont::DemiBold));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DevToolsButton::setDropDown(bool dropDown) {
  dropDown_ = dropDown;
  updateGeometry();
  update();
}

void DevToolsButton::setGlyph(std::optional<DevToolsGlyph> glyph) {
  glyph_ = glyph;
  updateGeometry();
  update();
}

// No layout request is needed here, since sizeHint does not read the look.
void DevToolsButton::setLook(Look look) {
  look_ = look;
  update();
}

void DevToolsButton::setLabel(const QString& text) {
  setText(text);
  setAccessibleName(text);
  updateGeometry();
  update();
}

void DevToolsButton::setMinimumFace(QSize size) {
  minimumFace_ = size;
  updateGeometry();
}

// A 50 px text with a glyph and an arrow asks for 24 + 50 + 22 + 22 = 118 px. Without text the
// leading glyph drops its gap, but the arrow keeps its own. The minimum face can only enlarge the
// result.
QSize DevToolsButton::sizeHint() const {
  int width = 2 * kPaddingH + fontMetrics().horizontalAdvance(text());
  if (glyph_) width += kGlyph + (text().isEmpty() ? 0 : kGap);
  if (dropDown_) width += kGlyph + kGap;
  const int height = std::max(fontMetrics().height() + 14, 32);
  return {std::max(width, minimumFace_.width()), std::max(height, minimumFace_.height())};
}

void DevToolsButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void DevToolsButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void DevToolsButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = kit::accent(this);
  const QColor onSurface = palette().color(QPalette::WindowText);
  QColor ink = onSurface;
  // The half-pixel inset centres the 1 px outline on whole pixels, so it stays crisp and is not
  // cut off at the widget's edge.
  const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = 10;
  switch (look_) {
    case Look::tinted:
      painter.setPen(Qt::NoPen);
      painter.setBrush(kit::tint(accent, hovered_ ? 0.18 : 0.12));
      painter.drawRoundedRect(face, radius, radius);
      ink = accent;
      break;
    case Look::filled:
      painter.setPen(Qt::NoPen);
      painter.setBrush(hovered_ ? accent.lighter(110) : accent);
      painter.drawRoundedRect(face, radius, radius);
      ink = palette().color(QPalette::HighlightedText);
      break;
    case Look::outlined:
      painter.setPen(QPen(kit::outline(this), 1));
      painter.setBrush(hovered_ ? kit::tint(onSurface, 0.05) : Qt::transparent);
      painter.drawRoundedRect(face, radius, radius);
      break;
    case Look::text:
      painter.setPen(Qt::NoPen);
      painter.setBrush(hovered_ ? kit::tint(accent, 0.08) : Qt::transparent);
      painter.drawRoundedRect(face, radius, radius);
      ink = accent;
      break;
  }
  // Text, glyph and arrow all take this ink, so a disabled button fades them together while its
  // background stays as it is.
  if (!isEnabled()) ink.setAlphaF(0.38);
  const int textWidth = fontMetrics().horizontalAdvance(text());
  int content =
      textWidth + (glyph_ ? kGlyph + (text().isEmpty() ? 0 : kGap) : 0) + (dropDown_ ? kGlyph + kGap : 0);
  // At the 118 px hint the content is 94 px, so it starts at 12, which is kPaddingH. In a narrower
  // button x can go below zero and both ends are cut.
  double x = (width() - content) / 2.0;
  const double glyphTop = (height() - kGlyph) / 2.0;
  if (glyph_) {
    paintDevToolsGlyph(painter, *glyph_, QRectF(x, glyphTop, kGlyph, kGlyph), ink);
    x += kGlyph + (text().isEmpty() ? 0 : kGap);
  }
  painter.setPen(ink);
  painter.setFont(font());
  // The measured width is a whole number, and drawText clips to its rectangle, so one spare pixel
  // protects the last letter.
  painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  if (dropDown_) {
    paintDevToolsGlyph(painter, DevToolsGlyph::dropDown,
                       QRectF(x + textWidth + kGap, glyphTop, kGlyph, kGlyph), ink);
  }
}

}  // namespace varnel::devtools
