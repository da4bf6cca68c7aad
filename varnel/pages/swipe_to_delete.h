#pragma once

#include "varnel/pages/swipe_gesture.h"

#include <QWidget>

#include <functional>

class QPainter;

namespace varnel::pages {

// A list row that can be swiped from its end towards its start to delete it, over the destructive
// colour with a trash glyph. A swipe the other way does nothing. `onSwiped` answers whether the row
// may go: when it refuses, the row springs back.
class SwipeToDelete : public QWidget {
  Q_OBJECT

 public:
  SwipeToDelete(QWidget* content, std::function<bool()> onSwiped, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  int offset() const { return offset_; }

  // What a row moved by `offset` uncovers in `rect`: the destructive colour with a trash glyph on the
  // uncovered side. `theme` gives the colour.
  static void paintBackdrop(QPainter& painter, const QRect& rect, int offset, const QWidget* theme);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // A row whose title wraps to a second line asks for that line's height.
  bool hasHeightForWidth() const override { return content_->hasHeightForWidth(); }
  int heightForWidth(int width) const override { return content_->heightForWidth(width); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setOffset(int offset);

  QWidget* content_;
  std::function<bool()> onSwiped_;
  SwipeGesture gesture_;
  int offset_ = 0;
};

}  // namespace varnel::pages
