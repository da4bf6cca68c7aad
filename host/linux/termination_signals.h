#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace host::linux {

// Ends the program the way closing its window does when it is asked to go by a signal: SIGTERM when the
// session logs out or the system shuts down, SIGHUP when its terminal goes, SIGINT for Ctrl+C. Without
// this the program died on the spot and what the browser stores as it ends (the tab list, a conversation
// still waiting for its save) was lost. A second such signal ends the program at once, so a close that
// hangs cannot keep it alive. One instance at a time.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> onRequest);
  ~TerminationSignals();

  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::function<void()> onRequest_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace host::linux
