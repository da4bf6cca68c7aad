/*
 * Slides a content widget sideways over a painted backdrop and asks a callback whether the row may
 * go. The content's mouse events pass through an event filter into the gesture, whose offset is
 * copied to offset_; that places the content and picks the side to paint. Presses and taps still
 * reach the content, while a started swipe's moves and release are kept from it.
 */
#include "varnel/pages/swipe_to_delete.h"

#include "varnel/pages/library_glyphs.h"
#include "varnel/pages/library_look.h"

#include <QMouseEvent>
#include <QPainter>

namespace varnel::pages {

SwipeToDelete::SwipeToDelete(QWidget* content, std::function<bool()> onSwiped, QWidget* parent)
    : QWidget(parent), content_(content), onSwiped_(std::move(onSwiped)) {
  setObjectName(QStringLiteral("swipe-to-delete"));
  content_->setParent(this);
  // The backdrop fills the whole row, so the content needs its own background to hide the part it
  // still covers.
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
      // Global coordinates, because the content moves under the pointer and its local x would
      // shift with it.
      if (press->button() == Qt::LeftButton) gesture_.press(press->globalPosition().x());
      break;
    }
    case QEvent::MouseMove: {
      const auto* move = static_cast<QMouseEvent*>(event);
      if (!(move->buttons() & Qt::LeftButton)) break;
      if (gesture_.move(move->globalPosition().x(), layoutDirection())) {
        setOffset(gesture_.offset());
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      const SwipeGesture::Release release = gesture_.release(width());
      if (release == SwipeGesture::Release::none || release == SwipeGesture::Release::tap) break;
      // When the callback agrees, the row stays where it was let go; a missing callback counts as
      // a refusal.
      if (release == SwipeGesture::Release::springBack || !onSwiped_ || !onSwiped_()) setOffset(0);
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void SwipeToDelete::paintBackdrop(QPainter& painter, const QRect& rect, int offset, const QWidget* theme) {
  if (offset == 0) return;
  painter.fillRect(rect, destructiveColor(theme));
  const bool atRight = offset < 0;
  // QRect::right() is one less than the true edge, hence the + 1: at width 300 the glyph spans 256
  // to 280.
  const QRectF glyph(atRight ? rect.right() + 1 - 44 : rect.left() + 20,
                     rect.top() + (rect.height() - 24) / 2.0, 24, 24);
  paintLibraryGlyph(painter, LibraryGlyph::trash, glyph, Qt::white);
}

void SwipeToDelete::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintBackdrop(painter, rect(), offset_, this);
}

}  // namespace varnel::pages
