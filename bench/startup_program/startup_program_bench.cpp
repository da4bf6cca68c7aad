/*
 * Measures browsers from outside by serving them a page from an HTTP server in this same process
 * and noting when each request arrives. main turns the arguments into a list of browsers and has
 * runOnce start them in turn, round after round. Each run has a number that names both its folder
 * and its URL path, which is how PageServer keeps the runs apart. The server answers only while
 * the event loop turns, so runOnce must keep processing events as it waits. The times are gathered
 * in one Figures per browser, at the same index as the browser, and reduced to medians when
 * printed.
 */
#include "bench_goal.h"
#include "engine/startup_timeline.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Starts the real program several times, each time with fresh XDG folders, onboarding marked done and a
// page from a loopback server, and prints the median and spread of the time from starting the process to
// its window, to the page's first request and to the page's load event, and the program's own start-up
// phases. Another build, or Falkon on the same web engine, runs the same way in the same run, interleaved,
// so that a loaded machine slows them alike and their ratio holds.
namespace {

constexpr int kDefaultRuns = 7;
// The longest wait for one run's load event. A run that reaches it has no result, and main then
// stops.
constexpr qint64 kRunTimeoutMs = 60000;
// Varnel's start to the page's load event against Falkon's, both medians of the same interleaved runs,
// both composing pages the same way.
constexpr bench::Goal kLoadAgainstFalkon{0.8, "x Falkon's median"};
// The composition both browsers are held to for the goal: each browser otherwise chooses its own, and
// where the only OpenGL draws on the CPU Varnel composes in software while Falkon goes through OpenGL.
constexpr char kSameComposition[] = "QT_QUICK_BACKEND=software";
constexpr char kUsage[] =
    "Usage: startup_program_bench [--runs N] [--restored-tabs N] [--against] [--other-build PROGRAM]\n"
    "\n"
    "Starts build/varnel N times (default 7) on a page from a loopback server, with fresh XDG folders\n"
    "each time, and prints the median, minimum and maximum of start to window shown, to the page's\n"
    "first request and to its load event, and of every start-up phase the program reports\n"
    "(VARNEL_STARTUP_TIMELINE). Needs a display: run it under xvfb-run.\n"
    "\n"
    "  --restored-tabs N  no address on the command line: N tabs are stored, the page's tab active\n"
    "                     among them, as a restart restores them\n"
    "  --against          Falkon too (on the same web engine), on the same page with fresh folders each\n"
    "                     run, interleaved: both as shipped, each composing pages its own way, and both\n"
    "                     with QT_QUICK_BACKEND=software; the ratio of Varnel's median start to load\n"
    "                     event to Falkon's on the same composition is held to its goal, the one as\n"
    "                     shipped printed beside it. Falkon reports no window time.\n"
    "                     bench/startup_program/against_falkon installs Falkon when it is missing (it\n"
    "                     is not part of scripts/setup) and runs this on a 1920x1080 virtual screen\n"
    "  --other-build PROGRAM  another build of varnel, started the same way, interleaved, with the ratio\n"
    "\n"
    "The ratios are the figures to report, as absolute times vary with the machine and its load; the load\n"
    "average is printed before and after the runs.\n";

// Where the runs' requests are answered: the page of each run under a path of its own, and the call the
// page makes from its load event. It notes when each path was first asked for.
class PageServer {
 public:
  // No port is given, so the system picks a free one, and the URLs are built from serverPort().
  // Call this before asking for a URL.
  bool listen() {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal can stand for several waiting connections, so the loop takes them all.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        // deleteLater, because the socket is still sending this signal when the slot runs.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    return server_.listen(QHostAddress::LocalHost);
  }

  QString pageUrl(int run) const {
    return QStringLiteral("http://127.0.0.1:%1/run%2/page").arg(server_.serverPort()).arg(run);
  }
  // The address of a restored tab that is not the active one. The server answers it with 404, and
  // its path never counts as the run's page.
  QString otherUrl(int run, int tab) const {
    return QStringLiteral("http://127.0.0.1:%1/run%2/other%3").arg(server_.serverPort()).arg(run).arg(tab);
  }
  // When the path was first requested, in milliseconds since the epoch, or nullopt while it has
  // not been. The whole path is the key, so run 1 is not confused with run 10.
  std::optional<qint64> firstAsked(int run, const char* what) const {
    const auto found = asked_.find(QStringLiteral("/run%1/%2").arg(run).arg(QLatin1String(what)));
    return found == asked_.end() ? std::nullopt : std::optional(found.value());
  }

 private:
  void answer(QTcpSocket* socket) {
    // Taken before the request is read and parsed, so that work does not add to the time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QByteArray request = socket->readAll();
    // The first line is like "GET /run3/page HTTP/1.1", whose second word is the path. With fewer
    // words the path stays empty and the answer is 404.
    const QList<QByteArray> words = request.left(request.indexOf('\r')).split(' ');
    const QString path = words.size() >= 2 ? QString::fromLatin1(words[1]) : QString();
    // Only the first request for a path counts; a repeated one must not move the time.
    if (!asked_.contains(path)) asked_.insert(path, now);
    QByteArray body;
    QByteArray status = "204 No Content";
    if (path.endsWith(QStringLiteral("/page"))) {
      status = "200 OK";
      // The relative address turns /run3/page into /run3/loaded, so the call carries the run's
      // number. It is sent from the load event, and its arrival stands for that event. no-store
      // keeps a cache from answering in the server's place.
      body =
          "<!doctype html><title>Start-up</title><h1>Hello</h1><p>A local page.</p>"
          "<script>addEventListener('load', () => fetch('loaded', {cache: 'no-store'}));</script>";
    } else if (!path.endsWith(QStringLiteral("/loaded"))) {
      status = "404 Not Found";
    }
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
    // Closes only after the waiting bytes are written. Each connection carries one request, as the
    // header announces.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QString, qint64> asked_;
};

struct Browser {
  QString name;
  QString program;
  // When true, runOnce writes a preferences file for the program. When false, the page's address
  // is always put on the command line.
  bool varnel = true;
  // NAME=VALUE set for this browser's runs only.
  QString environment = QString();
};

// The window, request and load times count from the moment this program started the process; the
// phases keep the program's own count. windowMs is empty when the browser reported no such phase.
struct Run {
  std::optional<qint64> windowMs;
  qint64 requestMs = 0;
  qint64 loadMs = 0;
  std::map<std::string, qint64> phases;
};

void writeFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// The preference file of a user who finished onboarding, with the stored tabs of a restart when asked.
QByteArray preferences(const PageServer& server, int run, int restoredTabs) {
  // The ordered type writes the keys in the order they were added.
  nlohmann::ordered_json prefs = {{"varnel_onboarding_version", 1}};
  if (restoredTabs > 0) {
    nlohmann::ordered_json tabs = nlohmann::ordered_json::array();
    for (int index = 0; index < restoredTabs; ++index) {
      // The middle tab is the active one: index 2 of 5, index 0 of 1. Just one tab is active for
      // any number above zero.
      const bool active = index == restoredTabs / 2;
      const QString url = active ? server.pageUrl(run) : server.otherUrl(run, index);
      tabs.push_back({{"tabId", "tab" + std::to_string(index)},
                      {"url", url.toStdString()},
                      {"title", active ? "Start-up" : "Other"},
                      {"isActive", active},
                      {"createdAt", "2026-01-01T00:00:00.000Z"},
                      {"lastVisitedAt", "2026-01-01T00:00:00.000Z"}});
    }
    // The list is stored as a string that holds JSON, not as a nested array, hence the dump() here
    // and another for the whole object.
    prefs["varnel_tabs_v1"] = tabs.dump();
  }
  return QByteArray::fromStdString(prefs.dump());
}

// Each phase line is "<phase> <ms since the process started> <ms since the epoch>".
std::map<std::string, std::pair<qint64, qint64>> readTimeline(const QString& path) {
  std::map<std::string, std::pair<qint64, qint64>> phases;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return phases;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    // Lines without exactly three parts are skipped, such as the empty one after the last line
    // break. A phase written twice keeps its later times. A browser that writes no file ends up
    // with an empty map.
    if (parts.size() == 3) phases[parts[0].toStdString()] = {parts[1].toLongLong(), parts[2].toLongLong()};
  }
  return phases;
}

// Starts one browser in folders of its own, waits for the page's load call, then ends it and works
// out the times. Returns nullopt unless both the page and the load call were asked for. The run
// number must be new for each call, since the server keeps the first time of every path.
std::optional<Run> runOnce(const Browser& browser, PageServer& server, const QTemporaryDir& dir, int run,
                           int restoredTabs) {
  const QString root = dir.filePath(QStringLiteral("run%1").arg(run));
  const QString timeline = root + QStringLiteral("/timeline.txt");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // HOME is replaced too, so files kept outside the XDG folders are also fresh.
  env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
  env.insert(QString::fromLatin1(engine::StartupTimeline::kVariable), timeline);
  if (!browser.environment.isEmpty()) {
    // Splits at the first equals sign: "QT_QUICK_BACKEND=software" sets QT_QUICK_BACKEND to
    // software, in place of an inherited value.
    const qsizetype equals = browser.environment.indexOf(u'=');
    env.insert(browser.environment.left(equals), browser.environment.mid(equals + 1));
  }
  QDir().mkpath(root + QStringLiteral("/home"));
  QDir().mkpath(root + QStringLiteral("/runtime"));
  // The XDG rules ask for a runtime folder that only its owner can enter, and mkpath leaves the
  // mode to the umask.
  QFile::setPermissions(root + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QStringList arguments;
  if (browser.varnel) {
    // Must be written before the process starts, or the program would find no finished onboarding
    // and no stored tabs.
    writeFile(root + QStringLiteral("/config/varnel/preferences.json"),
              preferences(server, run, restoredTabs));
  }
  // With restored tabs the address is left out: the page then comes from the active stored tab.
  if (!browser.varnel || restoredTabs == 0) arguments.append(server.pageUrl(run));

  QProcess process;
  process.setProcessEnvironment(env);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // Taken before start(), so creating the process counts.
  const qint64 started = QDateTime::currentMSecsSinceEpoch();
  process.start(browser.program, arguments);
  QElapsedTimer waited;
  waited.start();
  // Blocking in waitForFinished here would stop the server, which lives on this thread. The wait
  // ends with the load call, at the time limit, or as soon as the process is gone, so a crash does
  // not cost the full minute.
  while (!server.firstAsked(run, "loaded") && waited.elapsed() < kRunTimeoutMs &&
         process.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  // Asks the browser to quit and forces it after five seconds. The requests are already noted, so
  // a slow exit does not change their times, and the timeline is read only once the process has
  // ended.
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished();
  }
  const std::optional<qint64> request = server.firstAsked(run, "page");
  const std::optional<qint64> loaded = server.firstAsked(run, "loaded");
  if (!request || !loaded) return std::nullopt;
  // Started at 5000, with the page asked for at 5600 and the load call at 5900, this gives 600 and
  // 900 ms.
  Run result{std::nullopt, *request - started, *loaded - started, {}};
  for (const auto& [phase, times] : readTimeline(timeline)) {
    result.phases[phase] = times.first;
    // The window time comes from the epoch column less started, not from the program's own count,
    // so that it has the same zero as the request and load times.
    if (phase == engine::startup_phase::kWindowShown) result.windowMs = times.second - started;
  }
  // Removes the run's profile now rather than at the end, so the folders do not pile up over many
  // runs.
  QDir(root).removeRecursively();
  return result;
}

struct Spread {
  qint64 median = 0;
  qint64 min = 0;
  qint64 max = 0;
};

// Needs at least one value, so callers check for empty lists first. With an even number the median
// is the upper of the middle two: 10, 20, 30, 40 gives 30.
Spread spread(std::vector<qint64> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

void printRow(const std::string& name, const std::vector<qint64>& values) {
  // Reached by a browser that gives no window time, such as Falkon.
  if (values.empty()) {
    std::printf("  %-32s %s\n", name.c_str(), "not reported");
    return;
  }
  const Spread s = spread(values);
  std::printf("  %-32s median %5lld ms   min %5lld ms   max %5lld ms\n", name.c_str(),
              static_cast<long long>(s.median), static_cast<long long>(s.min), static_cast<long long>(s.max));
}

// One browser's results over all rounds, one value per run for request and load. The window and
// phase lists can be shorter or empty, as they hold only what was reported.
struct Figures {
  std::vector<qint64> window;
  std::vector<qint64> request;
  std::vector<qint64> load;
  std::map<std::string, std::vector<qint64>> phases;
};

void printFigures(const Browser& browser, const Figures& figures) {
  std::printf("%s (%s):\n", browser.name.toUtf8().constData(), browser.program.toUtf8().constData());
  printRow("start to window shown", figures.window);
  printRow("start to first request", figures.request);
  printRow("start to load event", figures.load);
  if (figures.phases.empty()) return;
  // The phases in the order of the median start-up, each counted from the process start.
  std::vector<std::pair<qint64, std::string>> order;
  // The median goes first in the pair, so the sort orders by time and falls back to the name when
  // two phases tie.
  for (const auto& [phase, values] : figures.phases) order.emplace_back(spread(values).median, phase);
  std::sort(order.begin(), order.end());
  std::printf("  phases since the process started:\n");
  for (const auto& [median, phase] : order) printRow("  " + phase, figures.phases.at(phase));
}

// The one-, five- and fifteen-minute load averages, for reading the figures against how busy the machine
// was.
QByteArray loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return "unknown";
  const QList<QByteArray> fields = file.readAll().split(' ');
  // From "0.52 0.58 0.59 1/467 12345" only the first three fields are kept.
  return fields.size() >= 3 ? fields[0] + ' ' + fields[1] + ' ' + fields[2] : QByteArray("unknown");
}

// Medians of 720 and 900 ms give 0.80; below 1 Varnel is the faster. The divisor is at least 1, so
// a median of 0 cannot divide by zero. Both lists must hold a value.
double loadRatio(const Figures& varnel, const Figures& falkon) {
  return static_cast<double>(spread(varnel.load).median) /
         static_cast<double>(std::max<qint64>(1, spread(falkon.load).median));
}

// The goal on the same composition, with the figure as shipped beside it.
void printGoal(const Figures& varnel, const Figures& falkon, const Figures& varnelShipped,
               const Figures& falkonShipped) {
  // Only this ratio is held to the goal. The one as shipped, printed after it, gets no verdict.
  const double same = loadRatio(varnel, falkon);
  std::printf(
      "Varnel's start to load event, both with %s: %lld ms, Falkon's %lld ms (medians), ratio %.2f; %s\n",
      kSameComposition, static_cast<long long>(spread(varnel.load).median),
      static_cast<long long>(spread(falkon.load).median), same,
      bench::goalNote(same, kLoadAgainstFalkon).c_str());
  std::printf("As shipped, each composing its own way: %lld ms, Falkon's %lld ms (medians), ratio %.2f\n",
              static_cast<long long>(spread(varnelShipped.load).median),
              static_cast<long long>(spread(falkonShipped.load).median),
              loadRatio(varnelShipped, falkonShipped));
}

// Divides the first browser's medians by the second's: 600 ms against 800 ms prints 0.75, so below
// 1 the first is faster.
void printRatio(const Browser& a, const Figures& of, const Browser& b, const Figures& to) {
  const auto ratio = [](const std::vector<qint64>& x, const std::vector<qint64>& y) {
    return static_cast<double>(spread(x).median) / static_cast<double>(std::max<qint64>(1, spread(y).median));
  };
  std::printf("%s / %s (medians): first request %.2f, load event %.2f", a.name.toUtf8().constData(),
              b.name.toUtf8().constData(), ratio(of.request, to.request), ratio(of.load, to.load));
  // The window ratio needs times from both sides, since spread() cannot take an empty list.
  if (!of.window.empty() && !to.window.empty())
    std::printf(", window shown %.2f", ratio(of.window, to.window));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int runs = kDefaultRuns;
  int restoredTabs = 0;
  bool againstFalkon = false;
  // The first entry is the program under test, and the ratios printed at the end are all taken
  // against it.
  std::vector<Browser> browsers{{QStringLiteral("Varnel"), QStringLiteral(VARNEL_PROGRAM), true}};
  const QStringList arguments = app.arguments().mid(1);
  for (qsizetype index = 0; index < arguments.size(); ++index) {
    const QString& argument = arguments[index];
    // An option that lacks its value matches no branch below and ends in the usage text with exit
    // code 2.
    const bool hasValue = index + 1 < arguments.size();
    if (argument == u"--runs" && hasValue) {
      // toInt() gives 0 for text that is no number, which becomes one run here and no restored
      // tabs below.
      runs = std::max(1, arguments[++index].toInt());
    } else if (argument == u"--restored-tabs" && hasValue) {
      restoredTabs = std::max(0, arguments[++index].toInt());
    } else if (argument == u"--against") {
      againstFalkon = true;
    } else if (argument == u"--other-build" && hasValue) {
      browsers.push_back({QStringLiteral("Varnel (other build)"), arguments[++index], true});
    } else {
      std::fputs(kUsage, stderr);
      return argument == u"--help" ? 0 : 2;
    }
  }
  // Done after all arguments are read, so their order does not matter and these three browsers
  // come last in the list, behind any other build. printGoal's figures are picked by that
  // position.
  if (againstFalkon) {
    if (restoredTabs > 0) {
      std::fprintf(stderr,
                   "Falkon restores no stored tabs of Varnel's: --against times the address on the "
                   "command line only.\n");
      return 2;
    }
    const QString falkon = QStandardPaths::findExecutable(QStringLiteral("falkon"));
    if (falkon.isEmpty()) {
      std::fprintf(stderr, "Falkon is not installed: bench/startup_program/against_falkon installs it.\n");
      return 1;
    }
    const QString same = QString::fromLatin1(kSameComposition);
    browsers.push_back({QStringLiteral("Falkon as shipped"), falkon, false});
    browsers.push_back({QStringLiteral("Varnel with ") + same, browsers.front().program, true, same});
    browsers.push_back({QStringLiteral("Falkon with ") + same, falkon, false, same});
    browsers.front().name = QStringLiteral("Varnel as shipped");
  }

  PageServer server;
  QTemporaryDir dir;
  if (!server.listen() || !dir.isValid()) {
    std::fprintf(stderr, "The loopback server or the temporary folder could not be set up.\n");
    return 1;
  }
  // figures[i] belongs to browsers[i], so the browser list must not change from here on.
  std::vector<Figures> figures(browsers.size());
  const QByteArray loadBefore = loadAverage();
  // Counts over all browsers, not per round: with four browsers the second round uses numbers 5 to
  // 8. No two runs share a folder or a path.
  int run = 0;
  for (int round = 0; round < runs; ++round) {
    for (std::size_t index = 0; index < browsers.size(); ++index) {
      const std::optional<Run> result = runOnce(browsers[index], server, dir, ++run, restoredTabs);
      if (!result) {
        std::fprintf(stderr, "%s did not load the page in run %d.\n",
                     browsers[index].name.toUtf8().constData(), round + 1);
        // Stops without printing figures, so no median is ever taken over fewer runs than were
        // asked for.
        return 1;
      }
      Figures& into = figures[index];
      if (result->windowMs) into.window.push_back(*result->windowMs);
      into.request.push_back(result->requestMs);
      into.load.push_back(result->loadMs);
      for (const auto& [phase, ms] : result->phases) into.phases[phase].push_back(ms);
    }
  }
  std::printf("Start-up over %d interleaved runs each (fresh folders each run%s):\n", runs,
              restoredTabs > 0 ? QStringLiteral(", %1 restored tabs").arg(restoredTabs).toUtf8().constData()
                               : ", the page's address on the command line");
  // The first average was read before the runs, the second is read as this line is printed.
  std::printf("Load average before the runs: %s; after: %s\n", loadBefore.constData(),
              loadAverage().constData());
  for (std::size_t index = 0; index < browsers.size(); ++index) printFigures(browsers[index], figures[index]);
  for (std::size_t index = 1; index < browsers.size(); ++index) {
    printRatio(browsers[0], figures[0], browsers[index], figures[index]);
  }
  if (againstFalkon) {
    // The last three entries are Falkon as shipped, Varnel and Falkon with the same composition.
    // Without another build they are 1, 2 and 3, with one they are 2, 3 and 4, so they are counted
    // from the end.
    const std::size_t last = browsers.size() - 1;
    printGoal(figures[last - 1], figures[last], figures[0], figures[last - 2]);
  }
  return 0;
}
