#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QPainter;
class QWidget;

namespace varnel::browser::page_kit {

// The theme's roles as the palette carries them, for the elements that draw themselves.
QColor primary(const QWidget* widget);
QColor muted(const QWidget* widget);
QColor surface(const QWidget* widget);
QColor outline(const QWidget* widget);
// The theme's error colour for the widget's light or dark look: error texts and destructive actions.
QColor error(const QWidget* widget);

// The outlined box that cards, chips and rows share: the theme's surface on the widget's rectangle
// rounded by `radius`, edged by the outline colour at `opacity` of its own alpha.
void paintOutlinedSurface(QPainter& painter, const QWidget* widget, double radius, double opacity);

// A label for outside or page text: plain text, the font scaled with the user's text scale.
QLabel* plainLabel(const QString& text, double pixelSize, int weight, QWidget* parent);
// Text of `widget` in `color`, through its palette: a style sheet per label makes each one style itself
// apart, which costs frames where there are many.
void setTextColor(QWidget* widget, const QColor& color);
// Text of `widget` in the muted colour.
void setMuted(QWidget* widget);

}  // namespace varnel::browser::page_kit
