/*
 * Breaks plain text into lines and paints them. Painting, height-for-width and the tooltip test
 * all get their lines from lines(), so they agree on where the text breaks and whether it is cut.
 * What changes those lines (text, line limit, font or width) must also lead to updateToolTip().
 */
#include "varnel_design/kit/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace varnel::design {

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), maxLines_(std::max(1, maxLines)) {
  // The width hint is ignored, so a long title does not push its layout wider.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
  if (text == text_) {
    return;
  }
  text_ = text;
  updateGeometry();
  update();
  updateToolTip();
}

void ElidedLabel::setMaxLines(int maxLines) {
  maxLines = std::max(1, maxLines);
  if (maxLines == maxLines_) {
    return;
  }
  maxLines_ = maxLines;
  updateGeometry();
  update();
  updateToolTip();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  // Alignment moves the lines but changes neither their number nor the size hints, so the layout
  // is not asked again.
  update();
}

QStringList ElidedLabel::shownLines() const { return linesFor(width()); }

QStringList ElidedLabel::linesFor(int width) const { return lines(text_, font(), width, maxLines_); }

QStringList ElidedLabel::lines(const QString& text, const QFont& font, int width, int maxLines) {
  const QFontMetrics metrics(font);
  // Line breaks of the text itself would break the one-line rows: they read as spaces.
  QString flat = text;
  flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  if (maxLines <= 1 || width <= 0) {
    return {metrics.elidedText(flat, Qt::ElideRight, std::max(0, width))};
  }
  QTextLayout layout(flat, font);
  // A word longer than the line, a file name or an address, breaks where it must instead of running out
  // of the label's box.
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  while (lines.size() < maxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      break;
    }
    // The width must be set before textLength() is read, as this is what fills the line with text.
    line.setLineWidth(width);
    if (lines.size() == maxLines - 1) {
      // The last allowed line takes all the remaining text, not just its own share, so that
      // eliding sees the overflow. With two lines, "alpha beta gamma" broken after "alpha" elides
      // "beta gamma" here.
      lines << metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, width);
      break;
    }
    // A wrapped line keeps the space it broke at, which would shift centred or right-aligned text.
    lines << flat.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  // Always the size of one unwrapped line; the height of several lines comes from
  // heightForWidth().
  return {metrics.horizontalAdvance(text_), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

int ElidedLabel::heightForWidth(int width) const {
  return static_cast<int>(std::max<qsizetype>(1, linesFor(width).size())) * QFontMetrics(font()).height();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QStringList lines = shownLines();
  const int lineHeight = QFontMetrics(font()).height();
  const int total = static_cast<int>(lines.size()) * lineHeight;
  // Two lines of 16 px in a height of 50 start at 0 for top, 18 for bottom and 9 for centred.
  int y = alignment_ & Qt::AlignTop      ? 0
          : alignment_ & Qt::AlignBottom ? height() - total
                                         : (height() - total) / 2;
  for (const QString& line : lines) {
    painter.drawText(QRect(0, y, width(), lineHeight),
                     static_cast<int>(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
    y += lineHeight;
  }
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateToolTip();
}

void ElidedLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    updateGeometry();
    updateToolTip();
  }
  QWidget::changeEvent(event);
}

// The lines shown, read one after the other, are the whole text unless the last was elided; they differ
// from it only in the spaces where they break.
void ElidedLabel::updateToolTip() {
  // A tooltip other than the last one set here belongs to the owner and is left alone.
  if (toolTip() != ownToolTip_) return;
  const auto letters = [](QString text) {
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
  };
  // Spaces are left out because breaking and trimming drop some: "alpha" and "beta" still match
  // "alpha beta", while an ellipsis makes a difference.
  const bool elided = letters(shownLines().join(QString())) != letters(text_);
  ownToolTip_ = elided ? text_ : QString();
  setToolTip(ownToolTip_);
}

}  // namespace varnel::design
