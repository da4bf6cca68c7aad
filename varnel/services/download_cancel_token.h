#pragma once

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace varnel::services {

// The cancellation of one running transfer. Cancelling records the first reason given and runs every
// action bound to it (aborting the transfer's HTTP exchange); an action bound after the cancel runs at
// once. Shared between the manager, which cancels, and the transfer, which may outlive the manager.
class DownloadCancelToken {
 public:
  bool isCancelled() const { return cancelled_; }
  const QString& reason() const { return reason_; }

  void cancel(const QString& reason) {
    if (cancelled_) return;
    cancelled_ = true;
    reason_ = reason;
    for (const auto& action : std::exchange(actions_, {})) action();
  }

  void onCancel(std::function<void()> action) {
    if (cancelled_) {
      action();
    } else {
      actions_.push_back(std::move(action));
    }
  }

 private:
  bool cancelled_ = false;
  QString reason_;
  std::vector<std::function<void()>> actions_;
};

}  // namespace varnel::services
