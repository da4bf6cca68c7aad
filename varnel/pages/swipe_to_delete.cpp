#include "varnel/pages/swipe_to_delete.h"

#include "varnel/pages/library_glyphs.h"
#include "varnel/pages/library_look.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace varnel::pages {

namespace {

// A drag shorter than this stays a tap; past 40% of the width the row goes.
constexpr int kSlop = 8;
constexpr double kDismissFraction = 0.4;

}  // namespace

SwipeToDelete::SwipeToDelete(QWidget* content, std::function<bool()> onSwiped, QWidget* parent)
    : QWidget(parent), content_(content), onSwiped_(std::move(onSwiped)) {
  setObjectName(QStringLiteral("swipe-to-delete"));
  content_->setParent(this);
  content_->setAutoFillBackground(true);
  content_->installEventFilter(this);
}

QSize SwipeToDelete::sizeHint() const { return content_->sizeHint(); }
QSize SwipeToDelete::minimumSizeHint() const { return content_->minimumSizeHint(); }

void SwipeToDelete::resizeEvent(QResizeEvent*) { content_->setGeometry(offset_, 0, width(), height()); }

void SwipeToDelete::setOffset(int offset) {
  offset_ = offset;
  content_->move(offset_, 0);
  update();
}

bool SwipeToDelete::eventFilter(QObject* watched, QEvent* event) {
  if (watched != content_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() == Qt::LeftButton) pressX_ = press->globalPosition().x();
      swiping_ = false;
      break;
    }
    case QEvent::MouseMove: {
      const auto* move = static_cast<QMouseEvent*>(event);
      if (!pressX_ || !(move->buttons() & Qt::LeftButton)) break;
      const double towardsStart = layoutDirection() == Qt::LeftToRight
                                      ? *pressX_ - move->globalPosition().x()
                                      : move->globalPosition().x() - *pressX_;
      if (!swiping_ && towardsStart > kSlop) swiping_ = true;
      if (swiping_) {
        const int distance = static_cast<int>(std::max(0.0, towardsStart));
        setOffset(layoutDirection() == Qt::LeftToRight ? -distance : distance);
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      pressX_.reset();
      if (!swiping_) break;
      swiping_ = false;
      const bool farEnough = std::abs(offset_) > width() * kDismissFraction;
      if (!farEnough || !onSwiped_ || !onSwiped_()) setOffset(0);
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void SwipeToDelete::paintEvent(QPaintEvent*) {
  if (offset_ == 0) return;
  QPainter painter(this);
  painter.fillRect(rect(), destructiveColor(this));
  const bool atRight = offset_ < 0;
  const QRectF glyph(atRight ? width() - 44 : 20, (height() - 24) / 2.0, 24, 24);
  paintLibraryGlyph(painter, LibraryGlyph::trash, glyph, Qt::white);
}

}  // namespace varnel::pages
