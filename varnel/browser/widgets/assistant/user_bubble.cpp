/*
 * Shows a text as a tinted bubble at the right edge of its row. A stretch takes the room to the
 * left, while fitWidth sets how wide the bubble may be and how wide its label must be. It runs
 * again after a resize and after a change of text, since both limits depend on the row, the window
 * and the text.
 */
#include "varnel/browser/widgets/assistant/user_bubble.h"

#include "varnel/browser/widgets/assistant/assistant_look.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace varnel::browser {

namespace {

class BubbleBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath path;
    const double r = 18;
    const double small = 4;
    path.moveTo(box.left() + r, box.top());
    path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    // The other corners use a radius of 18; this one has 4, which makes it look sharp. Each arc
    // sweeps 90 degrees clockwise, and arcTo draws the straight side that leads up to it.
    path.arcTo(QRectF(box.right() - 2 * small, box.bottom() - 2 * small, 2 * small, 2 * small), 0, -90);
    path.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    QColor fill = assistant_look::kAccent;
    fill.setAlphaF(assistant_look::isDark(this) ? 0.28 : 0.12);
    painter.fillPath(path, fill);
  }
};

}  // namespace

UserBubble::UserBubble(const QString& text, QWidget* parent) : QWidget(parent), bubble_(new BubbleBox(this)) {
  setObjectName(QStringLiteral("assistant-user-bubble"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  auto* inside = new QHBoxLayout(bubble_);
  inside->setContentsMargins(16, 12, 16, 12);
  label_ = page_kit::plainLabel(text, 14.5, QFont::Medium, bubble_);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  inside->addWidget(label_);
  row->addWidget(bubble_);
}

void UserBubble::setText(const QString& text) {
  if (label_->text() == text) return;
  label_->setText(text);
  fitWidth();
}

QString UserBubble::text() const { return label_->text(); }

QSize UserBubble::minimumSizeHint() const {
  const QMargins padding = bubble_->layout()->contentsMargins();
  return {padding.left() + padding.right() + label_->fontMetrics().averageCharWidth(),
          QWidget::minimumSizeHint().height()};
}

void UserBubble::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitWidth();
}

// At most 78 % of the window's width and never wider than the list. A wrapping label on its own asks for
// a narrow width and would break a short question over two lines: it is given its text's width where
// that fits.
void UserBubble::fitWidth() {
  // With a window 1000 wide and a row of 900 the bubble may take 780; with a row of 600 it may
  // take 600. The limit does not go below 60.
  const int widest = std::max(std::min(width(), static_cast<int>(window()->width() * 0.78)), 60);
  bubble_->setMaximumWidth(widest);
  const QMargins padding = bubble_->layout()->contentsMargins();
  int natural = 0;
  for (const QString& line : label_->text().split(u'\n'))
    natural = std::max(natural, label_->fontMetrics().horizontalAdvance(line) + 1);
  // With 600 for the bubble and 32 of padding, a natural width of 200 gives the label at least
  // 200, while 900 gives it 568 and the text wraps.
  label_->setMinimumWidth(std::clamp(widest - padding.left() - padding.right(), 0, natural));
}

}  // namespace varnel::browser
