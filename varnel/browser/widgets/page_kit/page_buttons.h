#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

namespace varnel::design {
class ProgressRing;
}

namespace varnel::browser {

using ButtonGlyph = std::function<void(QPainter& painter, const QRectF& box, const QColor& color)>;

// The filled button of these pages: the accent colour, rounded corners, the label with an optional
// glyph before or after it. While busy it shows only a small turning ring (the caller disables it).
class FilledButton : public QAbstractButton {
  Q_OBJECT

 public:
  FilledButton(const QString& label, QWidget* parent = nullptr);

  void setLeadingGlyph(ButtonGlyph glyph);
  void setTrailingGlyph(ButtonGlyph glyph);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {sizeHint().height(), sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  ButtonGlyph leading_;
  ButtonGlyph trailing_;
  bool busy_ = false;
  design::ProgressRing* ring_;
};

// A button with a thin outline and accent-coloured text, for the quieter of two side-by-side actions.
class OutlinedButton : public QAbstractButton {
  Q_OBJECT

 public:
  OutlinedButton(const QString& label, QWidget* parent = nullptr);

  void setGlyph(ButtonGlyph glyph);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ButtonGlyph glyph_;
};

// A borderless button of accent-coloured text (and an optional glyph), for secondary actions.
class TextButton : public QAbstractButton {
  Q_OBJECT

 public:
  TextButton(const QString& label, QWidget* parent = nullptr);

  void setGlyph(ButtonGlyph glyph);
  void setUnderlined(bool underlined);
  void setTextColor(std::optional<QColor> color);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ButtonGlyph glyph_;
  bool underlined_ = false;
  bool hovered_ = false;
  std::optional<QColor> color_;
};

}  // namespace varnel::browser
