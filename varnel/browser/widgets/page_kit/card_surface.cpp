/*
 * Paints the card on each paint event with the same paintOutlinedSurface the dialog panels use,
 * here with corners of radius 16.
 */
#include "varnel/browser/widgets/page_kit/card_surface.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QPainter>

namespace varnel::browser::page_kit {

CardSurface::CardSurface(QWidget* parent) : QWidget(parent) {}

void CardSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintOutlinedSurface(painter, this, 16, 0.8);
}

}  // namespace varnel::browser::page_kit
