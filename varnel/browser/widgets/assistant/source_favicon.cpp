/*
 * Paints a source's small tile, either with the site's icon or with a letter when there is none to
 * show. The constructor, a changed source and an update for the same host all go through lookUp(),
 * which refreshes image_ and asks for a repaint; paintEvent() only draws what is stored.
 */
#include "varnel/browser/widgets/assistant/source_favicon.h"

#include "varnel/browser/url_cleaner.h"
#include "varnel/browser/widgets/assistant/answer_resources.h"
#include "varnel/browser/widgets/assistant/assistant_look.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QPainter>
#include <QPainterPath>

namespace varnel::browser {

SourceFavicon::SourceFavicon(services::FaviconSource* favicons, const QString& url, const QString& domain,
                             bool isPrivate, QWidget* parent)
    : QWidget(parent), favicons_(favicons), url_(url), domain_(domain), private_(isPrivate) {
  setFixedSize(sizeHint());
  if (favicons_) connect(favicons_, &services::FaviconSource::updated, this, &SourceFavicon::onUpdated);
  lookUp();
}

void SourceFavicon::setSource(const QString& url, const QString& domain, bool isPrivate) {
  domain_ = domain;
  // An unchanged source keeps its decoded icon; the repaint is still needed because a new domain
  // can change the letter.
  if (url == url_ && isPrivate == private_) {
    update();
    return;
  }
  url_ = url;
  private_ = isPrivate;
  lookUp();
}

QString SourceFavicon::letter() const { return sourceLetter(domain_); }

void SourceFavicon::lookUp() {
  // Cleared first, so a source that is private, unknown or has undecodable bytes falls back to the
  // letter instead of keeping the previous icon.
  image_.reset();
  host_ = UrlCleaner::host(url_);
  if (!private_ && favicons_) {
    if (const auto bytes = favicons_->iconFor(url_)) {
      QImage decoded = QImage::fromData(*bytes);
      if (!decoded.isNull()) image_ = std::move(decoded);
    }
  }
  update();
}

void SourceFavicon::onUpdated(const QString& host) {
  // Announcements of other sites are ignored with one comparison.
  if (private_ || host != host_) return;
  lookUp();
}

void SourceFavicon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(tile, assistant_look::isDark(this) ? QColor(0x3A, 0x3A, 0x40) : QColor(0xEC, 0xEC, 0xF0));
  painter.setClipPath(tile);
  if (image_) {
    const QRectF box(3, 3, 16, 16);
    // Scaled to fit the box with its proportions kept, then centred: a 32 by 16 icon becomes 16 by
    // 8 and is drawn at (3, 7).
    const QSizeF fitted = QSizeF(image_->size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *image_);
    return;
  }
  QFont font = painter.font();
  font.setPixelSize(11);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(page_kit::muted(this));
  painter.drawText(rect(), Qt::AlignCenter, letter());
}

}  // namespace varnel::browser
