#include "varnel_design/kit/persistent_message.h"

#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/text_scale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace varnel::design {

namespace {

// The share of light a colour gives off, as the web's accessibility guidelines weigh its channels.
double luminance(const QColor& colour) {
  const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The accent as near as it can stay to itself while reading on `background` as body text must, at 4.5
// to 1: mixed step by step towards white on a dark bubble, towards black on a light one. Every accent
// the user can pick is a mid tone, which reads poorly on the near black or near white of the bubble.
QColor readableOn(const QColor& ink, const QColor& background) {
  constexpr double kBodyTextContrast = 4.5;
  const QColor towards = luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
  QColor mixed = ink;
  for (int step = 1; step <= 20 && contrast(mixed, background) < kBodyTextContrast; ++step) {
    const double t = step / 20.0;
    mixed = QColor::fromRgbF(static_cast<float>(ink.redF() + (towards.redF() - ink.redF()) * t),
                             static_cast<float>(ink.greenF() + (towards.greenF() - ink.greenF()) * t),
                             static_cast<float>(ink.blueF() + (towards.blueF() - ink.blueF()) * t));
  }
  return mixed;
}

}  // namespace

PersistentMessage::PersistentMessage(QWidget* window, int bottomMargin)
    : OverlayHost(window),
      bubble_(new QWidget(this)),
      label_(new QLabel(bubble_)),
      action_(new QPushButton(bubble_)),
      close_(new QPushButton(QStringLiteral("✕"), bubble_)),
      bottomMargin_(bottomMargin) {
  setObjectName(QStringLiteral("persistent-message"));
  label_->setObjectName(QStringLiteral("persistent-message-text"));
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setFont(TextScale::font(window, 14));
  action_->setObjectName(QStringLiteral("persistent-message-action"));
  action_->setFlat(true);
  action_->setCursor(Qt::PointingHandCursor);
  close_->setObjectName(QStringLiteral("persistent-message-close"));
  close_->setFlat(true);
  close_->setToolTip(QStringLiteral("Dismiss"));
  close_->setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(bubble_);
  layout->setContentsMargins(16, 8, 8, 8);
  layout->addWidget(label_, 1);
  layout->addWidget(action_);
  layout->addWidget(close_);
  connect(action_, &QPushButton::clicked, this, [this] {
    const std::function<void()> action = onAction_;
    dismiss();
    if (action) action();
  });
  connect(close_, &QPushButton::clicked, this, &PersistentMessage::dismiss);
  // A new text size reaches the label's font while the message shows.
  bubble_->installEventFilter(this);
  hide();
}

void PersistentMessage::present(const QString& text, const QString& actionLabel,
                                std::function<void()> action) {
  text_ = text;
  label_->setText(breakableText(text));
  action_->setText(actionLabel);
  action_->setVisible(!actionLabel.isEmpty());
  applyColours();
  onAction_ = std::move(action);
  show();
  raise();
  place();
}

void PersistentMessage::dismiss() {
  onAction_ = {};
  if (isHidden()) return;
  hide();
  emit dismissed();
}

// The message is drawn in the inverse of the window's look: its text in the field colour on a bubble of
// the text colour, its action in the accent made readable there. All are read again when the look
// changes, so a theme switch while the message shows keeps its texts readable on the new bubble.
void PersistentMessage::applyColours() {
  const QString ink = palette().color(QPalette::Base).name();
  label_->setStyleSheet(QStringLiteral("color: %1;").arg(ink));
  close_->setStyleSheet(QStringLiteral("color: %1;").arg(ink));
  const QColor action =
      readableOn(palette().color(QPalette::Highlight), palette().color(QPalette::WindowText));
  action_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(action.name()));
}

void PersistentMessage::changeEvent(QEvent* event) {
  OverlayHost::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyColours();
}

QString PersistentMessage::shownText() const { return isVisible() ? text_ : QString(); }

void PersistentMessage::windowResized() { place(); }

bool PersistentMessage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bubble_ && event->type() == QEvent::LayoutRequest && !isHidden()) place();
  return OverlayHost::eventFilter(watched, event);
}

// The bubble takes the window's width up to its own, and the height its text needs at that width: a
// narrow window or a larger text size wraps the text onto more lines, which the bubble grows to hold.
void PersistentMessage::place() {
  const int width = std::min(560, std::max(0, this->width() - 32));
  QLayout* layout = bubble_->layout();
  const int height = std::max(layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : 0,
                              layout->totalSizeHint().height());
  bubble_->setFixedWidth(width);
  bubble_->resize(width, height);
  bubble_->move((this->width() - width) / 2, this->height() - height - bottomMargin_);
  setMask(QRegion(bubble_->geometry()));
  update();
}

void PersistentMessage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(QPalette::WindowText));
  painter.drawRoundedRect(QRectF(bubble_->geometry()), 12, 12);
}

}  // namespace varnel::design
