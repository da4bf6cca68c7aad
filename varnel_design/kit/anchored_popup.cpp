/*
 * Hangs a content widget below an anchor, as a child of the anchor's window. popup() places it
 * before showing it; from then on an event filter on the anchor and the window places it again as
 * they move, resize or lay out, and hides it along with the anchor.
 */
#include "varnel_design/kit/anchored_popup.h"

#include <QChildEvent>
#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel::design {
namespace {

void neverFocus(QWidget* widget) {
  widget->setFocusPolicy(Qt::NoFocus);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

AnchoredPopup::AnchoredPopup(QWidget* anchor, QWidget* content, int gap)
    : QWidget(anchor->window()), anchor_(anchor), content_(content), gap_(gap) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
  // Runs after the content is added, so its whole widget tree is covered; childEvent handles
  // direct children added later.
  neverFocus(this);
  anchor->installEventFilter(this);
  // A widget around the anchor can move without the anchor getting an event, so the window is
  // watched too.
  anchor->window()->installEventFilter(this);
  hide();
}

void AnchoredPopup::setExtent(int width, int maxHeight) {
  width_ = std::max(0, width);
  maxHeight_ = std::max(0, maxHeight);
  if (isVisible()) place();
}

void AnchoredPopup::popup() {
  if (!anchor_ || !anchor_->isVisible()) return;
  place();
  show();
  raise();
}

void AnchoredPopup::dismiss() { hide(); }

QRect AnchoredPopup::placement() const {
  // The pointer clears itself when the anchor is destroyed.
  if (!anchor_) return {};
  const QPoint corner = anchor_->mapTo(anchor_->window(), QPoint(0, anchor_->height()));
  const int wanted = content_->sizeHint().height();
  // With a limit of 380, content wanting 500 gets 380 and content wanting 120 gets 120.
  return {corner.x(), corner.y() + gap_, width_, std::min(wanted, maxHeight_)};
}

void AnchoredPopup::place() { setGeometry(placement()); }

bool AnchoredPopup::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (isVisible() && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::LayoutRequest))
    place();
  if (watched == anchor_ && type == QEvent::Hide) hide();
  return QWidget::eventFilter(watched, event);
}

void AnchoredPopup::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->added()) {
    if (auto* widget = qobject_cast<QWidget*>(event->child())) neverFocus(widget);
  }
}

}  // namespace varnel::design
