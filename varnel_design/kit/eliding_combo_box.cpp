#include "varnel_design/kit/eliding_combo_box.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace varnel::design {

namespace {

// Room for a short word or two of the chosen item, however long the longest one is.
constexpr int kFewestCharacters = 10;

}  // namespace

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::currentIndexChanged, this, &ElidingComboBox::updateToolTip);
}

QString ElidingComboBox::wholeText() const { return currentIndex() < 0 ? placeholderText() : currentText(); }

// The width the style leaves for the text: the edit field, less the icon and the style's own margin.
int ElidingComboBox::textWidth() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  if (!option.currentIcon.isNull()) field.setLeft(field.left() + option.iconSize.width() + 4);
  return std::max(0, field.width() - 2);
}

QString ElidingComboBox::shownText() const {
  return fontMetrics().elidedText(wholeText(), Qt::ElideRight, textWidth());
}

QSize ElidingComboBox::minimumSizeHint() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QFontMetrics metrics = fontMetrics();
  const QSize text(metrics.horizontalAdvance(QLatin1Char('x')) * kFewestCharacters, metrics.height());
  const QSize least = style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
  return {std::min(least.width(), sizeHint().width()), QComboBox::minimumSizeHint().height()};
}

void ElidingComboBox::showPopup() {
  view()->setMinimumWidth(std::max(width(), view()->sizeHintForColumn(0) + view()->frameWidth() * 2 +
                                                view()->verticalScrollBar()->sizeHint().width()));
  QComboBox::showPopup();
}

void ElidingComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0 && !placeholderText().isEmpty()) {
    option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
  }
  option.currentText = shownText();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ElidingComboBox::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  updateToolTip();
}

void ElidingComboBox::changeEvent(QEvent* event) {
  QComboBox::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateToolTip();
}

// Only a cut text needs its whole wording in the tooltip; one that shows whole needs none.
void ElidingComboBox::updateToolTip() {
  const QString whole = wholeText();
  setToolTip(shownText() == whole ? QString() : whole);
}

}  // namespace varnel::design
