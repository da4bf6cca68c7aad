#pragma once

#include "foundation/state_holder.h"
#include "varnel/app/window_frame_controller.h"

#include <memory>
#include <optional>
#include <vector>

namespace varnel::app {

// One entry of the navigator's stack as the observer sees it: its identity and whether it is a page
// (dialogs, sheets and menus are not).
struct NavigatorRoute {
  const void* id = nullptr;
  bool isPage = true;
};

// Follows the navigator so that the caption belongs to the browser page while it is alone and to the
// page bar while a page is pushed over it. The flag changes after the current turn of the event loop,
// so the screen swaps the bar with the page, not before it.
class WindowFrameRouteObserver {
 public:
  explicit WindowFrameRouteObserver(WindowFrameController& controller);

  void didPush(NavigatorRoute route);
  void didPop(NavigatorRoute route);
  void didReplace(std::optional<NavigatorRoute> oldRoute, NavigatorRoute newRoute);

  // True while more than one page is on the stack.
  foundation::StateHolder<bool>& pageVisible() { return pageVisible_; }

 private:
  void refresh();

  WindowFrameController& controller_;
  foundation::StateHolder<bool> pageVisible_{false};
  std::vector<const void*> pages_;
  std::shared_ptr<WindowFrameRouteObserver*> life_ = std::make_shared<WindowFrameRouteObserver*>(this);
};

}  // namespace varnel::app
