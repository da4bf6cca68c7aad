/*
 * Shows a phase either as a drawn symbol or as a turning ring, in the same small square. The ring
 * is a child widget that draws itself, so setting a symbol toggles its visibility and paintEvent
 * draws only the other symbols. Both paths depend on the stored symbol, which starts as the
 * spinner, matching a ring that has not been hidden.
 */
#include "varnel/browser/widgets/assistant/phase_glyph.h"

#include "varnel/browser/widgets/assistant/assistant_look.h"
#include "varnel_design/kit/progress_ring.h"

#include <QPainter>
#include <QPainterPath>

namespace varnel::browser {

PhaseGlyph::PhaseGlyph(QWidget* parent) : QWidget(parent), ring_(new design::ProgressRing(13, 2, this)) {
  setFixedSize(sizeHint());
  ring_->setColor(assistant_look::kAccent);
  // One pixel in from the corner centres the 13 px ring in the 15 px widget.
  ring_->move(1, 1);
}

void PhaseGlyph::setSymbol(PhaseSymbol symbol) {
  symbol_ = symbol;
  ring_->setVisible(symbol == PhaseSymbol::spinner);
  update();
}

void PhaseGlyph::paintEvent(QPaintEvent*) {
  // The ring child covers this case, so nothing is painted beneath it.
  if (symbol_ == PhaseSymbol::spinner) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(assistant_look::kAccent, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  // On the 15 px square this runs from 1.5 to 13.5, so it is 12 wide with its centre at 7.5. The
  // inset leaves room for half of the 1.4 px pen, which would otherwise be clipped at the edges.
  const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  switch (symbol_) {
    case PhaseSymbol::book: {
      const double mid = box.center().x();
      painter.drawLine(QPointF(mid, box.top() + 2), QPointF(mid, box.bottom()));
      QPainterPath pages;
      pages.moveTo(mid, box.top() + 2);
      // The outline goes round from the top of the spine over the left page to the spine's foot,
      // then back up the right page, so it ends where it started.
      pages.quadTo(box.left() + 2, box.top(), box.left(), box.top() + 1);
      pages.lineTo(box.left(), box.bottom() - 1);
      pages.quadTo(box.left() + 2, box.bottom() - 2, mid, box.bottom());
      pages.quadTo(box.right() - 2, box.bottom() - 2, box.right(), box.bottom() - 1);
      pages.lineTo(box.right(), box.top() + 1);
      pages.quadTo(box.right() - 2, box.top(), mid, box.top() + 2);
      painter.drawPath(pages);
      break;
    }
    case PhaseSymbol::globe:
      painter.drawEllipse(box);
      // The meridian: half as wide as the globe and on the same centre, so from 4.5 to 10.5
      // across.
      painter.drawEllipse(
          QRectF(box.center().x() - box.width() / 4, box.top(), box.width() / 2, box.height()));
      painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
      break;
    case PhaseSymbol::sparkle: {
      const QPointF c = box.center();
      const double r = box.width() / 2;
      QPainterPath star;
      star.moveTo(c.x(), c.y() - r);
      // Using the centre as the control point of each curve bends the sides inwards, which gives
      // four sharp points 6 px from the middle.
      star.quadTo(c, QPointF(c.x() + r, c.y()));
      star.quadTo(c, QPointF(c.x(), c.y() + r));
      star.quadTo(c, QPointF(c.x() - r, c.y()));
      star.quadTo(c, QPointF(c.x(), c.y() - r));
      painter.setBrush(assistant_look::kAccent);
      painter.drawPath(star);
      break;
    }
    case PhaseSymbol::spinner:
      break;
  }
}

}  // namespace varnel::browser
