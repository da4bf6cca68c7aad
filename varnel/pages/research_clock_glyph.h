#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::pages {

// A clock face with two hands: the scheduled research page's time buttons.
void paintResearchClock(QPainter& painter, const QRectF& box, const QColor& color);

}  // namespace varnel::pages
