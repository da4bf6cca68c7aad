#pragma once

#include "shown_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <QScrollBar>
#include <QTextItem>
#include <QWidget>

#include <climits>
#include <optional>

namespace test {

// One text as a widget drew it: its size, the box it takes on the device, and the part of the device
// it was allowed to draw on (its widget's visible area and the painter's clip); and the font it was drawn in.
struct DrawnText {
  QString text;
  int pixels = 0;
  QRectF box;
  QRectF clip;
  QFont font;
};

// One shape as a widget drew it (a filled box, a bar, an outline, a glyph's strokes): where it lies on
// the device, the part of the device it was allowed to draw on, and the colour it was filled with
// (invalid when it was only stroked).
struct DrawnBox {
  QRectF box;
  QRectF clip;
  QColor fill;

  QRectF shown() const { return box & clip; }
};

// A paint device that draws nothing and keeps every text and shape drawn on it. A widget rendered onto
// it tells each of its texts, whether a label, a button, a field, a list cell, a painted tile or a
// rich-text document draws it, and whether the box it was drawn in cut it; and each shape it filled or
// stroked, with its colour.
class DrawnTexts : public QPaintDevice {
 public:
  explicit DrawnTexts(QSize size) : size_(size), engine_(this) {}
  ~DrawnTexts() override = default;

  QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine_); }

  // In drawing order.
  QList<DrawnText> texts;
  QList<DrawnBox> boxes;

  // Text to the pixel sizes it was drawn at, in drawing order.
  QMap<QString, QList<int>> sizes() const {
    QMap<QString, QList<int>> sizes;
    for (const DrawnText& drawn : texts) sizes[drawn.text].append(drawn.pixels);
    return sizes;
  }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmWidthMM:
        return size_.width() * 254 / 960;
      case PdmHeightMM:
        return size_.height() * 254 / 960;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return INT_MAX;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  // Follows the painter's transform and clip as the painter hands them over, the clip in the
  // coordinates in effect when it was set.
  class Engine : public QPaintEngine {
   public:
    explicit Engine(DrawnTexts* texts) : QPaintEngine(AllFeatures), texts_(texts) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
      const DirtyFlags dirty = state.state();
      if (dirty & DirtyTransform) transform_ = state.transform();
      if (dirty & DirtyBrush) brush_ = state.brush();
      if (dirty & DirtyClipEnabled) clipEnabled_ = state.isClipEnabled();
      if (dirty & DirtyClipRegion) clipTo(state.clipOperation(), transform_.map(state.clipRegion()));
      if (dirty & DirtyClipPath) {
        clipTo(state.clipOperation(),
               QRegion(transform_.map(state.clipPath()).boundingRect().toAlignedRect()));
      }
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath& path) override { keep(transform_.map(path).boundingRect()); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
      keep(transform_.map(QPolygonF(QList<QPointF>(points, points + count))).boundingRect(),
           mode != PolylineMode);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
      keep(transform_.map(QPolygonF(QPolygon(QList<QPoint>(points, points + count)))).boundingRect(),
           mode != PolylineMode);
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      const QString text = item.text().trimmed();
      if (text.isEmpty()) return;
      const QFont font = item.font();
      const QFontMetricsF metrics(font);
      const QPointF origin = transform_.map(at);
      DrawnText drawn;
      drawn.text = text;
      drawn.pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96 / 72);
      drawn.box = QRectF(origin.x(), origin.y() - metrics.ascent(), metrics.horizontalAdvance(item.text()),
                         metrics.height());
      drawn.clip = allowed();
      drawn.font = font;
      texts_->texts.append(drawn);
    }
    Type type() const override { return User; }

   private:
    QRectF allowed() const {
      QRegion region = systemClip().isEmpty() ? QRegion(0, 0, INT_MAX / 2, INT_MAX / 2) : systemClip();
      if (clipEnabled_ && clip_) region &= *clip_;
      return region.boundingRect();
    }

    void keep(const QRectF& box, bool mayFill = true) {
      const bool filled = mayFill && brush_.style() != Qt::NoBrush && brush_.color().alpha() > 0;
      texts_->boxes.append({box, allowed(), filled ? brush_.color() : QColor()});
    }

    void clipTo(Qt::ClipOperation operation, const QRegion& region) {
      if (operation == Qt::NoClip) {
        clip_.reset();
      } else if (operation == Qt::IntersectClip && clip_) {
        clip_ = *clip_ & region;
      } else {
        clip_ = region;
      }
    }

    DrawnTexts* texts_;
    QTransform transform_;
    QBrush brush_;
    bool clipEnabled_ = false;
    std::optional<QRegion> clip_;
  };

  QSize size_;
  Engine engine_;
};

// Whether a widget's own wording is `text`: then an ellipsis in it is part of the wording, not a cut.
inline bool isOwnWording(const QWidget* widget, const QString& text) {
  if (widget->accessibleName() == text) return true;
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text().trimmed() == text;
  if (auto* button = qobject_cast<const QAbstractButton*>(widget))
    return shownButtonText(button->text()) == text;
  if (auto* field = qobject_cast<const QLineEdit*>(widget))
    return field->text() == text || field->placeholderText() == text;
  return widget->property("text").toString() == text;
}

// Whether `tip` holds the whole wording an elided text was cut from: every piece around its ellipsis,
// and more.
inline bool holdsWhole(const QString& tip, const QString& elided) {
  const QString whole = shownToolTip(tip);
  if (whole.size() <= elided.size() - 1) return false;
  for (const QString& piece : elided.split(QChar(0x2026), Qt::SkipEmptyParts)) {
    if (!whole.contains(piece.trimmed())) return false;
  }
  return true;
}

// The item view cell under `point` of `root`, when there is one.
inline QModelIndex cellAt(QWidget* root, QWidget* widget, QPointF point) {
  auto* view = widget->parentWidget() ? qobject_cast<QAbstractItemView*>(widget->parentWidget()) : nullptr;
  if (!view || view->viewport() != widget) return {};
  return view->indexAt(widget->mapFrom(root, point.toPoint()));
}

// Whether the text drawn at `point` may end in an ellipsis: the widget there, or one of its own
// ancestors, says it with that ellipsis, or its tooltip holds the whole wording.
inline bool elidedWithItsWholeWording(QWidget* root, const DrawnText& drawn, QPointF point) {
  QWidget* widget = root->childAt(point.toPoint());
  if (!widget) widget = root;
  if (const QModelIndex cell = cellAt(root, widget, point); cell.isValid()) {
    return cell.data(Qt::DisplayRole).toString() == drawn.text ||
           holdsWhole(cell.data(Qt::ToolTipRole).toString(), drawn.text);
  }
  for (QWidget* at = widget; at && at != root->parentWidget(); at = at->parentWidget()) {
    if (isOwnWording(at, drawn.text) || holdsWhole(at->toolTip(), drawn.text)) return true;
  }
  return false;
}

// A box that scrolls sideways under a scroll bar shows the rest of a text the user scrolls to.
inline bool scrollsSideways(QWidget* root, QPointF point) {
  for (QWidget* at = root->childAt(point.toPoint()); at && at != root; at = at->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(at);
    if (area && area->horizontalScrollBar()->isVisible()) return true;
  }
  return false;
}

// What of the drawn texts the user cannot read whole: a text its box cut, or one elided with no
// tooltip holding its whole wording. Texts scrolled out of sight are not looked at.
inline QStringList unreadableTexts(QWidget* root, const QList<DrawnText>& texts) {
  constexpr double kSlack = 1.0;
  QStringList faults;
  for (const DrawnText& drawn : texts) {
    const QRectF shown = drawn.box & drawn.clip;
    if (shown.isEmpty() || shown.center().y() < drawn.clip.top() || shown.center().y() > drawn.clip.bottom())
      continue;
    const QPointF point = shown.center();
    const bool cut =
        drawn.box.left() < drawn.clip.left() - kSlack || drawn.box.right() > drawn.clip.right() + kSlack;
    if (cut && !scrollsSideways(root, point)) {
      faults.append(QStringLiteral("\"%1\" is cut: it needs %2 px from x %3, its box ends at x %4")
                        .arg(drawn.text)
                        .arg(qRound(drawn.box.width()))
                        .arg(qRound(drawn.box.left()))
                        .arg(qRound(drawn.clip.right())));
    } else if (drawn.text.contains(QChar(0x2026)) && !elidedWithItsWholeWording(root, drawn, point)) {
      faults.append(
          QStringLiteral("\"%1\" is elided with no tooltip holding its whole wording").arg(drawn.text));
    }
  }
  return faults;
}

}  // namespace test
