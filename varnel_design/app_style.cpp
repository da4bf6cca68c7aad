/*
 * Draws the application's widgets in one rounded, palette-driven look by overriding a proxy style,
 * and leaves what it does not handle to the base style. Sizes and drawing work as pairs: the
 * padding that sizeFromContents adds to a framed field is what subElementRect and subControlRect
 * take away again, and scrollBarPart serves both layout and painting. polish prepares a widget
 * with hover tracking, clear viewports and the dialog background, and installs the filter through
 * which eventFilter draws a dialog's edge; unpolish takes the dialog's background and filter back.
 * installAppStyle puts the style in place and does nothing when it is already in use.
 */
#include "varnel_design/app_style.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QTextEdit>

#include <algorithm>

namespace varnel::design {

namespace {

constexpr double kFieldRadius = 10;
constexpr double kButtonRadius = 12;
constexpr int kFieldPadding = 6;
constexpr int kDialogMargin = 20;
// Room for a file name or a sentence: stock dialogs otherwise shrink to their buttons.
constexpr int kDialogMinimumWidth = 360;

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

// Opaque whatever the alpha of the two colours, as no alpha is passed on. A red of 0.2 mixed with
// 1.0 by 0.16 gives 0.2 + 0.8 * 0.16 = 0.328.
QColor mixed(const QColor& from, const QColor& to, double amount) {
  return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * amount,
                          from.greenF() + (to.greenF() - from.greenF()) * amount,
                          from.blueF() + (to.blueF() - from.blueF()) * amount);
}

// A framed text field or spin box: the field fill, edged in the outline colour or the accent.
void paintField(QPainter* painter, const QStyleOption& option) {
  const bool enabled = option.state & QStyle::State_Enabled;
  const bool focused = enabled && (option.state & QStyle::State_HasFocus);
  const QPalette& palette = option.palette;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(
      QPen(focused ? palette.color(QPalette::Highlight) : palette.color(QPalette::Mid), focused ? 1.5 : 1.0));
  painter->setBrush(palette.color(QPalette::Base));
  // The inset is half the widest pen: a 1.5 stroke reaches 0.75 to either side of its path, so the
  // focused edge stays inside the rect and is not clipped.
  painter->drawRoundedRect(QRectF(option.rect).adjusted(0.75, 0.75, -0.75, -0.75), kFieldRadius,
                           kFieldRadius);
  painter->restore();
}

// A push button's surface: filled with the accent when it is the default, a round chip when it can be
// checked, outlined otherwise; flat ones show only a tint under the pointer.
void paintButton(QPainter* painter, const QStyleOptionButton& button, const QWidget* widget) {
  const QPalette& palette = button.palette;
  const bool enabled = button.state & QStyle::State_Enabled;
  // A checked button counts as down too; the chip branch below catches it before the plain pressed
  // tint applies.
  const bool down = button.state & (QStyle::State_Sunken | QStyle::State_On);
  const bool hovered = enabled && (button.state & QStyle::State_MouseOver);
  const bool focused = enabled && (button.state & QStyle::State_HasFocus);
  const bool chip =
      qobject_cast<const QPushButton*>(widget) && static_cast<const QPushButton*>(widget)->isCheckable();
  const bool flat = button.features & QStyleOptionButton::Flat;
  // A disabled default button is not filled and falls back to the outlined look; drawControl
  // repeats this test for the label colour, so the two must change together.
  const bool filled = enabled && !chip && !flat && (button.features & QStyleOptionButton::DefaultButton);
  const QColor accent = palette.color(QPalette::Highlight);
  const QColor surface = palette.color(QPalette::Button);
  const QColor ink = palette.color(QPalette::ButtonText);
  QRectF box = QRectF(button.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  // Half the height turns the ends into semicircles: a chip 32 high has a box of 31 and a radius
  // of 15.5.
  const double radius = chip ? box.height() / 2 : kButtonRadius;
  QColor fill = surface;
  QColor edge = palette.color(QPalette::Mid);
  // Order matters: a filled button wins over all, a checked chip over a flat one, and the plain
  // pressed or hovered tint comes last.
  if (filled) {
    fill = down ? accent.darker(115) : hovered ? accent.lighter(108) : accent;
    edge = fill;
  } else if (chip && (button.state & QStyle::State_On)) {
    fill = mixed(surface, accent, 0.16);
    edge = accent;
  } else if (flat) {
    fill = down ? withAlpha(ink, 0.12) : hovered ? withAlpha(ink, 0.06) : Qt::transparent;
    edge = Qt::transparent;
  } else if (down || hovered) {
    fill = mixed(surface, ink, down ? 0.10 : 0.05);
  }
  // Comes after the fill is chosen so that it also gives a focused flat button an edge, which is
  // transparent until here.
  if (focused && !filled) edge = accent;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(edge.alpha() == 0 ? QPen(Qt::NoPen) : QPen(edge, 1));
  painter->setBrush(fill);
  painter->drawRoundedRect(box, radius, radius);
  // A filled button keeps its fill when it has the keys: a ring inside its edge shows where they are.
  if (focused && filled) {
    painter->setPen(QPen(palette.color(QPalette::HighlightedText), 1.5));
    painter->setBrush(Qt::NoBrush);
    // Inset and radius shrink by the same 2.5, from 12 to 9.5, which keeps the ring's corners
    // concentric with the outer ones.
    const QRectF ring = box.adjusted(2.5, 2.5, -2.5, -2.5);
    painter->drawRoundedRect(ring, radius - 2.5, radius - 2.5);
  }
  painter->restore();
}

// A tick box's edge in the text colour, toned down: the base style edges it in a shade of the window,
// which all but vanishes on a dark surface.
void paintTickBoxEdge(QPainter* painter, const QStyleOption& option) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(withAlpha(option.palette.color(QPalette::Text), 0.6), 1));
  painter->setBrush(Qt::NoBrush);
  painter->drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  painter->restore();
}

// A text area that the user types into or reads from, framed like a text field.
bool isTextArea(const QWidget* widget) {
  return qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// A chevron in the colour the calendar's month bar writes in, for its previous and next buttons.
QIcon chevronIcon(bool left, const QColor& color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The two directions mirror each other about the middle at 8: tips at 5.5 and 10.5, backs at 10
  // and 6.
  const double tip = left ? 5.5 : 10.5;
  const double back = left ? 10.0 : 6.0;
  painter.drawPolyline(QPolygonF{{back, 3.5}, {tip, 8}, {back, 12.5}});
  return QIcon(pixmap);
}

bool isFramedDialog(const QWidget* widget) {
  // A dialog embedded in another widget is no window and gets none of the frame, margin or
  // background.
  return widget->isWindow() && qobject_cast<const QDialog*>(widget);
}

}  // namespace

AppStyle::AppStyle() = default;

// Lays the bar out along its length as sub-page, handle and add-page, with the whole rect as
// groove and no step buttons. subControlRect and drawScrollBar both come here, so layout and
// painting share one geometry.
QRect AppStyle::scrollBarPart(const QStyleOptionSlider& bar, SubControl part) {
  const bool vertical = bar.orientation == Qt::Vertical;
  const QRect groove = bar.rect;
  const int length = vertical ? groove.height() : groove.width();
  // Widened before subtracting, since the limits of an int range can lie further apart than an int
  // holds.
  const qint64 range = static_cast<qint64>(bar.maximum) - bar.minimum;
  // With nothing to scroll the handle fills the bar and the division below is skipped.
  int handle = length;
  if (range > 0) {
    // The handle's share of the bar is the page's share of the content: length 200, range 300 and
    // page step 100 give 200 * 100 / 400 = 50.
    const qint64 share = static_cast<qint64>(length) * bar.pageStep / (range + bar.pageStep);
    // The lower bound is capped at the length, because std::clamp needs its low end no greater
    // than its high end and a bar can be shorter than the minimum handle.
    handle = static_cast<int>(std::clamp<qint64>(share, std::min(kMinHandleLength, length), length));
  }
  // Uses the slider position, not the value, so the handle follows a drag even while the value
  // waits for release. In the example above, position 150 with a minimum of 0 lands halfway along
  // the free 150, at 75.
  const int start =
      sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - handle, bar.upsideDown);
  const auto span = [&](int from, int size) {
    const QRect along = vertical ? QRect(groove.x(), groove.y() + from, groove.width(), size)
                                 : QRect(groove.x() + from, groove.y(), size, groove.height());
    // Mirrors a horizontal bar in right-to-left layouts; a vertical part spans the groove's width
    // and stays put.
    return visualRect(bar.direction, groove, along);
  };
  switch (part) {
    case SC_ScrollBarGroove:
      return groove;
    case SC_ScrollBarSlider:
      return span(start, handle);
    case SC_ScrollBarSubPage:
      return span(0, start);
    case SC_ScrollBarAddPage:
      return span(start + handle, length - start - handle);
    default:
      // The step buttons get an empty rect and so take no room.
      return {};
  }
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ScrollBarExtent:
      return kScrollBarExtent;
    case PM_ScrollBarSliderMin:
      return kMinHandleLength;
    case PM_LayoutLeftMargin:
    case PM_LayoutTopMargin:
    case PM_LayoutRightMargin:
    case PM_LayoutBottomMargin:
      // A dialog's content keeps clear of its edge.
      if (widget && isFramedDialog(widget)) return kDialogMargin;
      return QProxyStyle::pixelMetric(metric, option, widget);
    // Zero keeps the label still while a button is down and reserves no border around the default
    // one.
    case PM_ButtonDefaultIndicator:
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
      return 0;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
  if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  switch (icon) {
    case SP_MessageBoxInformation:
    case SP_MessageBoxWarning:
    case SP_MessageBoxCritical:
    case SP_MessageBoxQuestion:
      return {};
    case SP_ArrowLeft:
    case SP_ArrowRight: {
      const QPalette palette = option ? option->palette : QApplication::palette();
      return chevronIcon(icon == SP_ArrowLeft, palette.color(QPalette::HighlightedText));
    }
    default:
      return QProxyStyle::standardIcon(icon, option, widget);
  }
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                               const QWidget* widget) const {
  if (control == CC_ScrollBar) {
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
      return scrollBarPart(*bar, part);
  }
  if (control == CC_SpinBox && part == SC_SpinBoxEditField) {
    const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (spin && spin->frame) {
      // Only the left side is moved in, matching the single padding that sizeFromContents adds.
      return QProxyStyle::subControlRect(control, option, part, widget).adjusted(kFieldPadding, 0, 0, 0);
    }
  }
  return QProxyStyle::subControlRect(control, option, part, widget);
}

QRect AppStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
  const QRect base = QProxyStyle::subElementRect(element, option, widget);
  if (element == SE_LineEditContents) {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // A line width of zero means an unframed editor, which keeps the base rect.
    if (frame && frame->lineWidth > 0) return base.adjusted(kFieldPadding, 0, -kFieldPadding, 0);
  }
  return base;
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                 const QWidget* widget) const {
  QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
  if (type == CT_PushButton) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const bool chip =
        qobject_cast<const QPushButton*>(widget) && static_cast<const QPushButton*>(widget)->isCheckable();
    if (button && !(button->features & QStyleOptionButton::Flat)) {
      result.setWidth(result.width() + 16);
      result.setHeight(std::max(result.height(), chip ? kChipHeight : kButtonHeight));
    }
  } else if (type == CT_LineEdit) {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // Both sides get the padding that subElementRect removes: 100 by 20 becomes 112 by 30.
    if (frame && frame->lineWidth > 0) result += QSize(2 * kFieldPadding, 10);
  } else if (type == CT_SpinBox) {
    result += QSize(kFieldPadding, 10);
  }
  return result;
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  switch (element) {
    case PE_PanelButtonCommand:
      if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        paintButton(painter, *button, widget);
        return;
      }
      break;
    case PE_FrameDefaultButton:
      return;
    case PE_FrameFocusRect:
      // A focused button or field shows it by its edge.
      if (qobject_cast<const QPushButton*>(widget)) return;
      break;
    case PE_PanelLineEdit:
      // Unframed editors go to the base style, so that no second frame appears inside a widget
      // that draws its own, such as a spin box.
      if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
          frame && frame->lineWidth > 0) {
        paintField(painter, *option);
        return;
      }
      break;
    case PE_FrameLineEdit:
      paintField(painter, *option);
      return;
    case PE_IndicatorCheckBox:
      // The base style draws box and tick first; the edge has to go over them.
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      paintTickBoxEdge(painter, *option);
      return;
    default:
      break;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
  if (element == CE_ShapedFrame) {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (frame && (frame->frameShape == QFrame::HLine || frame->frameShape == QFrame::VLine)) {
      // A divider is a hairline in the outline colour, never a line in the text colour.
      const QRect r = frame->rect;
      const QRect line = frame->frameShape == QFrame::HLine ? QRect(r.left(), r.center().y(), r.width(), 1)
                                                            : QRect(r.center().x(), r.top(), 1, r.height());
      painter->fillRect(line, frame->palette.color(QPalette::Mid));
      return;
    }
    // Works with polish, which stops the viewport from filling its background; otherwise the
    // viewport would cover this field.
    if (frame && frame->frameShape == QFrame::StyledPanel && isTextArea(widget)) {
      paintField(painter, *frame);
      return;
    }
  }
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  if (element == CE_PushButtonBevel && button && (button->features & QStyleOptionButton::Flat)) {
    // The base style draws a flat button's surface only while it is down: its tint under the pointer and
    // the ring that shows it has the keys would never show.
    paintButton(painter, *button, widget);
    return;
  }
  if (element == CE_PushButtonLabel && button) {
    // The label takes the colour its surface asks for.
    QStyleOptionButton label = *button;
    const bool chip =
        qobject_cast<const QPushButton*>(widget) && static_cast<const QPushButton*>(widget)->isCheckable();
    const bool enabled = button->state & State_Enabled;
    // Kept the same as paintButton's test: text in the highlighted colour would be hard to read on
    // an unfilled surface.
    if (enabled && !chip && !(button->features & QStyleOptionButton::Flat) &&
        (button->features & QStyleOptionButton::DefaultButton)) {
      label.palette.setColor(QPalette::ButtonText, button->palette.color(QPalette::HighlightedText));
    } else if (enabled && chip && (button->state & State_On)) {
      label.palette.setColor(QPalette::ButtonText, button->palette.color(QPalette::Highlight));
    }
    QProxyStyle::drawControl(element, &label, painter, widget);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                  QPainter* painter, const QWidget* widget) const {
  if (control == CC_ScrollBar) {
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
      drawScrollBar(*bar, painter);
      return;
    }
  }
  if (control == CC_SpinBox && qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
    drawSpinBox(option, painter, widget);
    return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void AppStyle::drawScrollBar(const QStyleOptionSlider& bar, QPainter* painter) const {
  // Nothing to scroll: the bar stays clear.
  if (bar.maximum <= bar.minimum) return;
  // Only the pointer on the handle counts, so hovering over the groove leaves the handle as it is.
  const bool onHandle = (bar.activeSubControls & SC_ScrollBarSlider) != 0;
  const bool pressed = onHandle && (bar.state & State_Sunken);
  const bool hovered = onHandle && (bar.state & State_MouseOver);
  const QColor ink = withAlpha(bar.palette.color(QPalette::WindowText), pressed   ? 0.55
                                                                        : hovered ? 0.42
                                                                                  : 0.28);
  // Two pixels smaller on each side than the reported part; a bar 12 wide shows a handle 8 wide
  // with a radius of 4.
  const QRect handle = scrollBarPart(bar, SC_ScrollBarSlider).adjusted(2, 2, -2, -2);
  const double radius = (bar.orientation == Qt::Vertical ? handle.width() : handle.height()) / 2.0;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(ink);
  painter->drawRoundedRect(QRectF(handle), radius, radius);
  painter->restore();
}

// The field as a text field has it, and the steps as two small chevrons in place of bevelled buttons.
void AppStyle::drawSpinBox(const QStyleOptionComplex* option, QPainter* painter,
                           const QWidget* widget) const {
  const auto& spin = *qstyleoption_cast<const QStyleOptionSpinBox*>(option);
  if (spin.frame) paintField(painter, spin);
  if (spin.buttonSymbols == QAbstractSpinBox::NoButtons) return;
  const QColor ink = spin.palette.color(QPalette::Text);
  const QColor muted = spin.palette.color(QPalette::PlaceholderText);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  for (const SubControl part : {SC_SpinBoxUp, SC_SpinBoxDown}) {
    const bool up = part == SC_SpinBoxUp;
    // A chevron is muted once its own direction is exhausted, for example up at the maximum of a
    // spin box that does not wrap, while the other stays in ink.
    const bool enabled =
        (spin.state & State_Enabled) &&
        (spin.stepEnabled & (up ? QAbstractSpinBox::StepUpEnabled : QAbstractSpinBox::StepDownEnabled));
    const QRectF box = subControlRect(CC_SpinBox, &spin, part, widget);
    const QPointF c = box.center() - QPointF(3, 0);
    // y grows downwards, so the negative value puts the tip of the up chevron 1.25 above the
    // centre and its ends 1.25 below.
    const double d = up ? -2.5 : 2.5;
    painter->setPen(QPen(enabled ? ink : muted, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawPolyline(
        QPolygonF{{c.x() - 4, c.y() - d / 2}, {c.x(), c.y() + d / 2}, {c.x() + 4, c.y() - d / 2}});
  }
  painter->restore();
}

void AppStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // Scroll handles brighten and buttons tint under the pointer.
  if (qobject_cast<QScrollBar*>(widget) || qobject_cast<QPushButton*>(widget))
    widget->setAttribute(Qt::WA_Hover);
  // The field drawn under a framed text area shows through its viewport, rounded corners included.
  if (isTextArea(widget) && static_cast<QFrame*>(widget)->frameShape() == QFrame::StyledPanel) {
    static_cast<QAbstractScrollArea*>(widget)->viewport()->setAutoFillBackground(false);
  }
  if (isFramedDialog(widget)) {
    widget->setBackgroundRole(QPalette::Button);
    widget->setAutoFillBackground(true);
    widget->setMinimumWidth(std::max(widget->minimumWidth(), kDialogMinimumWidth));
    // Polishing the same dialog again does not double the filter, as Qt moves an installed one
    // instead of adding it.
    widget->installEventFilter(this);
  }
  if (auto* box = qobject_cast<QMessageBox*>(widget)) polishMessageBox(box);
}

// A message with details reads its first line as the title.
void AppStyle::polishMessageBox(QMessageBox* box) {
  auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  // The label is looked up by the name Qt gives it internally, so it may be missing. The
  // informative text has to be set before the box is polished to count.
  if (text && !box->informativeText().isEmpty()) {
    QFont title = text->font();
    title.setBold(true);
    // A font sized in points reports a pixel size of -1, so it ends up at 16.
    title.setPixelSize(std::max(title.pixelSize(), 16));
    text->setFont(title);
  }
}

void AppStyle::unpolish(QWidget* widget) {
  if (isFramedDialog(widget)) {
    // Leaves the edge to whichever style comes next; the base style is called last here, where
    // polish calls it first.
    widget->removeEventFilter(this);
    widget->setAutoFillBackground(false);
    widget->setBackgroundRole(QPalette::Window);
  }
  QProxyStyle::unpolish(widget);
}

bool AppStyle::eventFilter(QObject* watched, QEvent* event) {
  auto* dialog = qobject_cast<QDialog*>(watched);
  // The paint event arrives after the background is filled and before the dialog paints itself, so
  // the edge lies over the fill. The local painter is gone before the event is passed on, as only
  // one may be active on a widget.
  if (dialog && dialog->isWindow() && event->type() == QEvent::Paint) {
    // The edge that sets the dialog apart from the page under it, in both themes.
    QPainter painter(dialog);
    painter.setPen(QPen(dialog->palette().color(QPalette::Mid), 1));
    painter.drawRect(QRectF(dialog->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  return QProxyStyle::eventFilter(watched, event);
}

void installAppStyle() {
  // Keeps a second call from replacing the style and polishing the widgets anew.
  if (qobject_cast<AppStyle*>(QApplication::style())) return;
  QApplication::setStyle(new AppStyle);
}

}  // namespace varnel::design
