#pragma once

namespace webview_windows {

// The controller's observable value: whether the native view exists. Never goes back to false.
struct WebviewValue {
  bool isInitialized = false;
};

// Back and forward availability of a view.
struct HistoryChanged {
  bool canGoBack = false;
  bool canGoForward = false;
};

}  // namespace webview_windows
