/*
 * Turns mouse and key input on the list into three callbacks: open, show actions and remove. A
 * left press records the row, starts the swipe gesture and, away from the actions button, a
 * long-press timer; moves feed the gesture, and the release decides which callback runs. The
 * pressed row is kept as a persistent index, which follows its row when others are removed and
 * turns invalid when its own goes. The delegate paints the rows and is told the swipe offset.
 */
#include "varnel/pages/bookmark_list_view.h"

#include "varnel/pages/bookmark_list_model.h"
#include "varnel/pages/bookmark_row_delegate.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>

namespace varnel::pages {

BookmarkListView::BookmarkListView(BookmarkListModel* model, services::FaviconSource* icons, Actions actions,
                                   QWidget* parent)
    : QListView(parent),
      actions_(std::move(actions)),
      delegate_(new BookmarkRowDelegate(icons, this)),
      longPress_(new QTimer(this)) {
  setModel(model);
  setItemDelegate(delegate_);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows are not selected, but the view still has a current row, which the keyboard handling works
  // on.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Row heights follow the width (a title takes one or two lines): a new width measures them again.
  setWordWrap(true);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  viewport()->setCursor(Qt::PointingHandCursor);
  viewport()->setBackgroundRole(QPalette::Window);
  setAccessibleName(QStringLiteral("Bookmarks"));
  longPress_->setSingleShot(true);
  longPress_->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
  connect(longPress_, &QTimer::timeout, this, [this] {
    // The row may have been removed while the button was held, which makes the index invalid.
    if (!pressed_.isValid() || gesture_.swiping()) return;
    // Set before the callback runs, so the release that follows does not open the row as well.
    longPressed_ = true;
    if (actions_.showActions) actions_.showActions(pressed_.row());
  });
}

QRect BookmarkListView::actionsRect(int row) const {
  const QModelIndex index = model()->index(row, 0);
  return delegate_->actionsRect(index, visualRect(index));
}

void BookmarkListView::mousePressEvent(QMouseEvent* event) {
  QListView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  pressed_ = indexAt(event->position().toPoint());
  longPressed_ = false;
  if (!pressed_.isValid()) return;
  gesture_.press(event->position().x());
  // The actions button needs no long press, as a tap on it already shows the actions.
  if (!actionsRect(pressed_.row()).contains(event->position().toPoint())) longPress_->start();
}

void BookmarkListView::mouseMoveEvent(QMouseEvent* event) {
  // Once the gesture takes the move, the base class no longer sees it and the long press is called
  // off.
  if ((event->buttons() & Qt::LeftButton) && gesture_.move(event->position().x(), layoutDirection())) {
    longPress_->stop();
    showSwipe();
    return;
  }
  QListView::mouseMoveEvent(event);
}

void BookmarkListView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  // These are copied out first because `endPress` clears them. All press state is thus reset
  // before a callback runs, and the persistent copy still names the right row.
  const QPersistentModelIndex row = pressed_;
  const bool wasLongPress = longPressed_;
  const SwipeGesture::Release release = gesture_.release(viewport()->width());
  endPress();
  if (!row.isValid()) return;
  switch (release) {
    case SwipeGesture::Release::dismiss:
      if (actions_.remove) actions_.remove(row.row());
      break;
    case SwipeGesture::Release::tap: {
      const QPoint at = event->position().toPoint();
      // A tap counts only if the long press has not acted and the left button is released over the
      // row it pressed: down on row 3 and up on row 4 does nothing.
      if (wasLongPress || event->button() != Qt::LeftButton || indexAt(at) != row) break;
      const bool onActions = actionsRect(row.row()).contains(at);
      const auto& action = onActions ? actions_.showActions : actions_.open;
      if (action) action(row.row());
      break;
    }
    case SwipeGesture::Release::springBack:
    case SwipeGesture::Release::none:
      break;
  }
}

void BookmarkListView::showSwipe() {
  delegate_->setSwipe(pressed_, gesture_.offset());
  viewport()->update(visualRect(pressed_));
}

void BookmarkListView::endPress() {
  longPress_->stop();
  // The row must be marked for repainting while `pressed_` still names it; the paint comes later,
  // with the offset already back at 0.
  if (pressed_.isValid()) viewport()->update(visualRect(pressed_));
  pressed_ = QPersistentModelIndex();
  longPressed_ = false;
  delegate_->setSwipe({}, 0);
}

void BookmarkListView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  const int key = event->key();
  // Enter on the keypad carries the keypad modifier, so it has to count as plain too.
  const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
  if (current.isValid()) {
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
      if (actions_.open) actions_.open(current.row());
      return;
    }
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
      if (actions_.showActions) actions_.showActions(current.row());
      return;
    }
  }
  QListView::keyPressEvent(event);
}

void BookmarkListView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    // The delegate's cached measures must go before the rows are laid out again, or they would
    // keep their old heights.
    delegate_->fontsChanged();
    scheduleDelayedItemsLayout();
  }
  QListView::changeEvent(event);
}

}  // namespace varnel::pages
