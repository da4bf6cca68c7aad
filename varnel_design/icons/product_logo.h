#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::design {

// The product's mark for the window captions: a rounded badge in `fill` with a "V" stroke in `ink`,
// drawn on an 18-unit grid scaled into `box`.
void paintProductLogo(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& ink);

}  // namespace varnel::design
