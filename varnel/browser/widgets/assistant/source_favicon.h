#pragma once

#include "varnel/services/favicon_source.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace varnel::browser {

// The 22 px tile of an answer's source: the site's icon, or the domain's letter. A private source
// never asks the favicon cache anything, so a private conversation causes no icon lookup.
class SourceFavicon : public QWidget {
  Q_OBJECT

 public:
  SourceFavicon(services::FaviconSource* favicons, const QString& url, const QString& domain, bool isPrivate,
                QWidget* parent = nullptr);

  void setSource(const QString& url, const QString& domain, bool isPrivate);
  bool showsImage() const { return image_.has_value(); }
  QString letter() const;
  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void onUpdated(const QString& host);
  void lookUp();

  QPointer<services::FaviconSource> favicons_;
  QString url_;
  QString domain_;
  QString host_;
  bool private_;
  std::optional<QImage> image_;
};

}  // namespace varnel::browser
