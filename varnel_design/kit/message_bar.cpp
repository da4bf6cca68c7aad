/*
 * Shows the text that its MessageQueue reports as current. The queue calls present through the
 * listener set in the constructor: a text fills the label, places the bubble and starts a fade,
 * while no text hides everything. Window resizes arrive through OverlayHost and lead back to
 * place, and palette changes lead to applyColours.
 */
#include "varnel_design/kit/message_bar.h"

#include "varnel_design/kit/motion.h"
#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/text_scale.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace varnel::design {

MessageBar::MessageBar(QWidget* window)
    : OverlayHost(window),
      bubble_(new QWidget(this)),
      label_(new QLabel(bubble_)),
      fade_(new QGraphicsOpacityEffect(bubble_)) {
  setObjectName(QStringLiteral("transient-message"));
  // The attribute covers child widgets as well, so a click on the bubble also reaches what lies
  // beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setFont(TextScale::font(window, 14));
  auto* layout = new QHBoxLayout(bubble_);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(label_);
  bubble_->setAutoFillBackground(false);
  // The effect fades bubble_ and its label; the rounded background is drawn by paintEvent on this
  // widget, outside the effect.
  bubble_->setGraphicsEffect(fade_);
  bubble_->hide();
  queue_.setListener([this](const std::optional<QString>& text) { present(text); });
  hide();
}

// text_ keeps the last message after it has gone, so the bubble's visibility decides.
QString MessageBar::shownText() const { return bubble_->isVisible() ? text_ : QString(); }

void MessageBar::present(const std::optional<QString>& text) {
  if (!text) {
    bubble_->hide();
    hide();
    return;
  }
  text_ = *text;
  label_->setText(breakableText(*text));
  applyColours();
  bubble_->show();
  place();
  show();
  raise();
  auto* appear = new QPropertyAnimation(fade_, "opacity", this);
  appear->setDuration(motion::kMediumMs);
  appear->setStartValue(0.0);
  appear->setEndValue(1.0);
  appear->setEasingCurve(motion::enterCurve());
  appear->start(QAbstractAnimation::DeleteWhenStopped);
}

// The text in the field colour on a bubble of the text colour, the inverse of the window's look; read
// again when the look changes, so a theme switch while a message shows keeps it readable.
void MessageBar::applyColours() {
  label_->setStyleSheet(QStringLiteral("color: %1;").arg(palette().color(QPalette::Base).name()));
}

void MessageBar::changeEvent(QEvent* event) {
  OverlayHost::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyColours();
}

void MessageBar::windowResized() { place(); }

void MessageBar::place() {
  // The bubble keeps 16 pixels free on both sides up to a width of 560, and the label loses the
  // layout's two margins of 16. A window 400 wide gives a bubble of 368, a label of 336 and x =
  // 16; one 800 wide gives 560, 528 and 120. The label's width must be fixed before adjustSize,
  // since it decides how the text wraps and so the height.
  const int width = std::min(560, std::max(0, this->width() - 32));
  label_->setFixedWidth(std::max(0, width - 32));
  bubble_->setFixedWidth(width);
  bubble_->adjustSize();
  bubble_->move((this->width() - width) / 2, height() - bubble_->height() - 16);
}

void MessageBar::paintEvent(QPaintEvent*) {
  if (!bubble_->isVisible()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(QPalette::WindowText));
  painter.drawRoundedRect(QRectF(bubble_->geometry()), 12, 12);
}

}  // namespace varnel::design
