#include "small_disk.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <string>

namespace test {

namespace {

constexpr char kFolderVariable[] = "VARNEL_TEST_SMALL_DISK";
// The child's shell ends with this when it cannot mount the small disk.
constexpr int kNoMount = 77;
constexpr int kChildWaitMs = 120000;

struct Outcome {
  bool started = false;
  // The exit code, or -1 when it crashed or did not end in time.
  int code = -1;
  QByteArray output;
};

// unshare runs `script` as the child's root, with the namespace's own mount table.
Outcome runUnshared(const QStringList& script, const QString& folder) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kFolderVariable), folder);
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral("unshare"),
              QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                          QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c")} +
                  script);
  Outcome outcome;
  outcome.started = child.waitForStarted();
  if (!outcome.started) return outcome;
  const bool ended = child.waitForFinished(kChildWaitMs);
  if (!ended) {
    child.kill();
    child.waitForFinished();
  }
  outcome.output = child.readAll();
  if (ended && child.exitStatus() == QProcess::NormalExit) outcome.code = child.exitCode();
  return outcome;
}

}  // namespace

SmallDisk::Run SmallDisk::run(std::size_t bytes) {
  if (qEnvironmentVariableIsSet(kFolderVariable)) {
    return Run::here;
  }
  QTemporaryDir mountPoint;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString filter =
      QStringLiteral("--gtest_filter=%1.%2")
          .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
  const Outcome outcome = runUnshared(
      {QStringLiteral("mount -t tmpfs -o size=$1 tmpfs \"$2\" || exit %1; exec \"$0\" \"$3\"").arg(kNoMount),
       QCoreApplication::applicationFilePath(), QString::number(bytes), mountPoint.path(), filter},
      mountPoint.path());
  // unshare says so itself when the system refuses it the namespace.
  if (!outcome.started || outcome.code == kNoMount || outcome.output.startsWith("unshare:")) {
    return Run::unavailable;
  }
  if (outcome.code != 0) {
    std::fputs(outcome.output.constData(), stdout);
    return Run::failed;
  }
  return Run::passed;
}

QString SmallDisk::folder() { return qEnvironmentVariable(kFolderVariable); }

QString SmallDisk::fill() {
  const QString path = folder() + QStringLiteral("/filler");
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // Whole blocks first, then what is left of the last one byte by byte.
  for (const std::size_t size : {std::size_t{4096}, std::size_t{1}}) {
    const std::string block(size, 'f');
    while (fd >= 0 && ::write(fd, block.data(), size) > 0) {
    }
  }
  if (fd >= 0) ::close(fd);
  return path;
}

}  // namespace test
