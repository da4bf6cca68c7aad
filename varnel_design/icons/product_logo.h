#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace varnel::design {

// The product's mark for the window captions: a rounded badge in `fill` with a "V" stroke in `ink`,
// drawn on an 18-unit grid scaled into `box`.
void paintProductLogo(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& ink);

// The mark as a square widget: a badge in the theme's accent with the "V" in the text colour drawn on
// it, so it reads in light and dark alike.
class ProductLogo : public QWidget {
  Q_OBJECT

 public:
  explicit ProductLogo(int size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varnel::design
