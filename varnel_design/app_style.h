#pragma once

#include <QProxyStyle>

class QMessageBox;
class QStyleOptionSlider;

namespace varnel::design {

// The application's style: Qt's own underneath, with the kit's look for the stock controls, so that
// every dialog, list and page follows the theme in light and dark:
// - scroll bars: a thin rounded handle in the text colour on a clear track, no arrow buttons;
// - push buttons: rounded; the default one filled with the accent, a checkable one a round chip, a flat one
//   tinted under the pointer; each ringed in the accent while it has the keys;
// - framed text fields, text areas and spin boxes: rounded, edged in the outline colour, the accent
//   when focused;
// - divider lines: a hairline in the outline colour;
// - dialogs: the surface colour edged by the outline colour, their buttons and messages without the
//   platform's stock pictures (a message with details titled by its first line), a calendar's month
//   arrows as chevrons.
class AppStyle : public QProxyStyle {
  Q_OBJECT

 public:
  static constexpr int kScrollBarExtent = 10;
  static constexpr int kMinHandleLength = 32;
  static constexpr int kButtonHeight = 40;
  static constexpr int kChipHeight = 34;

  AppStyle();

  // Where a part of the scroll bar `bar` lies: the groove is the whole bar, the arrow buttons have no
  // room, and the handle's length shows the visible share of the range.
  static QRect scrollBarPart(const QStyleOptionSlider& bar, SubControl part);

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget = nullptr) const override;
  QRect subElementRect(SubElement element, const QStyleOption* option,
                       const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  using QProxyStyle::polish;
  using QProxyStyle::unpolish;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void drawScrollBar(const QStyleOptionSlider& bar, QPainter* painter) const;
  void polishMessageBox(QMessageBox* box);
  void drawSpinBox(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
};

// Makes AppStyle the application's style, once.
void installAppStyle();

}  // namespace varnel::design
