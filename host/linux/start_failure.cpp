#include "host/linux/start_failure.h"

#include "host/host_names.h"

#include <QApplication>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace host::linux {

namespace {

bool hasScreen() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The message's process gives back the streams it shares with whoever started the program, which may
// read them to their end and would otherwise wait for the message to close. A screen that cannot be
// reached ends the process in Qt's start, which then leaves no core file behind.
void detachFromCaller() {
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing >= 0) {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      ::dup2(nothing, stream);
    }
    ::close(nothing);
  }
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::setsid();
}

}  // namespace

void reportStartFailure(QMessageBox::Icon icon, const std::string& text, int argc, char** argv) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (!hasScreen() || ::fork() != 0) {
    return;
  }
  detachFromCaller();
  {
    QApplication app(argc, argv);
    showSelfClosingMessage(icon, QString::fromStdString(text), kFailureShownFor);
  }
  std::_Exit(0);
}

void showSelfClosingMessage(QMessageBox::Icon icon, const QString& text, std::chrono::milliseconds shownFor) {
  QMessageBox box(icon, QString::fromUtf8(kMessageCaption), text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  QTimer::singleShot(shownFor, &box, &QMessageBox::reject);
  box.exec();
}

}  // namespace host::linux
