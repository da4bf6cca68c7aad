/*
 * Shows a site as its favicon, or as a coloured monogram when no image can be decoded, or as a
 * globe when the address has no host. `setUrl` and the source's `updated` signal both lead to
 * `reload`, which fetches and decodes the icon into `image_` and asks for a repaint; painting only
 * reads what is there. The static paint functions keep no state, so a tile can be drawn without a
 * widget.
 */
#include "varnel/browser/widgets/site_icon.h"

#include "foundation/url.h"
#include "varnel/browser/url_cleaner.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace varnel::browser {

namespace {

// The hash picks by position, so reordering, adding or removing entries changes the colours sites
// already have.
constexpr std::array<QRgb, 12> kPalette{0x4F46E5, 0x0EA5E9, 0x059669, 0xD97706, 0xDC2626, 0x7C3AED,
                                        0x0891B2, 0x65A30D, 0xDB2777, 0x2563EB, 0xB45309, 0x475569};

QString rawHost(const QString& url) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  return parsed ? parsed->host() : QString();
}

// Moves a channel 8 percent of its way to 255: 79 becomes 93, and 255 stays, so the result never
// leaves the range.
int mixTowardWhite(int channel) { return qRound(channel + (255 - channel) * 0.08); }

void paintGlobe(QPainter& painter, const QRectF& tile, bool dark) {
  const qreal edge = tile.width() * 0.72;
  const QRectF globe(tile.center().x() - edge / 2, tile.center().y() - edge / 2, edge, edge);
  QPen pen(dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B));
  // A tile of 100 gets a globe of 72 and a pen of 6; the floor of 1 keeps the lines visible on
  // small tiles, such as one of 16.
  pen.setWidthF(qMax<qreal>(1.0, edge / 12));
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(globe);
  // Taking 28 percent off each side leaves an ellipse 44 percent as wide, the globe's meridian.
  painter.drawEllipse(globe.adjusted(edge * 0.28, 0, -edge * 0.28, 0));
  painter.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
}

}  // namespace

QString DomainMonogram::letter(const QString& url) {
  // The first letter of the host as the row beside it shows it.
  const QString name = UrlCleaner::host(url);
  if (name.isEmpty()) {
    return {};
  }
  // Only ASCII letters and digits pass: "é" turns into "É" and so gives "#".
  const QChar first = name.at(0).toUpper();
  const bool plain = (first >= QLatin1Char('A') && first <= QLatin1Char('Z')) ||
                     (first >= QLatin1Char('0') && first <= QLatin1Char('9'));
  return plain ? QString(first) : QStringLiteral("#");
}

QColor DomainMonogram::color(const QString& url, bool dark) {
  quint32 hash = 0;
  for (const QChar unit : rawHost(url)) {
    // Unsigned arithmetic wraps without harm and the mask keeps 31 bits. The host "ab" gives 97 *
    // 31 + 98 = 3105, and 3105 % 12 picks entry 9.
    hash = (hash * 31 + unit.unicode()) & 0x7FFFFFFF;
  }
  const QColor base = QColor::fromRgb(kPalette.at(hash % kPalette.size()));
  if (!dark) {
    return base;
  }
  return QColor(mixTowardWhite(base.red()), mixTowardWhite(base.green()), mixTowardWhite(base.blue()));
}

void DomainMonogram::paint(QPainter& painter, const QRectF& rect, const QString& url, bool dark) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QString initial = letter(url);
  if (initial.isEmpty()) {
    paintGlobe(painter, rect, dark);
    // This early way out must undo the save as well, or the caller's painter would keep the
    // globe's pen.
    painter.restore();
    return;
  }
  const qreal size = rect.width();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color(url, dark));
  painter.drawRoundedRect(rect, size * 0.28, size * 0.28);
  QFont font = painter.font();
  // Qt takes no pixel size below 1, which a tiny tile would otherwise round to.
  font.setPixelSize(qMax(1, qRound(size * 0.52)));
  font.setWeight(QFont::Bold);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(rect, Qt::AlignCenter, initial);
  painter.restore();
}

SiteIcon::SiteIcon(services::FaviconSource* source, const QString& url, int size, bool dark, QWidget* parent)
    : QWidget(parent), source_(source), size_(size), dark_(dark) {
  setFixedSize(size_, size_);
  // Without a source the widget stays on the monogram. The connection comes before the first
  // `reload`, so an update that follows the lookup is not missed.
  if (source_) {
    connect(source_, &services::FaviconSource::updated, this, &SiteIcon::onUpdated);
  }
  setUrl(url);
}

void SiteIcon::setUrl(const QString& url) {
  url_ = url;
  host_ = UrlCleaner::host(url);
  reload();
}

void SiteIcon::setDark(bool dark) {
  dark_ = dark;
  update();
}

void SiteIcon::onUpdated(const QString& host) {
  // `host_` comes from `UrlCleaner::host`, so the signal has to name the host in that same form to
  // match.
  if (!host_.isEmpty() && host == host_) {
    reload();
  }
}

void SiteIcon::reload() {
  // Cleared first, so a new address never keeps the previous site's icon. Bytes that do not decode
  // leave a null image, which `showsImage` counts as none.
  image_.reset();
  if (source_) {
    if (const std::optional<QByteArray> bytes = source_->iconFor(url_)) {
      image_ = QImage::fromData(*bytes);
    }
  }
  update();
}

void SiteIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(0, 0, size_, size_), showsImage() ? *image_ : QImage(), url_, dark_);
}

void SiteIcon::paint(QPainter& painter, const QRectF& tile, const QImage& image, const QString& url,
                     bool dark) {
  if (image.isNull()) {
    DomainMonogram::paint(painter, tile, url, dark);
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(tile, tile.width() * 0.22, tile.height() * 0.22);
  painter.setClipPath(clip);
  const QSize size = tile.size().toSize();
  // An image already scaled to the tile is drawn as it is.
  const QImage scaled = image.size() == image.size().scaled(size, Qt::KeepAspectRatio)
                            ? image
                            : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // Centres an image that is not square: 32 by 16 in a tile of 16 is scaled to 16 by 8 and drawn 4
  // down.
  painter.drawImage(QPointF(tile.x() + (tile.width() - scaled.width()) / 2.0,
                            tile.y() + (tile.height() - scaled.height()) / 2.0),
                    scaled);
  painter.restore();
}

}  // namespace varnel::browser
