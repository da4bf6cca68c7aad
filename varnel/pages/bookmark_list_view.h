#pragma once

#include "varnel/pages/swipe_gesture.h"

#include <QListView>
#include <QPersistentModelIndex>

#include <functional>

class QTimer;

namespace varnel::services {
class FaviconSource;
}

namespace varnel::pages {

class BookmarkListModel;
class BookmarkRowDelegate;

// The bookmarks page's list, one painted row per bookmark the search leaves. A tap on a row opens it,
// a tap on its actions button or a long press shows its actions, and a swipe towards the start edge
// removes it (the other way does nothing). From the keyboard, Enter or Space opens the current row and
// the menu key or Shift+F10 shows its actions.
class BookmarkListView : public QListView {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void(int row)> open;
    std::function<void(int row)> showActions;
    std::function<void(int row)> remove;
  };

  BookmarkListView(BookmarkListModel* model, services::FaviconSource* icons, Actions actions,
                   QWidget* parent = nullptr);

  BookmarkRowDelegate* rowDelegate() const { return delegate_; }
  // Where the actions button of `row` is, in the viewport.
  QRect actionsRect(int row) const;
  // How far the row being swiped has moved; 0 when none is.
  int swipeOffset() const { return gesture_.offset(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void showSwipe();
  void endPress();

  Actions actions_;
  BookmarkRowDelegate* delegate_;
  SwipeGesture gesture_;
  QPersistentModelIndex pressed_;
  bool longPressed_ = false;
  QTimer* longPress_;
};

}  // namespace varnel::pages
