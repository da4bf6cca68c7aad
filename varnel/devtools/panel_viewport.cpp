/*
 * Switches the child between filling the area and a fixed height that scrolls, decided anew at
 * each resize.
 */
#include "varnel/devtools/panel_viewport.h"

#include <QResizeEvent>

namespace varnel::devtools {

PanelViewport::PanelViewport(QWidget* child, int minHeight, int scrollHeight, QWidget* parent)
    : QScrollArea(parent), minHeight_(minHeight), scrollHeight_(scrollHeight) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  setWidget(child);
  child->setAutoFillBackground(false);
}

void PanelViewport::resizeEvent(QResizeEvent* event) {
  // The limits come first because the base class sizes the child by them.
  relayout();
  QScrollArea::resizeEvent(event);
}

void PanelViewport::relayout() {
  scrolls_ = height() < minHeight_;
  QWidget* child = widget();
  // With minHeight 200 and scrollHeight 300, a height of 199 fixes the child at 300; at 200 both
  // limits are lifted again.
  child->setMinimumHeight(scrolls_ ? scrollHeight_ : 0);
  child->setMaximumHeight(scrolls_ ? scrollHeight_ : QWIDGETSIZE_MAX);
}

}  // namespace varnel::devtools
