#include "varnel_platform/system_url_launcher.h"

#include <QCoroProcess>
#include <QDesktopServices>
#include <QProcess>

namespace varnel::platform {

namespace {

QStringList mailQueryArguments() {
  return {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")};
}

// xdg-open hands a mail link to whatever it finds and reports success even when no mail program is
// set up; ask the desktop for the link's handler first.
QCoro::Task<bool> hasMailHandler() {
  QProcess query;
  const QStringList arguments = mailQueryArguments();
  const bool started = co_await qCoro(query).start(QStringLiteral("xdg-mime"), arguments);
  if (!started) {
    co_return false;
  }
  const bool finished = co_await qCoro(query).waitForFinished(std::chrono::seconds(5));
  if (!finished || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
    co_return false;
  }
  co_return !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

QCoro::Task<bool> SystemUrlLauncher::openUrl(QUrl url) {
  const bool mail = url.scheme().compare(QStringLiteral("mailto"), Qt::CaseInsensitive) == 0;
  if (mail) {
    const bool handled = co_await hasMailHandler();
    if (!handled) co_return false;
  }
  co_return QDesktopServices::openUrl(url);
}

}  // namespace varnel::platform
