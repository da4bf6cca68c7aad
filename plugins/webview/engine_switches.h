#pragma once

#include <QByteArray>

#include <optional>

namespace plugins::webview {

// The switches the browser starts the web engine with. The engine reads them from its environment
// variable once, as its first profile is made; they are added to that variable before, and the variable is
// as it was again once the engine started, so that programs the browser opens later keep the environment
// they would have had.
//
// Pages get no File System Access API, and so no handle on a file of the user's: Qt WebEngine 6.4 keeps,
// for each site, the grants of the handles a page held after that page is gone, and the next page of the
// site to get a handle on one of those files reaches a freed grant and ends the whole program. Pages still
// read the files the user picks in their file inputs.
class EngineSwitches {
 public:
  static inline const QByteArray kVariable = QByteArrayLiteral("QTWEBENGINE_CHROMIUM_FLAGS");
  static inline const QByteArray kSwitches = QByteArrayLiteral("--disable-blink-features=FileSystemAccess");

  EngineSwitches();
  EngineSwitches(const EngineSwitches&) = delete;
  EngineSwitches& operator=(const EngineSwitches&) = delete;

  // The engine has started: the variable is as it was before.
  void started();

 private:
  // The variable's value before; none when it was not set.
  std::optional<QByteArray> before_;
  bool given_ = false;
};

}  // namespace plugins::webview
