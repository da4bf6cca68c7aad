#include "varnel/devtools/swap_area.h"

#include <QStackedLayout>

namespace varnel::devtools {

SwapArea::SwapArea(QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this)) {
  stack_->setContentsMargins(0, 0, 0, 0);
}

void SwapArea::addKept(QWidget* face) { stack_->addWidget(face); }

void SwapArea::showKept(QWidget* face) {
  stack_->setCurrentWidget(face);
  dropPassing();
}

void SwapArea::showPassing(QWidget* face) {
  stack_->addWidget(face);
  stack_->setCurrentWidget(face);
  dropPassing();
  passing_ = face;
}

QWidget* SwapArea::current() const { return stack_->currentWidget(); }

void SwapArea::dropPassing() {
  if (!passing_ || passing_ == stack_->currentWidget()) return;
  QWidget* old = passing_;
  passing_.clear();
  stack_->removeWidget(old);
  // The click that replaced a face may have come from inside it: it goes once that event is over.
  old->hide();
  old->deleteLater();
}

}  // namespace varnel::devtools
