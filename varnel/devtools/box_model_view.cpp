/*
 * Draws an element's box as nested rounded rectangles. The constructor turns the JSON into four
 * strings, three layers and the content size, and paintEvent() only lays them out, so a changed
 * box needs a new view.
 */
#include "varnel/devtools/box_model_view.h"

#include "varnel/devtools/element_details.h"
#include "varnel/devtools/js_result.h"
#include "varnel/devtools/panel_kit.h"

#include <QPainter>

namespace varnel::devtools {

namespace {

// Outermost first; the layers, their colours and the first three labels share one index, so they
// must be reordered together.
constexpr const char* kLayers[] = {"margin", "border", "padding"};
constexpr QRgb kLayerColors[] = {0xFFF97316, 0xFFF59E0B, 0xFF22C55E};
constexpr double kInset = 26;

QString sides(const foundation::Json& box, const QString& layer) {
  QStringList values;
  for (const char* side : {"Top", "Right", "Bottom", "Left"}) {
    // The member name is joined from layer and side, such as "marginTop"; the sides come in the
    // order of the CSS shorthand.
    values.append(boxValueText(jsMember(box, (layer + QLatin1String(side)).toUtf8().constData())));
  }
  return layer + QStringLiteral(" · ") + values.join(QStringLiteral(" / "));
}

}  // namespace

BoxModelView::BoxModelView(const foundation::Json& box, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("devtools-box-model"));
  for (const char* layer : kLayers) labels_.append(sides(box, QString::fromLatin1(layer)));
  labels_.append(boxValueText(jsMember(box, "contentWidth")) + QStringLiteral(" × ") +
                 boxValueText(jsMember(box, "contentHeight")));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumHeight(230);
  setFont(kit::mono(this, 11));
}

void BoxModelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(font());
  QRectF area = QRectF(rect()).adjusted(12, 6, -12, -6);
  const QColor ink = palette().color(QPalette::WindowText);
  for (int layer = 0; layer < 3; ++layer) {
    const QColor color = QColor::fromRgba(kLayerColors[layer]);
    painter.setPen(QPen(color, 1));
    painter.setBrush(kit::tint(color, kit::isDark(this) ? 0.16 : 0.10));
    painter.drawRoundedRect(area, 6, 6);
    painter.setPen(ink);
    painter.drawText(
        area.adjusted(8, 4, -8, 0), Qt::AlignTop | Qt::AlignLeft,
        fontMetrics().elidedText(labels_[layer], Qt::ElideRight, static_cast<int>(area.width() - 16)));
    // Each step takes 18.2 px off the left and right, 26 px off the top, where the label sits, and
    // 15.6 px off the bottom. At 360 × 230 the area starts at 336 × 218 and leaves 226.8 × 93.2
    // for the content after three steps.
    area = area.adjusted(kInset * 0.7, kInset, -kInset * 0.7, -kInset * 0.6);
  }
  const QColor accent = kit::accent(this);
  painter.setPen(QPen(accent, 1));
  painter.setBrush(kit::tint(accent, kit::isDark(this) ? 0.22 : 0.12));
  painter.drawRoundedRect(area, 6, 6);
  painter.setPen(ink);
  painter.drawText(area, Qt::AlignCenter,
                   fontMetrics().elidedText(labels_[3], Qt::ElideRight, static_cast<int>(area.width())));
}

}  // namespace varnel::devtools
