#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace varnel::browser {

// Any script of a page can post a context report, at any time, from any tab. A report opens a menu only
// when it follows a real request for one (a right click, the Menu key, Shift+F10, a long touch) that the
// engine saw in the active tab's view less than a second before, and each request opens one menu.
class ContextInputGate {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kWindow{1000};

  // The view of `tabId` saw a request for a menu at `at`; an earlier one not yet used is replaced.
  void noteInput(const QString& tabId, Clock::time_point at);
  // Whether a report of `tabId` arriving at `at` may open a menu; true uses the request up.
  bool admit(const QString& tabId, const std::optional<QString>& activeTabId, Clock::time_point at);
  void forget(const QString& tabId);

 private:
  std::optional<QString> tabId_;
  Clock::time_point at_;
};

}  // namespace varnel::browser
