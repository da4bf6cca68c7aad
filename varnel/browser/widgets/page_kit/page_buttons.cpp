/*
 * Draws three kinds of button by hand over QAbstractButton, which supplies clicks, focus and the
 * down state. Each sizeHint() measures label and glyph with the same paddings that paintEvent()
 * lays them out with, so a change to one has to be made in the other. Setting a glyph calls
 * updateGeometry() for the layout and update() for the pixels. Palette colours are read at paint
 * time, and a label with too little room is elided.
 */
#include "varnel/browser/widgets/page_kit/page_buttons.h"

#include "varnel_design/kit/progress_ring.h"
#include "varnel_design/kit/text_scale.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace varnel::browser {

namespace {

// Side of the square box a glyph is drawn in, and the space between it and the label; next to a
// label, a glyph adds 26 pixels to the button's width.
constexpr int kGlyphSize = 18;
constexpr int kGap = 8;
// Room around a link's text for the ring that shows it has the keys.
constexpr int kLinkPadding = 4;

}  // namespace

FilledButton::FilledButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent), ring_(new design::ProgressRing(18, 2, this)) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFont(design::TextScale::font(this, 15, QFont::DemiBold));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  ring_->hide();
}

void FilledButton::setLeadingGlyph(ButtonGlyph glyph) {
  leading_ = std::move(glyph);
  updateGeometry();
  update();
}

void FilledButton::setTrailingGlyph(ButtonGlyph glyph) {
  trailing_ = std::move(glyph);
  updateGeometry();
  update();
}

// The ring is a child widget drawn over the fill; busy_ makes paintEvent() leave out the label and
// glyphs beneath it. The size hint ignores busy_, so the button asks for the same width in both
// states.
void FilledButton::setBusy(bool busy) {
  busy_ = busy;
  ring_->setVisible(busy);
  update();
}

QSize FilledButton::sizeHint() const {
  const QFontMetrics metrics(font());
  // 20 pixels of padding on each side: a 100-pixel label with one glyph asks for 100 + 40 + 26 =
  // 166. The height is 48 until the font is taller than 24 pixels, then grows with it.
  int width = metrics.horizontalAdvance(text()) + 40;
  if (leading_) width += kGlyphSize + kGap;
  if (trailing_) width += kGlyphSize + kGap;
  return {width, std::max(48, metrics.height() + 24)};
}

void FilledButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // The ring is in no layout, so it is centred by hand at each resize.
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

void FilledButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // The ring has to be handed its new colour, while the button itself looks the palette up on each
  // paint.
  if (event->type() == QEvent::PaletteChange) {
    ring_->setColor(palette().color(QPalette::HighlightedText));
  }
}

void FilledButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = palette().color(QPalette::Highlight);
  QColor ink = palette().color(QPalette::HighlightedText);
  // Busy is tested along with enabled because a busy button is disabled by its caller: it keeps
  // its full colour then, and fades only when disabled for another reason.
  if (!isEnabled() && !busy_) {
    fill.setAlphaF(0.38);
    ink.setAlphaF(0.7);
  } else if (isDown()) {
    fill = fill.darker(115);
  } else if (underMouse()) {
    fill = fill.lighter(108);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()), 14, 14);
  if (hasFocus()) {
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 11, 11);
  }
  if (busy_) {
    return;
  }
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(text());
  int total = textWidth + (leading_ ? kGlyphSize + kGap : 0) + (trailing_ ? kGlyphSize + kGap : 0);
  // Label and glyphs are centred as one group: in a width of 166, a total of 126 starts at 20.
  // When the group is too wide the start stays at 12, and the label is cut short on the right
  // instead.
  int x = std::max(12, (width() - total) / 2);
  const double glyphTop = (height() - kGlyphSize) / 2.0;
  if (leading_) {
    leading_(painter, QRectF(x, glyphTop, kGlyphSize, kGlyphSize), ink);
    x += kGlyphSize + kGap;
  }
  painter.setPen(ink);
  painter.setFont(font());
  const QString shown = metrics.elidedText(text(), Qt::ElideRight, width() - x - 12);
  painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   shown);
  x += textWidth + kGap;
  if (trailing_) {
    trailing_(painter, QRectF(x, glyphTop, kGlyphSize, kGlyphSize), ink);
  }
}

OutlinedButton::OutlinedButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFont(design::TextScale::font(this, 15, QFont::DemiBold));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
}

void OutlinedButton::setGlyph(ButtonGlyph glyph) {
  glyph_ = std::move(glyph);
  updateGeometry();
  update();
}

QSize OutlinedButton::sizeHint() const {
  const QFontMetrics metrics(font());
  int width = metrics.horizontalAdvance(text()) + 40;
  if (glyph_) width += kGlyphSize + kGap;
  return {width, std::max(48, metrics.height() + 24)};
}

void OutlinedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor ink = palette().color(QPalette::Highlight);
  QColor edge = palette().color(QPalette::Mid);
  if (!isEnabled()) {
    ink.setAlphaF(0.38);
    edge.setAlphaF(0.38);
  }
  // Half a pixel inwards, so that the one-pixel outline centred on this path stays inside the
  // widget and covers whole pixels.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (isEnabled() && (underMouse() || isDown())) {
    QColor wash = ink;
    wash.setAlphaF(isDown() ? 0.14 : 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(box, 14, 14);
  }
  painter.setPen(QPen(hasFocus() ? ink : edge, hasFocus() ? 1.5 : 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box, 14, 14);
  const QFontMetrics metrics(font());
  const int textWidth = std::min(metrics.horizontalAdvance(text()), width() - 24);
  const int total = textWidth + (glyph_ ? kGlyphSize + kGap : 0);
  int x = std::max(12, (width() - total) / 2);
  if (glyph_) {
    glyph_(painter, QRectF(x, (height() - kGlyphSize) / 2.0, kGlyphSize, kGlyphSize), ink);
    x += kGlyphSize + kGap;
  }
  painter.setPen(ink);
  painter.setFont(font());
  painter.drawText(QRect(x, 0, width() - x - 12, height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   metrics.elidedText(text(), Qt::ElideRight, width() - x - 12));
}

TextButton::TextButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFont(design::TextScale::font(this, 14, QFont::DemiBold));
  setAttribute(Qt::WA_Hover);
}

void TextButton::setGlyph(ButtonGlyph glyph) {
  glyph_ = std::move(glyph);
  updateGeometry();
  update();
}

// Underlining turns the button into an inline link: sizeHint() and paintEvent() read the flag for
// narrower padding, a lower minimum height and no hover wash.
void TextButton::setUnderlined(bool underlined) {
  underlined_ = underlined;
  QFont f = font();
  f.setUnderline(underlined);
  setFont(f);
}

// An empty optional goes back to the palette's highlight colour.
void TextButton::setTextColor(std::optional<QColor> color) {
  color_ = std::move(color);
  update();
}

QSize TextButton::sizeHint() const {
  const QFontMetrics metrics(font());
  const bool padded = !underlined_;
  int width = metrics.horizontalAdvance(text()) + (padded ? 24 : 2 * kLinkPadding);
  if (glyph_) width += kGlyphSize + (text().isEmpty() ? 0 : kGap);
  // A link in running text still gets a target a pointer can hit.
  return {width, padded ? std::max(40, metrics.height() + 16) : std::max(24, metrics.height() + 6)};
}

void TextButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TextButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TextButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor ink = color_.value_or(palette().color(QPalette::Highlight));
  if (!isEnabled()) ink.setAlphaF(0.38);
  if (!underlined_ && isEnabled() && (hovered_ || isDown() || hasFocus())) {
    QColor wash = palette().color(QPalette::Highlight);
    wash.setAlphaF(isDown() ? 0.14 : 0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
  }
  // It rings itself when it has the keys: a wash alone reads as the pointer resting on it. A link in running
  // text shows no wash under the pointer.
  if (hasFocus()) {
    const double radius = underlined_ ? 6 : 10;
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the 1.5-pixel pen so the ring is not clipped at the widget's edge; the radius
    // shrinks by the same 0.75 to keep the corners concentric with the wash.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
  }
  const QFontMetrics metrics(font());
  const int padding = underlined_ ? kLinkPadding : 12;
  int x = padding;
  if (glyph_) {
    glyph_(painter, QRectF(x, (height() - kGlyphSize) / 2.0, kGlyphSize, kGlyphSize), ink);
    x += kGlyphSize + kGap;
  }
  painter.setPen(ink);
  painter.setFont(font());
  // One pixel more than the measured label: at its hint a 60-pixel label makes the button 84 wide,
  // and 84 - 12 - 12 + 1 leaves 61, so a label that just fits has a pixel of slack before it is
  // elided.
  painter.drawText(QRect(x, 0, width() - x - padding + 1, height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   metrics.elidedText(text(), Qt::ElideRight, width() - x - padding + 1));
}

}  // namespace varnel::browser
