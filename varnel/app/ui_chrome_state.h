#pragma once

#include <optional>

namespace varnel::app {

// Layout of the browser window that lives in memory only: the assistant panel and the developer
// tools dock.
struct UiChromeState {
  bool aiPanelOpen = false;
  double aiPanelWidth = 380.0;
  bool devToolsOpen = false;
  int devToolsTabIndex = 0;

  struct Changes {
    std::optional<bool> aiPanelOpen = std::nullopt;
    std::optional<double> aiPanelWidth = std::nullopt;
    std::optional<bool> devToolsOpen = std::nullopt;
    std::optional<int> devToolsTabIndex = std::nullopt;
  };

  UiChromeState copyWith(const Changes& changes) const {
    return {changes.aiPanelOpen.value_or(aiPanelOpen), changes.aiPanelWidth.value_or(aiPanelWidth),
            changes.devToolsOpen.value_or(devToolsOpen), changes.devToolsTabIndex.value_or(devToolsTabIndex)};
  }
};

}  // namespace varnel::app
