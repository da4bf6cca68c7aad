/*
 * Draws the quick actions as clickable tiles and arranges them in a grid that fits its width. The
 * grid creates a tile for every action once and afterwards only shows, hides and moves them; a
 * click on a tile comes out as the grid's chosen signal with that action. The width and the wide
 * flag decide the columns, the show-all flag the number of visible tiles, and the text size the
 * tile height. A change to one of these runs layOut(), and heightForWidth() must follow the same
 * arithmetic so that the parent reserves the room the tiles take.
 */
#include "varnel/browser/home/quick_action_grid.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/text_scale.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace varnel::browser {

namespace {

// Where the label starts, under the icon.
constexpr int kLabelTop = 30;

QFont labelFont(const QWidget* widget) { return design::TextScale::font(widget, 12, QFont::Medium); }

// Draws in units of r, half the box width, so the shapes scale with the box; the pen stays 2 px
// wide. The painter's pen and brush are left changed, so the caller has to set its own afterwards.
void paintIcon(QPainter& painter, QuickActionIcon icon, const QRectF& box, const QColor& color) {
  painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  const QPointF c = box.center();
  const double r = box.width() / 2;
  switch (icon) {
    case QuickActionIcon::play: {
      painter.setBrush(color);
      painter.drawRoundedRect(box.adjusted(0, r * 0.3, 0, -r * 0.3), 5, 5);
      painter.setBrush(Qt::white);
      painter.setPen(Qt::NoPen);
      // The tip lies 0.35 r to the right and the back edge 0.25 r to the left, which puts the
      // triangle's centre of mass within 0.05 r of the middle.
      painter.drawPolygon(QPolygonF{{c.x() - r * 0.25, c.y() - r * 0.3},
                                    {c.x() + r * 0.35, c.y()},
                                    {c.x() - r * 0.25, c.y() + r * 0.3}});
      break;
    }
    case QuickActionIcon::document:
      painter.drawRoundedRect(box.adjusted(r * 0.3, 0, -r * 0.3, 0), 3, 3);
      for (int line = 0; line < 3; ++line) {
        // The lines sit 0.6, 1.0 and 1.4 r below the top, evenly around the middle of the page.
        const double y = box.top() + r * (0.6 + 0.4 * line);
        painter.drawLine(QPointF(box.left() + r * 0.6, y), QPointF(box.right() - r * 0.6, y));
      }
      break;
    case QuickActionIcon::globeSearch:
      painter.drawEllipse(QRectF(box.topLeft(), box.size() * 0.75));
      // The circle has a radius of 0.75 r, so its lower right edge is about 1.28 r from the corner
      // on both axes; the handle starts just there.
      painter.drawLine(QPointF(box.left() + r * 1.3, box.top() + r * 1.3), box.bottomRight());
      break;
    case QuickActionIcon::mapPin: {
      QPainterPath pin;
      pin.moveTo(c.x(), box.bottom());
      pin.cubicTo(box.left(), c.y(), box.left() + r * 0.2, box.top(), c.x(), box.top());
      pin.cubicTo(box.right() - r * 0.2, box.top(), box.right(), c.y(), c.x(), box.bottom());
      painter.drawPath(pin);
      painter.drawEllipse(QPointF(c.x(), c.y() - r * 0.25), r * 0.25, r * 0.25);
      break;
    }
    case QuickActionIcon::aeroplane:
      painter.drawLine(QPointF(c.x(), box.top()), QPointF(c.x(), box.bottom()));
      painter.drawLine(QPointF(box.left(), c.y() + r * 0.2), QPointF(box.right(), c.y() + r * 0.2));
      painter.drawLine(QPointF(c.x() - r * 0.4, box.bottom()), QPointF(c.x() + r * 0.4, box.bottom()));
      break;
    case QuickActionIcon::cart:
      // One stroke draws the handle, the pole, the floor, the front and the rim, and ends near the
      // pole, which passes x = 0.49 r at the rim's height.
      painter.drawPolyline(QPolygonF{box.topLeft(),
                                     {box.left() + r * 0.4, box.top()},
                                     {box.left() + r * 0.7, c.y() + r * 0.4},
                                     {box.right() - r * 0.2, c.y() + r * 0.4},
                                     {box.right(), box.top() + r * 0.4},
                                     {box.left() + r * 0.5, box.top() + r * 0.4}});
      painter.drawEllipse(QPointF(box.left() + r * 0.8, box.bottom() - r * 0.15), r * 0.15, r * 0.15);
      painter.drawEllipse(QPointF(box.right() - r * 0.35, box.bottom() - r * 0.15), r * 0.15, r * 0.15);
      break;
    case QuickActionIcon::graduationCap:
      painter.drawPolygon(QPolygonF{{box.left(), c.y() - r * 0.3},
                                    {c.x(), box.top() + r * 0.2},
                                    {box.right(), c.y() - r * 0.3},
                                    {c.x(), c.y() + r * 0.2}});
      painter.drawLine(QPointF(box.left() + r * 0.5, c.y()), QPointF(box.left() + r * 0.5, c.y() + r * 0.6));
      painter.drawLine(QPointF(box.right() - r * 0.5, c.y()),
                       QPointF(box.right() - r * 0.5, c.y() + r * 0.6));
      break;
    case QuickActionIcon::sun:
      painter.drawEllipse(c, r * 0.45, r * 0.45);
      for (int ray = 0; ray < 8; ++ray) {
        // Each ray turns from the unrotated state; without save and restore the angles would add
        // up.
        painter.save();
        painter.translate(c);
        painter.rotate(ray * 45);
        painter.drawLine(QPointF(0, -r * 0.7), QPointF(0, -r));
        painter.restore();
      }
      break;
  }
}

}  // namespace

QuickActionTile::QuickActionTile(const HomeQuickAction& action, QWidget* parent)
    : QAbstractButton(parent), action_(action) {
  setObjectName(QStringLiteral("home-quick-action"));
  setCursor(Qt::PointingHandCursor);
  setText(action.label);
  // Assistive technology reads the title instead of the button text, which is the label.
  setAccessibleName(action.title());
}

void QuickActionTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards centres the 1 px outline on the pixels, so it stays sharp and inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = page_kit::surface(this);
  if (underMouse() || hasFocus()) fill = fill.darker(104);
  painter.setPen(QPen(page_kit::outline(this), 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 14, 14);
  paintIcon(painter, action_.icon, QRectF(12, 9, 18, 18), action_.color);
  // Has to follow paintIcon: after the play icon the painter has no pen, and the label would not
  // appear.
  painter.setPen(page_kit::primary(this));
  painter.setFont(labelFont(this));
  painter.drawText(QRectF(12, kLabelTop, width() - 20, height() - kLabelTop - 2),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, action_.label);
}

// With a line spacing of 20 the label needs 30 + 2 * 20 + 4 = 74 px. The grid passes itself as the
// widget, so it can ask for the height without a tile.
int QuickActionTile::tileHeight(const QWidget* widget) {
  return std::max(QuickActionLayout::kMinTileHeight,
                  kLabelTop + 2 * QFontMetrics(labelFont(widget)).lineSpacing() + 4);
}

QuickActionGrid::QuickActionGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("home-quick-actions"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  for (const HomeQuickAction& action : homeQuickActions()) {
    auto* tile = new QuickActionTile(action, this);
    // The action is captured by value, so the handler does not depend on the list the loop walks.
    connect(tile, &QAbstractButton::clicked, this, [this, action] { emit chosen(action); });
    tiles_.append(tile);
  }
  layOut();
}

void QuickActionGrid::setWide(bool wide) {
  if (wide == wide_) return;
  wide_ = wide;
  // The parent learns that the height for this width has changed. The direct layOut() is still
  // needed, because the width may stay the same and then no resize comes.
  updateGeometry();
  layOut();
}

void QuickActionGrid::setShowAll(bool showAll) {
  if (showAll == showAll_) return;
  showAll_ = showAll;
  updateGeometry();
  layOut();
}

int QuickActionGrid::heightForWidth(int width) const {
  const int columns = QuickActionLayout::of(wide_, width).columns;
  // Rounds up: five visible tiles in two columns make (5 + 1) / 2 = 3 rows with two gaps between
  // them. The column count is a divisor here and in layOut(), so it must be at least one.
  const int rows = (visibleQuickActions(showAll_) + columns - 1) / columns;
  return rows * QuickActionTile::tileHeight(this) + (rows - 1) * QuickActionLayout::kGap;
}

// A new text size makes the tiles taller or lower.
void QuickActionGrid::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::FontChange) return;
  updateGeometry();
  layOut();
}

void QuickActionGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void QuickActionGrid::layOut() {
  const QuickActionLayout layout = QuickActionLayout::of(wide_, width());
  const int visible = visibleQuickActions(showAll_);
  const int height = QuickActionTile::tileHeight(this);
  for (int i = 0; i < tiles_.size(); ++i) {
    QuickActionTile* tile = tiles_.at(i);
    tile->setVisible(i < visible);
    // Tiles fill row by row: with three columns, index 4 lands in row 1, column 1. Hidden tiles
    // are placed too, which takes no room.
    const int row = i / layout.columns;
    const int column = i % layout.columns;
    // Kept fractional until it is placed, so rounding does not add up: tiles 100.4 px wide start
    // the third column 200.8 px plus two gaps in.
    const double x = column * (layout.tileWidth + QuickActionLayout::kGap);
    tile->setGeometry(qRound(x), row * (height + QuickActionLayout::kGap), qRound(layout.tileWidth), height);
  }
}

}  // namespace varnel::browser
