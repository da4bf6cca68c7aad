/*
 * Installs a desktop entry for the program and has a command-line tool make it the handler of web
 * links. The request runs in a fixed order: save the entry, find the tool, set the defaults, then
 * query each scheme; the first step that fails decides the outcome. The entry must come first
 * because the tool is given only its file name. Each tool run is a process of its own, started
 * with the environment given to the constructor.
 */
#include "varnel/services/default_browser_service.h"

#include <QCoroProcess>
#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

namespace varnel::services {

namespace {

// The characters that make an Exec argument need quotes.
bool needsQuotes(const QString& argument) {
  static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
  // Without quotes an empty argument would vanish from the command line.
  if (argument.isEmpty()) {
    return true;
  }
  for (const QChar c : argument) {
    if (reserved.contains(c) || c.unicode() < 0x20) {
      return true;
    }
  }
  return false;
}

// Inside double quotes only these four characters keep a special meaning, so they alone get a
// backslash; spaces and the rest are covered by the quotes.
QString quoted(const QString& argument) {
  QString out = QStringLiteral("\"");
  for (const QChar c : argument) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
      out += u'\\';
    }
    out += c;
  }
  return out + u'"';
}

// The escapes every string value of a desktop entry takes, applied after the quoting rule.
QString escapedValue(const QString& value) {
  QString out;
  for (const QChar c : value) {
    switch (c.unicode()) {
      case u'\\':
        out += QStringLiteral("\\\\");
        break;
      case u'\n':
        out += QStringLiteral("\\n");
        break;
      case u'\t':
        out += QStringLiteral("\\t");
        break;
      case u'\r':
        out += QStringLiteral("\\r");
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

DefaultBrowserService::DefaultBrowserService(QString dataHome, QProcessEnvironment environment,
                                             QString program, QString tool)
    : dataHome_(std::move(dataHome)),
      environment_(std::move(environment)),
      program_(std::move(program)),
      tool_(std::move(tool)) {}

QString DefaultBrowserService::execArgument(const QString& program) {
  // The order matters: backslashes added by quoting must themselves be doubled as part of the
  // string value. The path /opt/a$b is quoted as "/opt/a\$b" and ends up as "/opt/a\\$b".
  QString argument = needsQuotes(program) ? quoted(program) : program;
  // Exec reads a percent sign as the start of a field code such as %u, so a literal one is
  // doubled.
  argument.replace(u'%', QStringLiteral("%%"));
  return escapedValue(argument);
}

QString DefaultBrowserService::desktopEntry(const QString& program) {
  // The entry claims only what the browser opens: web addresses. A file handed over from a file manager
  // would only be told that the browser does not open it.
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Version=1.0\n"
             "Name=Varnel\n"
             "GenericName=Web Browser\n"
             "Comment=Browse the web with an assistant at hand\n"
             "Exec=%1 %u\n"
             "Terminal=false\n"
             "Categories=Network;WebBrowser;\n"
             "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
      .arg(execArgument(program));
}

QStringList DefaultBrowserService::toolArguments() {
  // xdg-settings' default-web-browser would claim HTML files and the about: and unknown schemes as well,
  // writing them into the entry.
  return {QStringLiteral("default"), QString::fromLatin1(kDesktopFileName),
          QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https")};
}

QString DefaultBrowserService::desktopFilePath() const {
  return dataHome_ + QStringLiteral("/applications/") + QString::fromLatin1(kDesktopFileName);
}

bool DefaultBrowserService::writeEntry() const {
  // With an empty data folder the path would become /applications at the file system root.
  if (dataHome_.isEmpty() || !QDir().mkpath(dataHome_ + QStringLiteral("/applications"))) {
    return false;
  }
  // QSaveFile replaces the target only on commit(), so a failed write leaves an earlier entry
  // intact.
  QSaveFile file(desktopFilePath());
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  const QByteArray text = desktopEntry(program_).toUtf8();
  return file.write(text) == text.size() && file.commit();
}

QStringList DefaultBrowserService::queryArguments(const QString& scheme) {
  return {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme};
}

QCoro::Task<DefaultBrowserOutcome> DefaultBrowserService::request() const {
  if (!writeEntry()) {
    co_return DefaultBrowserOutcome::entryNotSaved;
  }
  const QString path = environment_.value(QStringLiteral("PATH"));
  // The search follows the PATH the tool will run with, which can differ from this process's own.
  const QString tool = QStandardPaths::findExecutable(tool_, path.split(u':', Qt::SkipEmptyParts));
  if (tool.isEmpty()) {
    co_return DefaultBrowserOutcome::noTool;
  }
  // This tests whether the run succeeded, not what it wrote: a successful run with empty output
  // still holds a value.
  if (!co_await run(tool, toolArguments())) {
    co_return DefaultBrowserOutcome::refused;
  }
  // A desktop's own list of defaults outranks the one xdg-mime writes: only its answer tells.
  for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")}) {
    const std::optional<QString> handler = co_await run(tool, queryArguments(scheme));
    if (!handler) {
      co_return DefaultBrowserOutcome::refused;
    }
    // The answer may end with a newline, hence the trim. An empty answer also counts as elsewhere.
    if (handler->trimmed() != QString::fromLatin1(kDesktopFileName)) {
      co_return DefaultBrowserOutcome::elsewhere;
    }
  }
  co_return DefaultBrowserOutcome::made;
}

// Gives nullopt alike for a failed start, a timeout, a crash and a nonzero exit code. The
// parameters are taken by value because the coroutine still needs them after suspending.
QCoro::Task<std::optional<QString>> DefaultBrowserService::run(QString tool, QStringList arguments) const {
  auto process = std::make_unique<QProcess>();
  process->setProcessEnvironment(environment_);
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  auto running = qCoro(*process);
  const bool started = co_await running.start(tool, arguments);
  if (!started) {
    co_return std::nullopt;
  }
  const bool finished = co_await running.waitForFinished(std::chrono::milliseconds(kToolTimeout));
  if (!finished) {
    // Destroying a QProcess that still runs blocks the thread, so the killed process gets up to a
    // second to end first.
    process->kill();
    co_await running.waitForFinished(std::chrono::milliseconds(1000));
    co_return std::nullopt;
  }
  // The exit code means nothing after a crash, so the exit status is checked before it.
  if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
    co_return std::nullopt;
  }
  co_return QString::fromUtf8(process->readAllStandardOutput());
}

}  // namespace varnel::services
