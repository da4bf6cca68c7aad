/*
 * Sets the margins and spacing of a bar's single row and fills the background behind it with the
 * palette's alternate base colour.
 */
#include "varnel/browser/widgets/tab_area_bar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace varnel::browser {

TabAreaBar::TabAreaBar(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
  row_->setContentsMargins(12, 2, 8, 2);
  row_->setSpacing(8);
}

void TabAreaBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::AlternateBase));
}

}  // namespace varnel::browser
