#pragma once

#include <memory>

namespace foundation::async {

// Says whether an owner still lives. Copy it into a coroutine before the first co_await and check it
// after every wait: the owner may have been destroyed while the task was suspended.
class LifetimeToken {
 public:
  LifetimeToken() = default;
  bool isAlive() const { return alive_ && *alive_; }
  explicit operator bool() const { return isAlive(); }

 private:
  friend class LifetimeGuard;
  explicit LifetimeToken(std::shared_ptr<const bool> alive) : alive_(std::move(alive)) {}

  std::shared_ptr<const bool> alive_;
};

// Held by the owner as a member: its tokens turn dead when the owner is destroyed or calls end().
class LifetimeGuard {
 public:
  LifetimeGuard() = default;
  ~LifetimeGuard() { end(); }
  LifetimeGuard(const LifetimeGuard&) = delete;
  LifetimeGuard& operator=(const LifetimeGuard&) = delete;

  LifetimeToken token() const { return LifetimeToken(alive_); }
  // For owners that are disposed before they are destroyed.
  void end() { *alive_ = false; }
  bool isAlive() const { return *alive_; }

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace foundation::async
