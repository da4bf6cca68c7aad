#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

namespace varnel::design {

// A square button that paints one glyph and explains itself with a tooltip. It takes no keyboard focus,
// so pressing it never pulls the caret out of a field; one that is given Tab's focus rings itself in the
// accent while it has the keys.
class IconButton : public QAbstractButton {
  Q_OBJECT

 public:
  using Glyph = std::function<void(QPainter&, const QRectF& box, const QColor& color)>;

  IconButton(Glyph glyph, const QString& tooltip, QSize size, QWidget* parent = nullptr);

  void setGlyph(Glyph glyph);
  void setGlyphSize(double size);
  void setGlyphColor(QColor color);
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  void setCornerRadius(double radius);

  QSize sizeHint() const override { return size_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Glyph glyph_;
  QSize size_;
  double glyphSize_ = 18;
  QColor glyphColor_;
  bool selected_ = false;
  bool hovered_ = false;
  double radius_ = 8;
};

}  // namespace varnel::design
