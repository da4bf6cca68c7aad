/*
 * Paints the onboarding illustration: an orbit backdrop with a logo tile on step 0 or a small
 * preview card on other steps. setArtSize() fixes the widget's height, and the width follows from
 * the aspect ratio. The backdrop depends only on size, pixel ratio and theme, so paintEvent()
 * keeps it in a pixmap and draws just the foreground anew. Colours come from the palette or from
 * fixed light and dark pairs.
 */
#include "varnel/pages/onboarding_art.h"

#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/engine_logo.h"
#include "varnel_design/icons/product_logo.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace varnel::pages {

namespace {

// Width per unit of height: an art size of 200 gives a widget of 256 by 200.
constexpr double kAspect = 1.28;
constexpr double kCardWidth = 280;

}  // namespace

// Layers a soft glow, three tilted rings and three dots, all placed relative to `box`, and leaves
// the painter's state as it found it. In a box of 256 by 200 the radius `r` is 0.48 * 200 = 96.
void paintOrbit(QPainter& painter, const QRectF& box, bool dark) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF c = box.center();
  const double r = 0.48 * std::min(box.width(), box.height());
  const QColor glow = dark ? QColor(0xB4, 0xAC, 0xFF, 70) : QColor(0x8C, 0x80, 0xFF, 64);
  QRadialGradient gradient(c, r);
  gradient.setColorAt(0, glow);
  // The rim has the same colour at zero opacity, so the glow fades out without an edge.
  gradient.setColorAt(1, QColor(glow.red(), glow.green(), glow.blue(), 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(c, r, r);

  painter.save();
  painter.translate(c);
  // QPainter turns in degrees, so the 0.45 radians are converted to about 25.8; the minus sign
  // tilts the rings counter-clockwise.
  painter.rotate(-0.45 * 180.0 / std::numbers::pi);
  const QColor ring = dark ? QColor(0xD6, 0xD1, 0xFF, 80) : QColor(0x57, 0x48, 0xFF, 56);
  painter.setPen(QPen(ring, 0.8));
  painter.setBrush(Qt::NoBrush);
  // With `r` = 96 the middle ring is 216 wide and about 127 high. The largest, once tilted,
  // reaches some 125 to either side of the centre, just inside the 128 available.
  for (const double k : {0.73, 1.0, 1.24}) {
    const double w = 2.25 * r * k;
    const double h = 1.32 * r * k;
    painter.drawEllipse(QRectF(-w / 2, -h / 2, w, h));
  }
  painter.restore();

  const QColor dot = dark ? QColor(0xD6, 0xD1, 0xFF, 170) : QColor(0x57, 0x48, 0xFF, 130);
  painter.setPen(Qt::NoPen);
  painter.setBrush(dot);
  // Drawn after the rotation is undone, so the fractions count from the box's upright top left
  // corner: in 256 by 200 the first dot sits at about (41, 70). The dots' radius does not grow
  // with the box.
  for (const QPointF fraction : {QPointF(0.16, 0.35), QPointF(0.84, 0.65), QPointF(0.68, 0.12)}) {
    painter.drawEllipse(
        QPointF(box.left() + fraction.x() * box.width(), box.top() + fraction.y() * box.height()), 3.5, 3.5);
  }
  painter.restore();
}

OnboardingArt::OnboardingArt(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("onboarding-art"));
  setAccessibleName(QString());
  // Pure decoration, so mouse events go through to what lies beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Takes any number: 0 shows the logo tile, 1 the page summary card, and everything else the link
// card.
void OnboardingArt::setStep(int step) {
  step_ = step;
  update();
}

// A negative size counts as 0. `size_` must be set before sizeHint() is asked, since the fixed
// size is worked out from it.
void OnboardingArt::setArtSize(double size) {
  size_ = std::max(0.0, size);
  setFixedSize(sizeHint());
  updateGeometry();
  update();
}

QSize OnboardingArt::sizeHint() const {
  return {static_cast<int>(std::lround(size_ * kAspect)), static_cast<int>(std::lround(size_))};
}

bool OnboardingArt::isDark() const { return palette().color(QPalette::Window).lightness() < 128; }

void OnboardingArt::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool dark = isDark();
  const qreal ratio = devicePixelRatioF();
  // Repaints the backdrop when there is none yet, the theme has flipped, or the size in device
  // pixels differs, as after a move to a screen with another ratio. At ratio 1.5, 256 by 200 needs
  // a pixmap of 384 by 300. A change of step reuses it.
  if (orbit_.isNull() || orbitDark_ != dark || orbit_.size() != size() * ratio) {
    orbit_ = QPixmap(size() * ratio);
    // Lets paintOrbit() work in the widget's logical coordinates while filling all device pixels.
    orbit_.setDevicePixelRatio(ratio);
    orbit_.fill(Qt::transparent);
    QPainter orbitPainter(&orbit_);
    paintOrbit(orbitPainter, QRectF(QPointF(0, 0), QSizeF(size())), dark);
    orbitDark_ = dark;
  }
  painter.drawPixmap(0, 0, orbit_);
  if (step_ == 0) {
    paintLogoTile(painter, rect());
  } else {
    paintPreviewCard(painter, rect());
  }
}

void OnboardingArt::paintLogoTile(QPainter& painter, const QRectF& box) const {
  // Measured from the art size, not from `box`: a size of 200 gives a tile of 86 and a halo of
  // radius 77.4, which shows around the tile.
  const double side = 0.43 * size_;
  const QRectF tile(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  const QColor accent = palette().color(QPalette::Highlight);
  // A soft glow under the tile.
  QRadialGradient glow(tile.center(), side * 0.9);
  QColor halo = accent;
  halo.setAlphaF(0.28);
  glow.setColorAt(0, halo);
  glow.setColorAt(1, QColor(accent.red(), accent.green(), accent.blue(), 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(tile.center(), side * 0.9, side * 0.9);
  design::paintProductLogo(painter, tile, accent, palette().color(QPalette::HighlightedText));
}

void OnboardingArt::paintPreviewCard(QPainter& painter, const QRectF& box) const {
  // A fixed drawing: scaled to fit 84 % of the width, never by the text scale.
  const double scale = std::min(1.0, 0.84 * box.width() / kCardWidth);
  const double cardHeight = 196;
  painter.save();
  // Centres the scaled card; from here on all coordinates are in card units of 280 by 196. A box
  // 256 wide gives a scale of 0.84 * 256 / 280 = 0.768, and from a width of about 334 the card
  // stays at full size.
  painter.translate(box.center().x() - kCardWidth * scale / 2, box.center().y() - cardHeight * scale / 2);
  painter.scale(scale, scale);
  const bool dark = isDark();
  const QColor surface = dark ? QColor(0x24, 0x24, 0x2E) : QColor(0xFF, 0xFF, 0xFF);
  const QColor ink = palette().color(QPalette::WindowText);
  const QColor muted = palette().color(QPalette::PlaceholderText);
  const QColor accent = palette().color(QPalette::Highlight);
  painter.setPen(QPen(dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 20), 1));
  painter.setBrush(surface);
  painter.drawRoundedRect(QRectF(0, 0, kCardWidth, cardHeight), 20, 20);

  QFont font = painter.font();
  // Pixel sizes are in card units too, so the text shrinks along with the card.
  font.setPixelSize(13);
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  const QRectF mark(18, 18, 22, 22);
  if (step_ == 1) {
    design::paintEngineLogo(painter, design::EngineLogo::olvekAi, mark);
  } else {
    design::paintProductLogo(painter, mark, accent, palette().color(QPalette::HighlightedText));
  }
  painter.setPen(ink);
  painter.drawText(QRectF(48, 18, 160, 22), Qt::AlignVCenter | Qt::AlignLeft,
                   step_ == 1 ? QStringLiteral("OLVEK") : QStringLiteral("VARNEL"));
  const QRectF corner(kCardWidth - 38, 20, 18, 18);
  if (step_ == 1) {
    design::paintAccountGlyph(painter, design::AccountGlyph::sparkle, corner, accent);
  } else {
    design::paintAccountGlyph(painter, design::AccountGlyph::openInNew, corner, muted);
  }
  font.setWeight(QFont::Medium);
  font.setPixelSize(14);
  painter.setFont(font);
  painter.setPen(ink);
  painter.drawText(
      QRectF(18, 52, kCardWidth - 36, 22), Qt::AlignVCenter | Qt::AlignLeft,
      step_ == 1 ? QStringLiteral("Summarise this page") : QStringLiteral("Your next discovery starts here"));
  QColor bar = muted;
  bar.setAlphaF(0.25);
  painter.setPen(Qt::NoPen);
  painter.setBrush(bar);
  // Leaves 18 units on either side, so 244 remain. The three bars start at 86, 102 and 118, and
  // the last ends at 126, 18 above the chip.
  const double inner = kCardWidth - 36;
  double y = 86;
  for (const double fraction : {0.94, 0.77, 0.52}) {
    painter.drawRoundedRect(QRectF(18, y, inner * fraction, 8), 4, 4);
    y += 16;
  }
  QColor chip = accent;
  chip.setAlphaF(0.12);
  painter.setBrush(chip);
  const QRectF chipBox(18, 144, inner, 34);
  painter.drawRoundedRect(chipBox, 17, 17);
  const QRectF chipGlyph(30, 152, 18, 18);
  if (step_ == 1) {
    design::paintAccountGlyph(painter, design::AccountGlyph::shortText, chipGlyph, accent);
  } else {
    design::paintBrowserSymbol(painter, design::BrowserSymbol::link, chipGlyph, accent);
  }
  font.setPixelSize(12);
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  // The pen was switched off for the bars and the chip, and text is drawn with the pen.
  painter.setPen(accent);
  painter.drawText(
      QRectF(56, 144, inner - 44, 34), Qt::AlignVCenter | Qt::AlignLeft,
      step_ == 1 ? QStringLiteral("The essentials, made clear") : QStringLiteral("Open links with VARNEL"));
  painter.restore();
}

}  // namespace varnel::pages
