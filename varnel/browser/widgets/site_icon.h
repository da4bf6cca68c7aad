#pragma once

#include "varnel/services/favicon_source.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace varnel::browser {

// What a site shows without an icon: a coloured tile with the site's initial, or a globe without a host.
class DomainMonogram {
 public:
  // The host's first character in upper case when it is A-Z or 0-9, "#" for anything else, "?" when
  // nothing is left after "www."; "" when the address has no host.
  static QString letter(const QString& url);
  // The same host always gets the same palette colour; the dark theme lightens it a little.
  static QColor color(const QString& url, bool dark);
  static void paint(QPainter& painter, const QRectF& rect, const QString& url, bool dark);
};

// A site's icon from the favicon source, clipped to rounded corners, or its monogram. Redraws when the
// source announces the icon of its host.
class SiteIcon : public QWidget {
  Q_OBJECT

 public:
  SiteIcon(services::FaviconSource* source, const QString& url, int size, bool dark,
           QWidget* parent = nullptr);

  void setUrl(const QString& url);
  void setDark(bool dark);
  const QString& url() const { return url_; }
  // Whether the last paint found a decodable icon (else it showed the monogram).
  bool showsImage() const { return image_.has_value() && !image_->isNull(); }

  QSize sizeHint() const override { return QSize(size_, size_); }

  // A site's icon in `tile`: `image` clipped to rounded corners when it holds one, else the monogram
  // of `url`.
  static void paint(QPainter& painter, const QRectF& tile, const QImage& image, const QString& url,
                    bool dark);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void onUpdated(const QString& host);
  void reload();

  QPointer<services::FaviconSource> source_;
  QString url_;
  QString host_;
  int size_;
  bool dark_;
  std::optional<QImage> image_;
};

}  // namespace varnel::browser
