#pragma once

#include "varnel/devtools/console_message.h"
#include "varnel/devtools/devtools_geometry.h"
#include "varnel/devtools/network_event.h"
#include "varnel/devtools/panel_services.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace varnel::devtools {

class ConsolePanel;
class DevToolsAiPanel;
class ElementsPanel;
class DevToolsHeader;
class DevToolsResizeHandle;
class DevToolsTabStrip;
class NetworkPanel;
class PanelViewport;

// What the browser hands the dock at each build.
struct DevToolsInputs {
  bool isOpen = false;
  int selectedTab = 0;
  ConsoleMessages consoleMessages;
  NetworkEvents networkEvents;
  // The active tab's id, ":" and its address; a new key makes a new panel.
  QString pageKey;
  // The active tab is loading: its address may already be the new one while the page before it is still
  // shown, so what the Elements panel read may be the page before.
  bool pageLoading = false;
  // How many addresses and new documents the active tab's view has reported arriving at. Each arrival
  // brings a new document, often under the address the tab already showed (a typed one is shown before
  // its page comes, a form's answer or a reload comes at the same address), and long before a load that
  // waits on a slow image ends.
  int pageArrivals = 0;
};

// The dock's surface: the resize handle, the header, the strip of tabs and the selected tab's panel.
// The panel lives while its tab stays selected and the page key stays the same; any change makes a new
// one with fresh state and a scroll view of its own, and answers to the old one are dropped.
class DevToolsDock : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCompactBelow = 640;

  struct Actions {
    std::function<void(int number)> onTabSelected;
    std::function<void()> onClose;
    std::function<void(DevToolsPosition)> onPositionSelected;
    std::function<void(double delta)> onResize;
  };

  DevToolsDock(Actions actions, PanelServices services, QWidget* parent = nullptr);
  ~DevToolsDock() override;

  void setInputs(const DevToolsInputs& inputs, const DevToolsGeometry& geometry);
  // Drops the panel at once, so that nothing it started lands after the dock closed.
  void discardPanel();

  QWidget* panel() const { return panel_; }
  DevToolsHeader* header() const { return header_; }
  DevToolsTabStrip* tabStrip() const { return tabs_; }
  PanelViewport* contentViewport() const { return content_; }
  // The panel's own scroll view.
  PanelViewport* panelViewport() const { return panelArea_; }
  bool isCompact() const { return width() < kCompactBelow; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* makePanel(int number, const DevToolsInputs& inputs);
  void refreshHeader();

  Actions actions_;
  PanelServices services_;
  DevToolsGeometry geometry_;
  DevToolsResizeHandle* handle_;
  DevToolsHeader* header_;
  DevToolsTabStrip* tabs_;
  PanelViewport* content_;
  QWidget* panelHost_;
  PanelViewport* panelArea_ = nullptr;
  QVBoxLayout* panelLayout_;
  QWidget* panel_ = nullptr;
  QString panelKey_;
  bool pageLoading_ = false;
  int pageArrivals_ = 0;
  QPointer<ElementsPanel> elements_;
  QPointer<ConsolePanel> console_;
  QPointer<NetworkPanel> network_;
  QPointer<DevToolsAiPanel> ai_;
};

}  // namespace varnel::devtools
