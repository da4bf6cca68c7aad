/*
 * Paints the home page's wallpapers and wordmark in code: an asset path selects a painter or an
 * ink colour, and the result is an image of the requested size. The painters place their shapes by
 * fractions of the rectangle, so one scene fits different sizes. Later fills cover earlier ones,
 * so each scene is built from back to front. The size given for the wordmark and its drawing share
 * a font and a text offset, which have to change together.
 */
#include "varnel/browser/home/home_assets.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace varnel::browser {

namespace {

using Painter = void (*)(QPainter&, const QRectF&);

// Stops run from 0 at the top to 1 at the bottom. Beyond the last stop its colour continues, so
// `golden`, which ends at 0.75, has a plain lower quarter.
void fillVertical(QPainter& p, const QRectF& r, std::initializer_list<std::pair<double, QColor>> stops) {
  QLinearGradient gradient(r.topLeft(), r.bottomLeft());
  for (const auto& [at, color] : stops) {
    gradient.setColorAt(at, color);
  }
  p.fillRect(r, gradient);
}

// A ridge line across the picture: points at the given heights (fractions of the height), evenly spaced.
void ridge(QPainter& p, const QRectF& r, std::initializer_list<double> heights, const QColor& color) {
  QPainterPath path(QPointF(r.left(), r.bottom()));
  // Needs at least two heights, since one would make the divisor zero. Seven heights across a
  // width of 600 give a step of 100; heights count from the top, so 0.25 is a higher peak than
  // 0.5.
  const double step = r.width() / static_cast<double>(heights.size() - 1);
  double x = r.left();
  for (const double h : heights) {
    path.lineTo(x, r.top() + h * r.height());
    x += step;
  }
  path.lineTo(r.right(), r.bottom());
  path.closeSubpath();
  p.fillPath(path, color);
}

// Each ridge lies lower and is darker than the one before it, which gives depth; drawn in another
// order, the far ridges would hide the near ones.
void alpine(QPainter& p, const QRectF& r) {
  fillVertical(p, r, {{0, QColor(0xFF7FB8E8)}, {0.6, QColor(0xFFD8ECFA)}, {1, QColor(0xFFEFF6FB)}});
  ridge(p, r, {0.7, 0.35, 0.55, 0.25, 0.5, 0.3, 0.65}, QColor(0xFFB7C6D6));
  ridge(p, r, {0.85, 0.6, 0.72, 0.5, 0.7, 0.58, 0.8}, QColor(0xFF6F8599));
  ridge(p, r, {0.95, 0.82, 0.9, 0.78, 0.88, 0.8, 0.92}, QColor(0xFF3E5566));
}

void golden(QPainter& p, const QRectF& r) {
  fillVertical(p, r, {{0, QColor(0xFF3B2A5A)}, {0.45, QColor(0xFFE7806A)}, {0.75, QColor(0xFFF7C873)}});
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFFFFE3A3));
  // Drawn before the ridges, so they cover whatever part of the disc lies below their line.
  p.drawEllipse(QPointF(r.left() + r.width() * 0.62, r.top() + r.height() * 0.62), r.height() * 0.09,
                r.height() * 0.09);
  ridge(p, r, {0.75, 0.45, 0.62, 0.4, 0.58, 0.5, 0.7}, QColor(0xFF5B3553));
  ridge(p, r, {0.9, 0.7, 0.8, 0.66, 0.78, 0.72, 0.86}, QColor(0xFF2E1B33));
}

void aurora(QPainter& p, const QRectF& r) {
  fillVertical(p, r, {{0, QColor(0xFF061A2B)}, {1, QColor(0xFF0D3140)}});
  for (int band = 0; band < 3; ++band) {
    QPainterPath path;
    // The three bands start at 25, 37 and 49 percent of the height. Adding `band` to the sine's
    // argument shifts each wave, so the bands do not run parallel.
    const double base = r.top() + r.height() * (0.25 + 0.12 * band);
    path.moveTo(r.left(), base);
    for (int i = 1; i <= 24; ++i) {
      const double x = r.left() + r.width() * i / 24.0;
      path.lineTo(x, base + std::sin(i / 3.0 + band) * r.height() * 0.06);
    }
    QPen pen(QColor(60 + 40 * band, 230 - 30 * band, 160, 110), r.height() * 0.07);
    pen.setCapStyle(Qt::RoundCap);
    p.strokePath(path, pen);
  }
  ridge(p, r, {0.88, 0.78, 0.84, 0.74, 0.82, 0.8, 0.86}, QColor(0xFF02101A));
}

void nordic(QPainter& p, const QRectF& r) {
  fillVertical(p, r, {{0, QColor(0xFFA9B9C6)}, {0.55, QColor(0xFFDCE3E8)}, {1, QColor(0xFF8FA3B1)}});
  ridge(p, r, {0.62, 0.3, 0.45, 0.55, 0.6, 0.6, 0.6}, QColor(0xFF51606B));
  ridge(p, r, {0.6, 0.6, 0.6, 0.5, 0.28, 0.4, 0.58}, QColor(0xFF3E4B55));
  // Comes last and is translucent, so the feet of both ridges shimmer through from 62 percent of
  // the height down.
  p.fillRect(QRectF(r.left(), r.top() + r.height() * 0.62, r.width(), r.height() * 0.38), QColor(0xCC7D93A3));
}

void cosmic(QPainter& p, const QRectF& r) {
  QRadialGradient glow(r.center(), std::max(r.width(), r.height()) * 0.7);
  glow.setColorAt(0, QColor(0xFF3A2A8C));
  glow.setColorAt(1, QColor(0xFF0B0824));
  p.fillRect(r, glow);
  // The fixed seed gives the same stars each time a size is painted. One more random draw inside
  // the loop would move all the stars after it.
  QRandomGenerator stars(7);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 160; ++i) {
    const QPointF at(r.left() + stars.bounded(r.width()), r.top() + stars.bounded(r.height()));
    // Opacity runs from 80 to 249, as the upper bound is excluded. The radius below lies between
    // 0.4 and just under 2, whatever the size of the picture.
    p.setBrush(QColor(255, 255, 255, 80 + stars.bounded(170)));
    const double size = 0.4 + stars.bounded(1.6);
    p.drawEllipse(at, size, size);
  }
}

void cloud(QPainter& p, const QRectF& r) {
  fillVertical(p, r, {{0, QColor(0xFF5FA4E6)}, {1, QColor(0xFFE9F3FC)}});
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 220));
  const double h = r.height();
  for (const auto& [x, y, s] : {std::tuple{0.2, 0.35, 0.12},
                                {0.3, 0.32, 0.15},
                                {0.4, 0.36, 0.1},
                                {0.65, 0.55, 0.14},
                                {0.75, 0.5, 0.17},
                                {0.86, 0.56, 0.11}}) {
    // Both radii follow the height alone, so the ellipses keep their shape in a wide picture: at a
    // height of 500 a factor of 0.1 gives 80 by 50.
    p.drawEllipse(QPointF(r.left() + r.width() * x, r.top() + h * y), h * s * 1.6, h * s);
  }
  p.fillRect(QRectF(r.left(), r.top() + h * 0.8, r.width(), h * 0.2), QColor(255, 255, 255, 200));
}

void clock(QPainter& p, const QRectF& r) {
  fillVertical(p, r, {{0, QColor(0xFF3B2A1C)}, {1, QColor(0xFF7A5634)}});
  const QPointF centre = r.center();
  const double radius = std::min(r.width(), r.height()) * 0.36;
  p.setPen(QPen(QColor(0xFFE2B877), radius * 0.05));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, radius, radius);
  for (int tick = 0; tick < 12; ++tick) {
    const double angle = tick * std::numbers::pi / 6;
    // Angles run clockwise from the top, with the cosine negated because y grows downwards: tick 3
    // is a quarter turn and points right.
    const QPointF dir(std::sin(angle), -std::cos(angle));
    p.drawLine(centre + dir * radius * 0.82, centre + dir * radius * 0.94);
  }
  p.setPen(QPen(QColor(0xFFF3D9A4), radius * 0.06, Qt::SolidLine, Qt::RoundCap));
  // The hands stand still and do not show the current time.
  p.drawLine(centre, centre + QPointF(radius * 0.35, -radius * 0.35));
  p.drawLine(centre, centre + QPointF(0, -radius * 0.7));
}

// Compares the whole path and gives null for an unknown one, which load answers with a null image.
Painter painterFor(const QString& assetPath) {
  static const QList<std::pair<QString, Painter>> painters = {
      {QStringLiteral("assets/images/wallpaper_alpine.jpg"), alpine},
      {QStringLiteral("assets/images/wallpaper_golden.jpg"), golden},
      {QStringLiteral("assets/images/wallpaper_aurora.jpg"), aurora},
      {QStringLiteral("assets/images/wallpaper_nordic.jpg"), nordic},
      {QStringLiteral("assets/images/wallpaper_cosmic.jpg"), cosmic},
      {QStringLiteral("assets/images/wallpaper_cloud.jpg"), cloud},
      {QStringLiteral("assets/images/wallpaper_clock.jpg"), clock},
      {HomeAssets::kProductWallpaper, alpine},
  };
  for (const auto& [path, painter] : painters) {
    if (path == assetPath) {
      return painter;
    }
  }
  return nullptr;
}

QFont wordmarkFont(int height) {
  QFont font(QStringLiteral("sans-serif"));
  font.setPixelSize(height);
  font.setWeight(QFont::Black);
  font.setLetterSpacing(QFont::AbsoluteSpacing, height * 0.12);
  return font;
}

QImage wordmark(const QColor& ink, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so the area around the mark and text must be cleared.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double h = size.height();
  // The mark: a rounded square with a "V" cut through it.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF5748FF));
  p.drawRoundedRect(QRectF(0, 0, h, h), h * 0.26, h * 0.26);
  p.setPen(QPen(Qt::white, h * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(
      QPolygonF({QPointF(h * 0.28, h * 0.3), QPointF(h * 0.5, h * 0.72), QPointF(h * 0.72, h * 0.3)}));
  p.setPen(ink);
  p.setFont(wordmarkFont(static_cast<int>(h * 0.7)));
  // At a height of 100 the mark is 100 wide and the text starts at 130, in a 70 pixel font.
  p.drawText(QRectF(h * 1.3, 0, size.width() - h * 1.3, h), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("VARNEL"));
  return image;
}

}  // namespace

// Adds up the text offset, the text's width and half a height to spare: at a height of 100 that is
// 130 plus the text plus 50.
QSize HomeAssets::wordmarkSize(int height) {
  const QFontMetrics metrics(wordmarkFont(static_cast<int>(height * 0.7)));
  return QSize(
      static_cast<int>(height * 1.3) + metrics.horizontalAdvance(QStringLiteral("VARNEL")) + height / 2,
      height);
}

QImage HomeAssets::load(const QString& assetPath, QSize size) {
  if (size.isEmpty()) {
    return {};
  }
  if (assetPath == kWordmarkLight) {
    return wordmark(QColor(0xFFF4F4F6), size);
  }
  if (assetPath == kWordmarkDark) {
    return wordmark(QColor(0xFF141416), size);
  }
  const Painter painter = painterFor(assetPath);
  if (!painter) {
    return {};
  }
  // This format has no transparency and the pixels start undefined, so each wallpaper painter has
  // to begin by filling the whole rectangle.
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  painter(p, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

}  // namespace varnel::browser
