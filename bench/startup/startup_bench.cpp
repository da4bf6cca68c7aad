/*
 * Times a copied program from outside: main lays out a temporary folder with the program, the
 * benchmark app and a small page, then calls runOnce five times in a row. Each process writes its
 * moments to a result file, which runOnce reads once the process has ended. Both sides use
 * wall-clock milliseconds since the epoch, so the two processes can be compared without sharing a
 * timer. A run without both moments ends the benchmark with exit code 1 and no figures.
 */
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

// Starts the program several times with the benchmark app, each time with fresh XDG folders, and prints
// the time from starting the process to its first frame and to the local page's load event.
namespace {

constexpr int kRuns = 5;

// Both times count from just before the process was started.
struct Run {
  qint64 firstFrameMs = 0;
  qint64 loadMs = 0;
};

// Finds the first line of the form "what milliseconds". The name must match whole, so
// "load-failed" is not taken for "load" and a page that failed to load counts as not recorded. A
// missing file gives nullopt too.
std::optional<qint64> recorded(const QString& path, const QString& what) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    return std::nullopt;
  }
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const QStringList parts = line.split(QLatin1Char(' '));
    if (parts.size() == 2 && parts[0] == what) {
      return parts[1].toLongLong();
    }
  }
  return std::nullopt;
}

std::optional<Run> runOnce(const QTemporaryDir& dir, int index) {
  const QString runDir = dir.filePath(QStringLiteral("run%1").arg(index));
  // The result file is opened for appending by the started app, which creates no folders, so its
  // folder has to exist first.
  QDir().mkpath(runDir);
  const QString result = runDir + QStringLiteral("/result.txt");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runDir + QStringLiteral("/runtime"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), runDir + QStringLiteral("/data"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), runDir + QStringLiteral("/config"));
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Taken before start(), so creating the process is part of the figure.
  const qint64 started = QDateTime::currentMSecsSinceEpoch();
  process.start(dir.filePath(QStringLiteral("bin/varnel")),
                {result, dir.filePath(QStringLiteral("page.html"))});
  // Also false when the program could not be started. After kill() the second wait lets the
  // process end before QProcess is destroyed.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return std::nullopt;
  }
  const std::optional<qint64> firstFrame = recorded(result, QStringLiteral("first-frame"));
  const std::optional<qint64> load = recorded(result, QStringLiteral("load"));
  if (!firstFrame || !load) {
    return std::nullopt;
  }
  // Started at 1000 with a first frame at 1420 and a load at 1750, the run is {420, 750}.
  return Run{*firstFrame - started, *load - started};
}

void report(const char* name, std::vector<qint64> values) {
  std::sort(values.begin(), values.end());
  std::printf("%-28s median %5lld ms   min %5lld ms   max %5lld ms\n", name,
              static_cast<long long>(values[values.size() / 2]), static_cast<long long>(values.front()),
              static_cast<long long>(values.back()));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  // QFile::copy creates no folders, so bin/data must be there before the copies. It does carry the
  // permissions over, which keeps the program executable.
  QDir().mkpath(dir.filePath(QStringLiteral("bin/data")));
  if (!QFile::copy(QStringLiteral(VARNEL_PROGRAM), dir.filePath(QStringLiteral("bin/varnel"))) ||
      !QFile::copy(QStringLiteral(STARTUP_BENCH_APP), dir.filePath(QStringLiteral("bin/data/app.so")))) {
    std::fprintf(stderr, "The program or the benchmark app could not be copied.\n");
    return 1;
  }
  QFile page(dir.filePath(QStringLiteral("page.html")));
  if (!page.open(QIODevice::WriteOnly)) {
    return 1;
  }
  page.write("<!doctype html><title>Start-up</title><h1>Hello</h1><p>A local page.</p>");
  // Closing writes the buffered page to disk before the first process opens it.
  page.close();

  std::vector<qint64> firstFrames;
  std::vector<qint64> loads;
  for (int index = 0; index < kRuns; ++index) {
    const std::optional<Run> run = runOnce(dir, index);
    if (!run) {
      std::fprintf(stderr, "Run %d did not report its first frame and page load.\n", index + 1);
      return 1;
    }
    firstFrames.push_back(run->firstFrameMs);
    loads.push_back(run->loadMs);
  }
  std::printf("Start-up of varnel over %d runs (fresh profile each run):\n", kRuns);
  report("process start to first frame", firstFrames);
  report("process start to page load", loads);
  return 0;
}
