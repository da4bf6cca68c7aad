#pragma once

#include "varnel/devtools/devtools_position.h"

#include <QWidget>

#include <functional>

class QMenu;

namespace varnel::design {
class IconButton;
}

namespace varnel::devtools {

class DevToolsButton;

// The dock's header: the AI mark and title, the AI assist control, the dock-position menu while the
// window is wide enough for side docks, and the close button. Compact, the controls show as icons.
class DevToolsHeader : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> aiAssist;
    std::function<void(DevToolsPosition)> positionSelected;
    std::function<void()> close;
  };

  explicit DevToolsHeader(Actions actions, QWidget* parent = nullptr);

  void setState(bool compact, bool canChangePosition, DevToolsPosition position);
  QMenu* positionMenu() const { return menu_; }

 private:
  void openMenu(QWidget* anchor);

  Actions actions_;
  design::IconButton* assistIcon_;
  DevToolsButton* assistButton_;
  design::IconButton* menuIcon_;
  DevToolsButton* menuButton_;
  QMenu* menu_;
  DevToolsPosition position_ = DevToolsPosition::bottom;
};

}  // namespace varnel::devtools
