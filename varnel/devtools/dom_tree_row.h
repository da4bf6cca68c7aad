#pragma once

#include "varnel/devtools/dom_snapshot.h"

#include <QWidget>

#include <functional>

namespace varnel::design {
class IconButton;
}

namespace varnel::devtools {

// One element of the tree: its expand button when it has children and its line of markup, coloured
// by part. Tapping the row inspects the element.
class DomTreeRow : public QWidget {
  Q_OBJECT

 public:
  DomTreeRow(const DomNode& node, int depth, std::function<void(const DomNode&)> onInspect,
             std::function<void(const DomNode&)> onToggle, QWidget* parent);

  const DomNode& node() const { return node_; }
  // Expanded: the arrow points down. The tooltip says what a press does to the stored expansion.
  void setExpansion(bool expanded, bool searching);
  void setHighlighted(bool highlighted);
  design::IconButton* expandButton() const { return expand_; }
  // The line as shown, before any cut.
  QString lineText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const DomNode& node_;
  std::function<void(const DomNode&)> onInspect_;
  design::IconButton* expand_ = nullptr;
  bool highlighted_ = false;
};

}  // namespace varnel::devtools
