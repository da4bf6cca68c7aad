#pragma once

#include <QString>

namespace varnel::browser {

// The script every tab's page runs at document creation, in the top-level document only: it defines
// window.VarnelContext.postMessage over the web view's message channel and reports what the user
// right-clicked or long-pressed. It never cancels the page's own events.
class PageBridgeScript {
 public:
  static constexpr int kLongPressMs = 550;
  static constexpr int kLongPressSlopPx = 10;

  static const QString& source();
};

}  // namespace varnel::browser
