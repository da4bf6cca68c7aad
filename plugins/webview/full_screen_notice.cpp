/*
 * Builds a small rounded box with two lines of text over its parent widget and takes it away again
 * by a single-shot timer. The box starts hidden; showNow places it, brings it to the front and
 * starts the timer, and pointerAt goes through showNow when the pointer arrives at the top edge.
 */
#include "plugins/webview/full_screen_notice.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plugins::webview {

namespace {

constexpr int kTopMargin = 24;
constexpr int kRadius = 12;
constexpr int kPadding = 14;
const QColor kBackground(32, 33, 36, 235);
const QColor kText(Qt::white);

QLabel* line(const QString& text, int pointSize, bool bold, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The host comes from the page's address: plain text, whatever it looks like.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setAlignment(Qt::AlignHCenter);
  QFont font = label->font();
  font.setPointSize(pointSize);
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kText);
  label->setPalette(palette);
  return label;
}

}  // namespace

FullScreenNotice::FullScreenNotice(const QString& host, QWidget* parent) : QWidget(parent) {
  setObjectName(kObjectName);
  // Only shown: the page under it keeps every click.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding * 2, kPadding, kPadding * 2, kPadding);
  column->setSpacing(4);
  host_ = line(host.isEmpty() ? QStringLiteral("This page") : host, 13, true, this);
  host_->setObjectName(QStringLiteral("webview-full-screen-host"));
  hint_ = line(QStringLiteral("Press Esc to exit full screen"), 11, false, this);
  column->addWidget(host_);
  column->addWidget(hint_);
  hide_.setSingleShot(true);
  hide_.setInterval(kShownFor);
  connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
  hide();
}

void FullScreenNotice::showNow() {
  place();
  show();
  raise();
  // Starting a running timer begins its wait anew, so the full time counts from the latest call.
  hide_.start();
}

void FullScreenNotice::pointerAt(const QPoint& at, const QRect& screen) {
  const bool atTop = atTopEdge(at, screen);
  // Only the arrival counts: a pointer resting on the edge or moving along it does not restart the
  // timer.
  if (atTop && !wasAtTop_) showNow();
  wasAtTop_ = atTop;
}

bool FullScreenNotice::atTopEdge(const QPoint& at, const QRect& screen) {
  // On a screen from (0, 0) of 1920 by 1080, (500, 0) and (500, -1) count, while (500, 1) and
  // (2000, 0) do not.
  return screen.contains(QPoint(at.x(), screen.top())) && at.y() <= screen.top();
}

void FullScreenNotice::place() {
  // Sized first, since the centring uses the width: 300 wide in a 1920 window gives x = 810.
  adjustSize();
  if (const QWidget* window = parentWidget()) move((window->width() - width()) / 2, kTopMargin);
}

void FullScreenNotice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  painter.fillPath(box, kBackground);
}

}  // namespace plugins::webview
