#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace varnel::browser {

// How a page draws its icon: a glyph of the icon set in the box, in the colour given.
using IconPainter = std::function<void(QPainter& painter, const QRectF& box, const QColor& color)>;

// One painted icon in a square box; without a colour of its own it takes the ambient icon colour.
class PaintedIcon : public QWidget {
  Q_OBJECT

 public:
  PaintedIcon(IconPainter painter, int size, std::optional<QColor> color = std::nullopt,
              QWidget* parent = nullptr);

  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IconPainter painter_;
  int size_;
  std::optional<QColor> color_;
};

}  // namespace varnel::browser
