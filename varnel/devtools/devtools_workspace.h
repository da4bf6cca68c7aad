#pragma once

#include "varnel/devtools/devtools_dock.h"
#include "varnel/devtools/devtools_geometry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace varnel::devtools {

// The page content and, while the developer tools are open, the dock below or beside it. The content
// widget is laid out here for good: opening, moving or closing the dock only moves it, so the tabs' web
// views keep running. The dock's position and dragged sizes live as long as the workspace, in memory.
class DevToolsWorkspace : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    // Called with a tab number when the user picks a tab.
    std::function<void(int number)> onTabSelected;
    std::function<void()> onClose;
    PanelServices panels;
  };

  DevToolsWorkspace(QWidget* content, Actions actions, QWidget* parent = nullptr);

  void setInputs(DevToolsInputs inputs);

  QWidget* content() const { return content_; }
  // The dock while open.
  DevToolsDock* dock() const { return dock_; }
  DevToolsGeometry geometry() const;
  DevToolsPosition chosenPosition() const { return position_; }

  void selectPosition(DevToolsPosition position);
  void resizeDock(double delta);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  QWidget* content_;
  Actions actions_;
  DevToolsInputs inputs_;
  DevToolsPosition position_ = DevToolsPosition::bottom;
  std::optional<double> bottomHeight_;
  std::optional<double> sideWidth_;
  QPointer<DevToolsDock> dock_;
};

}  // namespace varnel::devtools
