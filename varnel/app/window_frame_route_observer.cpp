/*
 * Turns navigator events into the choice of which header owns the caption. Each event edits a
 * stack of page ids and then calls refresh(), which derives the header from the depth of that
 * stack.
 */
#include "varnel/app/window_frame_route_observer.h"

#include <QTimer>

#include <algorithm>

namespace varnel::app {

WindowFrameRouteObserver::WindowFrameRouteObserver(WindowFrameController& controller)
    : controller_(controller) {}

void WindowFrameRouteObserver::didPush(NavigatorRoute route) {
  if (route.isPage) {
    pages_.push_back(route.id);
  }
  refresh();
}

void WindowFrameRouteObserver::didPop(NavigatorRoute route) {
  // Routes that are not pages were never put on the stack, so popping a dialog erases nothing
  // here.
  std::erase(pages_, route.id);
  refresh();
}

void WindowFrameRouteObserver::didReplace(std::optional<NavigatorRoute> oldRoute, NavigatorRoute newRoute) {
  if (oldRoute) {
    const auto it = std::find(pages_.begin(), pages_.end(), oldRoute->id);
    if (it != pages_.end()) {
      // A new page takes the old one's slot and the depth stays the same; a route that is not a
      // page shortens the stack.
      if (newRoute.isPage) {
        *it = newRoute.id;
      } else {
        pages_.erase(it);
      }
    }
  }
  refresh();
}

void WindowFrameRouteObserver::refresh() {
  // The bottom page is the browser itself: depth 1 gives the browser header, depth 2 the page
  // header.
  const bool shown = pages_.size() > 1;
  const WindowHeader header = shown ? WindowHeader::page : WindowHeader::browser;
  if (shown == pageVisible_.state()) {
    controller_.useHeader(header);
    return;
  }
  QTimer::singleShot(0, [weak = std::weak_ptr<WindowFrameRouteObserver*>(life_), shown, header] {
    if (const auto life = weak.lock()) {
      (*life)->pageVisible_.set(shown);
      (*life)->controller_.useHeader(header);
    }
  });
}

}  // namespace varnel::app
