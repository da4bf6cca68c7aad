/*
 * Shows one node of the document tree as an indented row with an optional expand button and a
 * coloured markup line. DomLine takes its spans from domRowSpans, shortens them to the width and
 * keeps the shaped layout between paints. DomTreeRow handles the clicks: the button reports a
 * toggle, and a left click elsewhere on the row reports the node for inspection. Expansion and
 * highlight are set from outside through setExpansion and setHighlighted.
 */
#include "varnel/devtools/dom_tree_row.h"

#include "varnel/devtools/panel_kit.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/plain_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <memory>

namespace varnel::devtools {

namespace {

QColor spanColor(DomSpanRole role, const QWidget* widget) {
  const bool dark = kit::isDark(widget);
  switch (role) {
    case DomSpanRole::tag:
      return dark ? QColor(0xFFD4B3FF) : QColor(0xFF7C3EA6);
    case DomSpanRole::attributeName:
      return kit::accent(widget);
    case DomSpanRole::attributeValue:
      return dark ? QColor(0xFFA2DCA5) : QColor(0xFF26723C);
    case DomSpanRole::text:
      break;
  }
  // Plain text takes the palette's own text colour, in dark and light alike.
  return widget->palette().color(QPalette::WindowText);
}

// The markup line, coloured through text formats: page text is never read as markup, and a line too
// long for the row ends in an ellipsis.
class DomLine : public QWidget {
 public:
  DomLine(const DomNode& node, QWidget* parent) : QWidget(parent), spans_(domRowSpans(node)) {
    setFont(kit::mono(this, 12.5));
    setMinimumHeight(fontMetrics().height() + 4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Lets clicks on the text reach the row beneath, which handles them in mouseReleaseEvent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Shaping a long line is the costly part of a paint, and rows repaint as a search moves them.
    if (!layout_ || layoutWidth_ != width() || layoutPalette_ != palette().cacheKey() ||
        layout_->font() != font())
      buildLayout();
    QPainter painter(this);
    // The ellipsis has no format range of its own, so it is drawn in this pen's colour.
    painter.setPen(palette().color(QPalette::WindowText));
    layout_->draw(&painter, QPointF(0, (height() - layout_->lineAt(0).height()) / 2.0));
  }

 private:
  // Elides the joined text first and then fits the colour ranges to what remains, since the spans'
  // lengths refer to the full line.
  void buildLayout() {
    QString full;
    for (const DomSpan& span : spans_) full += span.text;
    const QString shown = fontMetrics().elidedText(full, Qt::ElideRight, width());
    // A shortened line ends in a one-character ellipsis that belongs to no span. If 9 characters
    // are shown, 8 come from the spans.
    const qsizetype kept = shown == full ? full.size() : shown.size() - 1;
    QList<QTextLayout::FormatRange> formats;
    qsizetype at = 0;
    for (const DomSpan& span : spans_) {
      // Cuts the span that crosses the end. With 8 characters kept and spans of 5 and 6, the
      // second gets min(6, 8 - 5) = 3; at then becomes 11, and a further span would get a negative
      // length and end the loop.
      const qsizetype length = std::min(span.text.size(), kept - at);
      if (length <= 0) break;
      QTextLayout::FormatRange range;
      range.start = static_cast<int>(at);
      range.length = static_cast<int>(length);
      range.format.setForeground(spanColor(span.role, this));
      formats.append(range);
      at += span.text.size();
    }
    layout_ = std::make_unique<QTextLayout>(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout_->setTextOption(option);
    layout_->setFormats(formats);
    layout_->beginLayout();
    QTextLine line = layout_->createLine();
    line.setLineWidth(width() + fontMetrics().averageCharWidth());
    layout_->endLayout();
    layoutWidth_ = width();
    // The formats hold resolved colours, so the palette's key is stored to have a theme change
    // rebuild the layout.
    layoutPalette_ = palette().cacheKey();
  }

  QList<DomSpan> spans_;
  std::unique_ptr<QTextLayout> layout_;
  int layoutWidth_ = -1;
  qint64 layoutPalette_ = 0;
};

}  // namespace

DomTreeRow::DomTreeRow(const DomNode& node, int depth, std::function<void(const DomNode&)> onInspect,
                       std::function<void(const DomNode&)> onToggle, QWidget* parent)
    : QWidget(parent), node_(node), onInspect_(std::move(onInspect)) {
  setObjectName(QStringLiteral("dom-node-") + node.id);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  // Each level indents by 16 px: depth 0 starts at 10 and depth 3 at 58.
  row->setContentsMargins(16 * depth + 10, 3, 12, 3);
  row->setSpacing(2);
  // The slot keeps its width even without a button, so the text of leaves lines up with that of
  // their expandable siblings.
  auto* slot = new QWidget(this);
  slot->setFixedSize(22, 26);
  if (node.hasChildren()) {
    expand_ = kit::glyphButton(
        DevToolsGlyph::chevronRight, QString(), [this, onToggle = std::move(onToggle)] { onToggle(node_); },
        slot, 22, 16);
    expand_->setFixedSize(22, 26);
  }
  row->addWidget(slot);
  row->addWidget(new DomLine(node, this), 1);
}

void DomTreeRow::setExpansion(bool expanded, bool searching) {
  // Nodes without children have no button to update.
  if (!expand_) return;
  // A search lists matches below a node whatever its expansion state, so the glyph shows it open
  // while searching.
  const DevToolsGlyph glyph = expanded || searching ? DevToolsGlyph::expandMore : DevToolsGlyph::chevronRight;
  expand_->setGlyph([glyph](QPainter& painter, const QRectF& box, const QColor& color) {
    paintDevToolsGlyph(painter, glyph, box, color);
  });
  const QString tooltip = (expanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + node_.tag;
  expand_->setToolTip(design::plainToolTip(tooltip));
  expand_->setAccessibleName(tooltip);
}

void DomTreeRow::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  update();
}

// Joins the spans anew from the node, so the result is the full line even where the row shows it
// shortened.
QString DomTreeRow::lineText() const {
  QString line;
  for (const DomSpan& span : domRowSpans(node_)) line += span.text;
  return line;
}

void DomTreeRow::paintEvent(QPaintEvent*) {
  if (!highlighted_) return;
  QPainter painter(this);
  // Children paint after their parent, so this tint lies behind the button and the text.
  painter.fillRect(rect(), kit::tint(kit::accent(this), kit::isDark(this) ? 0.18 : 0.10));
}

void DomTreeRow::mouseReleaseEvent(QMouseEvent* event) {
  // The release must fall inside the row, so dragging off before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onInspect_(node_);
}

}  // namespace varnel::devtools
