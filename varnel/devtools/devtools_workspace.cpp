/*
 * Divides its area between the page content and a dock that exists only while the tools are open.
 * New inputs, a chosen position, a drag and a widget resize all end in relayout, which computes
 * the geometry afresh, places both widgets and passes the inputs and geometry to the dock.
 */
#include "varnel/devtools/devtools_workspace.h"

#include <cmath>

namespace varnel::devtools {

DevToolsWorkspace::DevToolsWorkspace(QWidget* content, Actions actions, QWidget* parent)
    : QWidget(parent), content_(content), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("devtools-workspace-host"));
  content_->setParent(this);
  // Changing a widget's parent hides it, so it has to be shown again.
  content_->show();
}

DevToolsGeometry DevToolsWorkspace::geometry() const {
  return DevToolsGeometry::compute(width(), height(), position_, bottomHeight_, sideWidth_);
}

void DevToolsWorkspace::setInputs(DevToolsInputs inputs) {
  inputs_ = std::move(inputs);
  if (!inputs_.isOpen && dock_) {
    // The close button that led here is inside the dock: it goes once its event is over.
    dock_->discardPanel();
    dock_->hide();
    dock_->deleteLater();
    // deleteLater leaves the object alive for now, so the pointer must be cleared by hand.
    // Otherwise relayout would show the old dock again, and reopening would not build a new one.
    dock_.clear();
  }
  if (inputs_.isOpen && !dock_) {
    dock_ = new DevToolsDock({actions_.onTabSelected, actions_.onClose,
                              [this](DevToolsPosition position) { selectPosition(position); },
                              [this](double delta) { resizeDock(delta); }},
                             actions_.panels, this);
  }
  relayout();
}

void DevToolsWorkspace::selectPosition(DevToolsPosition position) {
  position_ = position;
  relayout();
}

// Stores the size for the edge the computed geometry uses. Left and right share sideWidth_, while
// the bottom height is kept apart.
void DevToolsWorkspace::resizeDock(double delta) {
  const DevToolsGeometry now = geometry();
  if (now.atBottom()) {
    bottomHeight_ = now.resized(delta);
  } else {
    sideWidth_ = now.resized(delta);
  }
  relayout();
}

void DevToolsWorkspace::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void DevToolsWorkspace::relayout() {
  if (!dock_) {
    content_->setGeometry(rect());
    return;
  }
  const DevToolsGeometry g = geometry();
  // Rounding once gives both widgets the same edge: with height 800 and size 300.4, the content
  // gets 500 and the dock starts at 500 with height 300.
  const int size = static_cast<int>(std::lround(g.size));
  switch (g.position) {
    case DevToolsPosition::bottom:
      content_->setGeometry(0, 0, width(), height() - size);
      dock_->setGeometry(0, height() - size, width(), size);
      break;
    case DevToolsPosition::right:
      content_->setGeometry(0, 0, width() - size, height());
      dock_->setGeometry(width() - size, 0, size, height());
      break;
    case DevToolsPosition::left:
      dock_->setGeometry(0, 0, size, height());
      content_->setGeometry(size, 0, width() - size, height());
      break;
  }
  dock_->setInputs(inputs_, g);
  dock_->show();
}

}  // namespace varnel::devtools
