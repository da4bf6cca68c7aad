#include "host/linux/termination_signals.h"

#include <QtGlobal>

#include <array>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace host::linux {

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// The handler may only do what is safe inside a signal: it writes one byte, which the event loop reads.
int signalWriteEnd = -1;
int signalReadEnd = -1;

void onSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onRequest) : onRequest_(std::move(onRequest)) {
  std::array<int, 2> ends{};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends.data()) != 0) {
    qWarning("Signals to end the program cannot be answered: no socket pair.");
    return;
  }
  signalWriteEnd = ends[0];
  signalReadEnd = ends[1];
  notifier_ = std::make_unique<QSocketNotifier>(signalReadEnd, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    char bytes[16];
    while (::read(signalReadEnd, bytes, sizeof bytes) > 0) {
    }
    if (onRequest_) onRequest_();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // The handler is reset as it runs: a second signal takes the default action and ends the program.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_) return;
  for (const int signal : kSignals) std::signal(signal, SIG_DFL);
  notifier_.reset();
  ::close(signalWriteEnd);
  ::close(signalReadEnd);
  signalWriteEnd = -1;
  signalReadEnd = -1;
}

}  // namespace host::linux
