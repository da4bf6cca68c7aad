#pragma once

#include <QtGlobal>

namespace foundation::async {

// A counter that outdates work in flight: take current() before a wait, and after it go on only if
// isCurrent() still says so. advance() (a new session, a cancel, a reset) outdates everything taken.
class Generation {
 public:
  quint64 current() const { return value_; }
  quint64 advance() { return ++value_; }
  bool isCurrent(quint64 taken) const { return taken == value_; }

 private:
  quint64 value_ = 0;
};

}  // namespace foundation::async
