/*
 * Paints a faint track with a solid part over it. The timer just advances phase_ and asks for a
 * repaint, and paintEvent turns phase_ into a position. Changes of progress and of visibility both
 * go through updateAnimation, which decides whether the timer runs.
 */
#include "varnel/browser/widgets/download_progress_line.h"

#include <QPainter>

#include <algorithm>

namespace varnel::browser {

namespace {

// With a tick of 16 ms, one pass of the segment takes 90 * 16 = 1440 ms.
constexpr int kPhases = 90;

}  // namespace

DownloadProgressLine::DownloadProgressLine(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("download-progress"));
  setFixedHeight(3);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  tick_.setInterval(16);
  connect(&tick_, &QTimer::timeout, this, [this] {
    phase_ = (phase_ + 1) % kPhases;
    update();
  });
}

void DownloadProgressLine::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void DownloadProgressLine::setProgress(std::optional<double> progress) {
  if (progress == progress_) return;
  progress_ = progress;
  updateAnimation();
  update();
}

void DownloadProgressLine::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateAnimation();
}

void DownloadProgressLine::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateAnimation();
}

void DownloadProgressLine::updateAnimation() {
  const bool moving = isVisible() && !progress_;
  if (moving && !tick_.isActive()) tick_.start();
  if (!moving) tick_.stop();
}

void DownloadProgressLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF track(0, 0.25, width(), 2.5);
  QColor faint = color_;
  faint.setAlphaF(0.18);
  painter.setBrush(faint);
  painter.drawRoundedRect(track, 1.25, 1.25);
  painter.setBrush(color_);
  if (progress_) {
    painter.drawRoundedRect(
        QRectF(track.left(), track.top(), track.width() * std::clamp(*progress_, 0.0, 1.0), track.height()),
        1.25, 1.25);
    return;
  }
  const double segment = track.width() * 0.3;
  // For a width of 100 the segment is 30: phase 0 puts it at -30, just out of sight, phase 45 at
  // 35 and phase 89 at about 98.6. The rectangle below is cut to the track: a start of -20 gives x
  // 0 and width 10, and a start of 90 also gives width 10.
  const double start = (track.width() + segment) * phase_ / kPhases - segment;
  painter.drawRoundedRect(
      QRectF(std::max(0.0, start), track.top(),
             std::min(segment, track.width() - std::max(0.0, start)) + std::min(0.0, start), track.height()),
      1.25, 1.25);
}

}  // namespace varnel::browser
