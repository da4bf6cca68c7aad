#include "event_wait.h"
#include "fake_http_server.h"
#include "host/host_names.h"
#include "process_end.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include <csignal>

namespace {

// A program folder of its own (the program with data/app.so beside it) and private XDG folders, so
// that the instance lock and the hand-off socket belong to this test alone.
class SecondStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    install(QStringLiteral(HOST_TEST_APP));
  }

  void TearDown() override {
    for (const std::unique_ptr<QProcess>& process : running_) {
      process->kill();
      process->waitForFinished(5000);
    }
    // Asked to end, the screen takes its lock file and sockets with it; killed, it would leave them for the
    // next test's screen to trip over.
    if (screen_) {
      screen_->terminate();
      if (!test::waitForEnd(*screen_)) {
        screen_->kill();
        test::waitForEnd(*screen_);
      }
    }
  }

  // A screen of the test's own, so that the windows on it are this test's alone; later starts use it. It
  // does not reset when its last client leaves, so the test's own look at it never turns away a window
  // that connects at that moment; the start comes once it takes clients.
  void startOwnScreen() {
    screen_ = std::make_unique<QProcess>();
    screen_->setStandardErrorFile(QProcess::nullDevice());
    screen_->start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x860x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")});
    ASSERT_TRUE(screen_->waitForStarted(test::kEventWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([this] { return screen_->canReadLine(); }, test::kEventWaitMs));
    display_ = QStringLiteral(":") + QString::fromUtf8(screen_->readLine().trimmed());
    ASSERT_TRUE(QTest::qWaitFor([this] { return onOwnScreen({QStringLiteral("getdisplaygeometry")}).ok; },
                                test::kEventWaitMs))
        << "the screen " << display_.toStdString() << " takes no clients";
  }

  struct ScreenAnswer {
    bool ok = false;
    QString output;
  };

  // xdotool run on the test's own screen. A run that does not end soon is given up, so that one stuck
  // look does not take the whole of a wait.
  ScreenAnswer onOwnScreen(const QStringList& arguments) const {
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!test::waitForEnd(xdotool, 5000)) {
      xdotool.kill();
      test::waitForEnd(xdotool, 1000);
      return {};
    }
    return {xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0,
            QString::fromUtf8(xdotool.readAllStandardOutput())};
  }

  // The visible windows titled "Varnel" on the test's own screen.
  QStringList windowsOnOwnScreen() const {
    return onOwnScreen({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("^Varnel$")})
        .output.split(u'\n', Qt::SkipEmptyParts);
  }

  void install(const QString& appLibrary) {
    QDir(dir_.path()).mkpath(QStringLiteral("bin/data"));
    QFile::remove(dir_.filePath(QStringLiteral("bin/varnel")));
    QFile::remove(dir_.filePath(QStringLiteral("bin/data/app.so")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNEL_PROGRAM), dir_.filePath(QStringLiteral("bin/varnel"))));
    ASSERT_TRUE(QFile::copy(appLibrary, dir_.filePath(QStringLiteral("bin/data/app.so"))));
    QFile(dir_.filePath(QStringLiteral("bin/varnel")))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

#ifdef VARNEL_APP_LIBRARY
  // The real app, with a profile that is past onboarding.
  void installRealAppPastOnboarding() {
    install(QStringLiteral(VARNEL_APP_LIBRARY));
    QDir(dir_.path()).mkpath(QStringLiteral("config/varnel"));
    QFile preferences(dir_.filePath(QStringLiteral("config/varnel/preferences.json")));
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write(R"({"varnel_onboarding_version": 1})");
  }
#endif

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (runtimeFolder_.isEmpty()) {
      env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else {
      env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(runtimeFolder_));
    }
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(configFolder_));
    env.insert(QStringLiteral("VARNEL_TEST_RECORD"), recordPath());
    env.insert(QStringLiteral("VARNEL_STARTUP_TIMELINE"), dir_.filePath(QStringLiteral("timeline.txt")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (withoutBus_) env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (!display_.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display_);
    if (busyAtStartMs_ > 0) {
      env.insert(QStringLiteral("VARNEL_TEST_BUSY_AT_START"), QString::number(busyAtStartMs_));
    }
    return env;
  }

  // A start and the address it hands over (empty: none).
  struct LaterStart {
    QProcess* process;
    QString url;
  };

  // Every start but the one that runs as the instance ends, within a generous limit.
  static bool waitForAllButTheInstance(const std::vector<LaterStart>& starts) {
    return QTest::qWaitFor(
        [&] {
          return std::count_if(starts.begin(), starts.end(), [](const LaterStart& later) {
                   return later.process->state() == QProcess::NotRunning;
                 }) == static_cast<std::ptrdiff_t>(starts.size()) - 1;
        },
        test::kEventWaitMs);
  }

  // An ended start handed its address over (code 0, and the instance opens it) or said why not on standard
  // error (code 1). The instance itself is still running and is left out.
  void expectHandedOverOrEndedWithReason(const LaterStart& later) const {
    if (later.process->state() != QProcess::NotRunning) return;
    const std::string name = later.url.toStdString();
    const QByteArray errors = later.process->readAllStandardError();
    ASSERT_EQ(later.process->exitStatus(), QProcess::NormalExit) << name;
    if (later.process->exitCode() == 0) {
      EXPECT_TRUE(later.url.isEmpty() || waitForRecord(QStringLiteral("open ") + later.url)) << name;
    } else {
      EXPECT_EQ(later.process->exitCode(), 1) << name;
      EXPECT_TRUE(errors.contains(host::kAlreadyOpenText)) << name << errors.toStdString();
    }
  }

  QString recordPath() const { return dir_.filePath(QStringLiteral("record.txt")); }

  QStringList recorded() const {
    QFile file(recordPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
      return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  qsizetype tellsRecorded() const {
    const QStringList lines = recorded();
    return std::count_if(lines.begin(), lines.end(),
                         [](const QString& line) { return line.startsWith(QLatin1String("tell ")); });
  }

  bool waitForRecord(const QString& line, int timeoutMs = 60000) const {
    return QTest::qWaitFor([&] { return recorded().contains(line); }, timeoutMs);
  }

  // The window answers a hand-off on its UI thread, which the web engine's start keeps busy for a while
  // once the window is shown; a later start comes after that, so it tries the hand-off itself rather than
  // how long a start may keep the answer waiting.
  bool waitForWarmEngine(const QByteArray& alsoPhase = {}) const {
    return QTest::qWaitFor(
        [&] {
          QFile timeline(dir_.filePath(QStringLiteral("timeline.txt")));
          if (!timeline.open(QIODevice::ReadOnly)) {
            return false;
          }
          const QByteArray phases = timeline.readAll();
          return phases.contains("web-engine-warm") && (alsoPhase.isEmpty() || phases.contains(alsoPhase));
        },
        120000);
  }

  // keepErrors: what the program writes to standard error is kept for the test instead of passed on.
  QProcess* start(const QStringList& arguments, bool keepErrors = false) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setProcessChannelMode(keepErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process->start(dir_.filePath(QStringLiteral("bin/varnel")), arguments);
    EXPECT_TRUE(process->waitForStarted(30000));
    running_.push_back(std::move(process));
    return running_.back().get();
  }

  // Runs a later start to its end; the exit code, or -1 when it did not end within a generous limit (how
  // quickly it ends is the start-up benchmark's to measure).
  int runLaterStart(const QStringList& arguments) {
    QProcess* process = start(arguments);
    const bool finished = test::waitForEnd(*process);
    return finished && process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
  }

  QTemporaryDir dir_;
  // Empty: none set.
  QString runtimeFolder_ = QStringLiteral("runtime");
  QString configFolder_ = QStringLiteral("config");
  bool withoutBus_ = false;
  // Empty: the display the tests run on.
  QString display_;
  std::unique_ptr<QProcess> screen_;
  // Whichever start runs as the instance holds its UI thread this long at start (0: not at all).
  int busyAtStartMs_ = 0;
  std::vector<std::unique_ptr<QProcess>> running_;
};

TEST_F(SecondStartTest, ASecondStartHandsItsUrlOverAndEnds) {
  start({});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  ASSERT_TRUE(waitForWarmEngine());
  EXPECT_TRUE(recorded().contains(QStringLiteral("frame on")));

  EXPECT_EQ(runLaterStart({QStringLiteral("https://example.com/handed?over=1")}), 0);
  EXPECT_TRUE(waitForRecord(QStringLiteral("open https://example.com/handed?over=1")));
}

// A later start reads its address as the URL Standard does, as the address field does: a backslash is a
// slash, "http:" may come without slashes, controls after the host are escaped and those around the text go.
TEST_F(SecondStartTest, ASecondStartReadsAnAddressAsTheUrlStandardDoes) {
  start({});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  ASSERT_TRUE(waitForWarmEngine());
  const struct {
    QString given;
    QString opened;
  } rows[] = {
      {QStringLiteral("http:127.0.0.1:8885/nos"), QStringLiteral("http://127.0.0.1:8885/nos")},
      {QStringLiteral("http:\\\\127.0.0.1:8885\\bs1"), QStringLiteral("http://127.0.0.1:8885/bs1")},
      {QStringLiteral("http://127.0.0.1:8885\\bs3"), QStringLiteral("http://127.0.0.1:8885/bs3")},
      {QStringLiteral("http://127.0.0.1:8885/c0\x01x\x7Fy"),
       QStringLiteral("http://127.0.0.1:8885/c0%01x%7Fy")},
      {QStringLiteral("\x01http://127.0.0.1:8885/lead"), QStringLiteral("http://127.0.0.1:8885/lead")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.opened.toStdString());
    EXPECT_EQ(runLaterStart({row.given}), 0);
    EXPECT_TRUE(waitForRecord(QStringLiteral("open ") + row.opened));
  }
}

// One profile has one owner, whatever runtime folder each start is given (another session, or none).
TEST_F(SecondStartTest, ASecondStartWithTheSameProfileButAnotherRuntimeFolderHandsOver) {
  start({});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  ASSERT_TRUE(waitForWarmEngine());
  runtimeFolder_ = QStringLiteral("other-runtime");
  EXPECT_EQ(runLaterStart({QStringLiteral("https://example.com/elsewhere")}), 0);
  EXPECT_TRUE(waitForRecord(QStringLiteral("open https://example.com/elsewhere")));
}

// A shell that outlived its session has no message bus, and the session's runtime folder named in its
// environment is gone and cannot be made again (here a file stands where it would be). Starts from it
// hand over to the running instance, or run as the instance when there is none.
TEST_F(SecondStartTest, StartsFromAShellWhoseSessionEndedHandOverOrRunAsTheInstance) {
  QProcess* first = start({});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  ASSERT_TRUE(waitForWarmEngine());
  QFile ended(dir_.filePath(QStringLiteral("ended")));
  ASSERT_TRUE(ended.open(QIODevice::WriteOnly));
  ended.close();
  runtimeFolder_ = QStringLiteral("ended/runtime");
  withoutBus_ = true;
  EXPECT_EQ(runLaterStart({QStringLiteral("https://example.com/no-bus")}), 0);
  EXPECT_TRUE(waitForRecord(QStringLiteral("open https://example.com/no-bus")));

  first->kill();
  ASSERT_TRUE(test::waitForEnd(*first));
  QFile::remove(recordPath());
  QFile::remove(dir_.filePath(QStringLiteral("timeline.txt")));
  start({});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  ASSERT_TRUE(waitForWarmEngine());
  EXPECT_EQ(runLaterStart({QStringLiteral("https://example.com/again")}), 0);
  EXPECT_TRUE(waitForRecord(QStringLiteral("open https://example.com/again")));
}

// The session that started the browser ended and took its runtime folder along, socket and all, while the
// browser runs on: later starts, with that runtime folder or none, still hand their address over.
TEST_F(SecondStartTest, LaterStartsHandOverAfterTheRunningInstancesRuntimeFolderWent) {
  start({});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  ASSERT_TRUE(waitForWarmEngine());
  ASSERT_TRUE(QDir(dir_.filePath(runtimeFolder_)).removeRecursively());
  for (const QString& runtime : {QStringLiteral("runtime"), QString()}) {
    runtimeFolder_ = runtime;
    const QString url = QStringLiteral("https://example.com/after?runtime=") + runtime;
    EXPECT_EQ(runLaterStart({url}), 0) << runtime.toStdString();
    EXPECT_TRUE(waitForRecord(QStringLiteral("open ") + url)) << runtime.toStdString();
  }
}

// A profile folder whose path is too long for a socket address beside it.
TEST_F(SecondStartTest, ALaterStartHandsOverAfterTheRuntimeFolderWentWhateverTheProfileFoldersLength) {
  configFolder_ = QStringLiteral("cfg-") + QString(61, u'a');
  ASSERT_GT(QFile::encodeName(dir_.filePath(configFolder_ + "/varnel/OLVEK_VARNEL_MAIN_WINDOW.sock")).size(),
            107);
  start({});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  ASSERT_TRUE(waitForWarmEngine());
  ASSERT_TRUE(QDir(dir_.filePath(runtimeFolder_)).removeRecursively());
  EXPECT_EQ(runLaterStart({QStringLiteral("https://example.com/long")}), 0);
  EXPECT_TRUE(waitForRecord(QStringLiteral("open https://example.com/long")));
}

// Starts at the moment the first is starting, and in quick succession while its start-up keeps its UI
// thread busy past the hand-off's send limit: one of them runs as the instance, and every other one hands
// its address over or ends with its reason on standard error, never with a message that waits for
// someone to close it. Once the instance runs, starts in quick succession all hand over.
TEST_F(SecondStartTest, StartsInQuickSuccessionHandOverOrEndWithTheirReason) {
  busyAtStartMs_ = 5000;
  std::vector<LaterStart> starts{{start({}, true), QString()}};
  const auto startWithUrl = [&](const QString& name) {
    const QString url = QStringLiteral("https://example.com/") + name;
    starts.push_back({start({url}, true), url});
  };
  startWithUrl(QStringLiteral("together-1"));
  startWithUrl(QStringLiteral("together-2"));
  ASSERT_TRUE(waitForRecord(QStringLiteral("busy")));
  for (const QString& name : {QStringLiteral("busy-1"), QStringLiteral("busy-2"), QStringLiteral("busy-3")}) {
    startWithUrl(name);
  }
  ASSERT_TRUE(waitForAllButTheInstance(starts));
  for (const LaterStart& later : starts) {
    expectHandedOverOrEndedWithReason(later);
  }

  ASSERT_TRUE(waitForWarmEngine());
  std::vector<LaterStart> afterwards;
  for (int i = 1; i <= 4; ++i) {
    const QString url = QStringLiteral("https://example.com/after-") + QString::number(i);
    afterwards.push_back({start({url}, true), url});
  }
  for (const LaterStart& later : afterwards) {
    ASSERT_TRUE(test::waitForEnd(*later.process)) << later.url.toStdString();
    EXPECT_EQ(later.process->exitCode(), 0)
        << later.url.toStdString() << later.process->readAllStandardError().toStdString();
    EXPECT_TRUE(waitForRecord(QStringLiteral("open ") + later.url)) << later.url.toStdString();
  }
}

// The running browser is stopped (SIGSTOP) while a later start waits for it: the start ends with its
// reason, and once the browser goes on, the address it was told was not taken stays unopened; a retry
// opens it once.
TEST_F(SecondStartTest, AnAddressWhoseStartGaveUpIsNotOpenedWhenTheInstanceGoesOn) {
  QProcess* first = start({});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  ASSERT_TRUE(waitForWarmEngine());
  const auto instance = static_cast<pid_t>(first->processId());
  const QString url = QStringLiteral("https://example.com/while-stopped");
  ASSERT_EQ(::kill(instance, SIGSTOP), 0);
  QProcess* later = start({url}, true);
  const bool ended = test::waitForEnd(*later);
  ASSERT_EQ(::kill(instance, SIGCONT), 0);
  ASSERT_TRUE(ended);
  EXPECT_EQ(later->exitCode(), 1);
  EXPECT_TRUE(later->readAllStandardError().contains(host::kAlreadyOpenText));

  EXPECT_EQ(runLaterStart({url}), 0);
  ASSERT_TRUE(waitForRecord(QStringLiteral("open ") + url));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(recorded().count(QStringLiteral("open ") + url), 1);
}

TEST_F(SecondStartTest, ASecondStartWithoutAUrlOnlyRaisesTheWindow) {
  start({});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  ASSERT_TRUE(waitForWarmEngine());
  EXPECT_EQ(runLaterStart({}), 0);
  EXPECT_EQ(runLaterStart({QString()}), 0);
  QTest::qWait(300);
  for (const QString& line : recorded()) {
    EXPECT_FALSE(line.startsWith(QLatin1String("open ")) || line.startsWith(QLatin1String("tell ")))
        << line.toStdString();
  }
}

// Qt's own options work as before (here the layout from the right): a start with one and an address
// opens the address, first or later, and the app is handed the address alone.
TEST_F(SecondStartTest, QtsOwnOptionsBesideAnAddressOpenIt) {
  const QString first = QStringLiteral("https://first.test/");
  start({QStringLiteral("-reverse"), first});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  EXPECT_TRUE(waitForRecord(QStringLiteral("args ") + first));
  ASSERT_TRUE(waitForWarmEngine());
  const QString later = QStringLiteral("https://later.test/");
  EXPECT_EQ(
      runLaterStart({QStringLiteral("-reverse"), QStringLiteral("-platform"), QStringLiteral("xcb"), later}),
      0);
  EXPECT_TRUE(waitForRecord(QStringLiteral("open ") + later));
}

// Arguments the browser opens nothing for are never dropped in silence, whether the start runs as the
// browser or hands over to it: the sentence that says why comes first on standard error, the window is
// handed it to show, and a later start ends with code 1.
TEST_F(SecondStartTest, ArgumentsTheBrowserOpensNothingForAreToldAtEveryStart) {
  const QString oneAtATime =
      QStringLiteral("Varnel opens one web address at a time and takes no other arguments.");
  const QString tooLong =
      QStringLiteral("This address is too long: Varnel opens addresses of up to 16,384 characters.");
  const QString notText = QStringLiteral("This address is not valid UTF-8 text, so Varnel cannot open it.");
  const struct {
    const char* name;
    QList<QByteArray> arguments;
    QString told;
  } rows[] = {
      {"two addresses", {"https://a.test/", "https://b.test/"}, oneAtATime},
      {"an address and a file", {"https://a.test/", "file:///tmp/x.html"}, oneAtATime},
      {"another browser's option", {"--new-window", "https://a.test/"}, oneAtATime},
      {"too long", {"https://a.test/" + QByteArray(16384, 'a')}, tooLong},
      {"no UTF-8", {"https://a.test/caf\xE9"}, notText},
  };
  // Through the shell, which passes bytes that are no UTF-8 as they are.
  const auto startWith = [this](const QList<QByteArray>& arguments) {
    QString script = QStringLiteral("exec \"$0\"");
    for (qsizetype index = 0; index < arguments.size(); ++index) {
      QFile argument(dir_.filePath(QStringLiteral("argument-%1").arg(index)));
      EXPECT_TRUE(argument.open(QIODevice::WriteOnly));
      argument.write(arguments[index]);
      argument.close();
      script += QStringLiteral(" \"$(cat '%1')\"").arg(argument.fileName());
    }
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->start(QStringLiteral("sh"),
                   {QStringLiteral("-c"), script, dir_.filePath(QStringLiteral("bin/varnel"))});
    EXPECT_TRUE(process->waitForStarted(30000));
    running_.push_back(std::move(process));
    return running_.back().get();
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QFile::remove(recordPath());
    QProcess* first = startWith(row.arguments);
    ASSERT_TRUE(waitForRecord(QStringLiteral("tell ") + row.told));
    QByteArray errors;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          errors += first->readAllStandardError();
          return errors.contains('\n');
        },
        test::kEventWaitMs));
    EXPECT_EQ(QString::fromUtf8(errors.left(errors.indexOf('\n'))), row.told) << "said first";
    ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGTERM), 0);
    ASSERT_TRUE(test::waitForEnd(*first));
    EXPECT_EQ(first->exitCode(), 1);
  }

  QFile::remove(recordPath());
  QFile::remove(dir_.filePath(QStringLiteral("timeline.txt")));
  start({});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  ASSERT_TRUE(waitForWarmEngine());
  qsizetype toldSoFar = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QProcess* later = startWith(row.arguments);
    ASSERT_TRUE(test::waitForEnd(*later));
    EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later->exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(later->readAllStandardError()).trimmed(), row.told);
    ++toldSoFar;
    ASSERT_TRUE(QTest::qWaitFor([&] { return tellsRecorded() == toldSoFar; }, test::kEventWaitMs));
    EXPECT_EQ(recorded().filter(QRegularExpression(QStringLiteral("^tell "))).last(),
              QStringLiteral("tell ") + row.told);
  }
  for (const QString& line : recorded()) {
    EXPECT_FALSE(line.startsWith(QLatin1String("open "))) << line.toStdString();
  }
}

TEST_F(SecondStartTest, ALinkHandedOverBeforeTheAppIsReadyWaitsForIt) {
  const QString readyGate = dir_.filePath(QStringLiteral("app-may-be-ready"));
  start({QStringLiteral("--ready-when=") + readyGate});
  ASSERT_TRUE(waitForRecord(QStringLiteral("frame on")));
  ASSERT_TRUE(waitForWarmEngine());
  EXPECT_EQ(runLaterStart({QStringLiteral("https://early.test/")}), 0);
  QTest::qWait(200);
  EXPECT_FALSE(recorded().contains(QStringLiteral("open https://early.test/")))
      << "not before the app is ready";

  QFile gate(readyGate);
  ASSERT_TRUE(gate.open(QIODevice::WriteOnly));
  gate.close();
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  EXPECT_TRUE(waitForRecord(QStringLiteral("open https://early.test/")));
}

TEST_F(SecondStartTest, TheFirstStartsUrlIsOnlyAnEntryArgument) {
  start({QStringLiteral("https://first.test/")});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  EXPECT_TRUE(waitForRecord(QStringLiteral("args https://first.test/")));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_FALSE(recorded().contains(QStringLiteral("open https://first.test/")));
}

TEST_F(SecondStartTest, AnInstanceThatDiedLeavesNoLockBehind) {
  QProcess* first = start({});
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  first->kill();
  ASSERT_TRUE(test::waitForEnd(*first));
  QFile::remove(recordPath());

  start({});
  EXPECT_TRUE(waitForRecord(QStringLiteral("ready"))) << "the next start runs as the instance";
}

// Asked to go by a signal (the session logging out, its terminal closing, Ctrl+C), the program closes its
// window and ends as a closed window does, instead of dying where it stood.
TEST_F(SecondStartTest, ASignalToEndClosesTheProgramNormally) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    QFile::remove(recordPath());
    QProcess* process = start({});
    ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
    ASSERT_EQ(::kill(static_cast<pid_t>(process->processId()), signal), 0);
    ASSERT_TRUE(test::waitForEnd(*process));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
  }
}

// Started from a desktop menu, nobody reads standard error: the reason is also on the screen, in a message
// that goes by itself, and the start has ended long before.
TEST_F(SecondStartTest, AStartThatCannotTakeTheLockSaysWhyOnScreenAndEndsWithoutAClick) {
  ASSERT_NO_FATAL_FAILURE(startOwnScreen());
  QDir(dir_.path()).mkpath(configFolder_);
  QFile inTheWay(dir_.filePath(configFolder_ + QStringLiteral("/varnel")));
  ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
  inTheWay.close();

  QProcess* process = start({QStringLiteral("https://example.com/")}, true);
  ASSERT_TRUE(test::waitForEnd(*process));
  EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process->exitCode(), 1);
  const QString sentence = QStringLiteral("Varnel could not safely open its profile. ") +
                           inTheWay.fileName() +
                           QStringLiteral(
                               " is not a folder of its own (it is a link or a file). Put a folder in "
                               "its place, then start Varnel again.");
  EXPECT_EQ(QString::fromUtf8(process->readAllStandardError()).trimmed(), sentence);
  EXPECT_TRUE(QTest::qWaitFor([this] { return windowsOnOwnScreen().size() == 1; }, test::kEventWaitMs))
      << "no message on the screen" << (screen_->state() == QProcess::Running ? "" : " (the screen ended)");
  EXPECT_TRUE(QTest::qWaitFor([this] { return windowsOnOwnScreen().isEmpty(); }, 120000))
      << "the message waits for a click";
}

TEST_F(SecondStartTest, AMissingAppEndsTheProgramWithCodeOne) {
  QFile::remove(dir_.filePath(QStringLiteral("bin/data/app.so")));
  EXPECT_EQ(runLaterStart({}), 1);
}

TEST_F(SecondStartTest, TheRealAppTakesAHandedOverLink) {
#ifdef VARNEL_APP_LIBRARY
  if (!QFile::exists(QStringLiteral(VARNEL_APP_LIBRARY))) {
    GTEST_SKIP() << "the app library is not built";
  }
  // Past onboarding, so the browser itself is what takes the link.
  installRealAppPastOnboarding();
  start({});
  // The real app writes no record: the later start comes once the browser has restored its session.
  ASSERT_TRUE(waitForWarmEngine("session-restored"));
  ASSERT_FALSE(QDir(dir_.filePath(QStringLiteral("runtime/varnel")))
                   .entryList({QStringLiteral("OLVEK_VARNEL_MAIN_WINDOW-*.sock")}, QDir::System)
                   .isEmpty());
  EXPECT_EQ(runLaterStart({QStringLiteral("https://example.com/")}), 0);
  EXPECT_EQ(runLaterStart({}), 0);
#else
  GTEST_SKIP() << "no app library target in this build";
#endif
}

// The real browser, engine and all, goes the same way: through the window's close, where it stores what it
// keeps as it ends.
TEST_F(SecondStartTest, TheRealAppEndsNormallyWhenASignalEndsIt) {
#ifdef VARNEL_APP_LIBRARY
  if (!QFile::exists(QStringLiteral(VARNEL_APP_LIBRARY))) {
    GTEST_SKIP() << "the app library is not built";
  }
  installRealAppPastOnboarding();
  QProcess* process = start({});
  ASSERT_TRUE(waitForWarmEngine("session-restored"));
  ASSERT_EQ(::kill(static_cast<pid_t>(process->processId()), SIGTERM), 0);
  ASSERT_TRUE(test::waitForEnd(*process));
  EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process->exitCode(), 0);
#else
  GTEST_SKIP() << "no app library target in this build";
#endif
}

// An address with a space reaches the browser as the address field reads it, from the first start's
// command line and from a later start's hand-off alike: the web server gets the space encoded, and
// neither start says anything or fails.
TEST_F(SecondStartTest, TheRealAppOpensAnAddressWithASpaceFromAStartAndFromALaterStart) {
#ifdef VARNEL_APP_LIBRARY
  if (!QFile::exists(QStringLiteral(VARNEL_APP_LIBRARY))) {
    GTEST_SKIP() << "the app library is not built";
  }
  installRealAppPastOnboarding();
  test::FakeHttpServer server;
  const auto page = [](const QByteArray& title) {
    return test::FakeReply::text(
        "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>", 200,
        "text/html; charset=utf-8");
  };
  server.route("GET", "/My%20Doc.html", page("My Doc"));
  server.route("GET", "/Second%20Doc.html", page("Second Doc"));
  const auto received = [&server](const QByteArray& target) {
    return test::runEventsUntil(
        [&] {
          return std::any_of(server.requests().begin(), server.requests().end(),
                             [&](const test::FakeRequest& request) { return request.target == target; });
        },
        std::chrono::milliseconds(120000));
  };
  const QString port = QString::number(server.port());
  QProcess* first = start({QStringLiteral("http://127.0.0.1:%1/My Doc.html").arg(port)}, true);
  ASSERT_TRUE(received("/My%20Doc.html")) << "the first start's address";
  // The page asked for is the web engine up; no spare view is warmed once a tab has one of its own.
  ASSERT_TRUE(QTest::qWaitFor(
      [this] {
        QFile timeline(dir_.filePath(QStringLiteral("timeline.txt")));
        return timeline.open(QIODevice::ReadOnly) && timeline.readAll().contains("session-restored");
      },
      test::kEventWaitMs));

  QProcess* later = start({QStringLiteral("http:127.0.0.1:%1/Second Doc.html").arg(port)}, true);
  ASSERT_TRUE(test::waitForEnd(*later));
  EXPECT_EQ(later->exitCode(), 0);
  EXPECT_EQ(later->readAllStandardError(), QByteArray());
  EXPECT_TRUE(received("/Second%20Doc.html")) << "the later start's address";
  for (const test::FakeRequest& request : server.requests()) {
    EXPECT_FALSE(request.target.contains(' ')) << request.target.toStdString();
  }

  ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGTERM), 0);
  ASSERT_TRUE(test::waitForEnd(*first));
  EXPECT_EQ(first->exitCode(), 0);
  EXPECT_FALSE(first->readAllStandardError().contains("Varnel opens web addresses"));
#else
  GTEST_SKIP() << "no app library target in this build";
#endif
}

// A file's address, or a path, given to a start is not dropped in silence: the start says on standard
// error that the browser opens web addresses only and ends with code 1, and the window is handed that
// sentence to show. The first start runs as the browser and ends with code 1 when its window closes.
TEST_F(SecondStartTest, AFileAddressOrAPathIsToldOnStandardErrorAndInTheWindowWithCodeOne) {
  const QByteArray told = "Varnel opens web addresses (http and https) only.";
  QDir(dir_.path()).mkpath(QStringLiteral("files"));
  const QString file = QStringLiteral("file://") + dir_.filePath(QStringLiteral("files/My Doc.html"));
  QProcess* first = start({file}, true);
  ASSERT_TRUE(waitForRecord(QStringLiteral("ready")));
  EXPECT_TRUE(waitForRecord(QStringLiteral("args ") + file)) << "the app's arguments as they came";
  EXPECT_TRUE(waitForRecord(QStringLiteral("tell ") + QString::fromUtf8(told)));
  QByteArray firstErrors;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        firstErrors += first->readAllStandardError();
        return firstErrors.contains('\n');
      },
      test::kEventWaitMs));
  // Said first, before anything the window's start writes.
  EXPECT_EQ(firstErrors.left(firstErrors.indexOf('\n')), told) << firstErrors.toStdString();

  QFile path(dir_.filePath(QStringLiteral("files/Path Doc.html")));
  ASSERT_TRUE(path.open(QIODevice::WriteOnly));
  path.close();
  const QString laterFile = QStringLiteral("file://") + dir_.filePath(QStringLiteral("files/Later Doc.html"));
  qsizetype toldSoFar = 1;
  for (const QString& refused : {laterFile, path.fileName(), QStringLiteral("ftp://127.0.0.1/pub")}) {
    SCOPED_TRACE(refused.toStdString());
    QProcess* later = start({refused}, true);
    ASSERT_TRUE(test::waitForEnd(*later));
    EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later->exitCode(), 1);
    const QByteArray errors = later->readAllStandardError();
    EXPECT_EQ(errors.trimmed(), told) << errors.toStdString();
    ++toldSoFar;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return recorded().count(QStringLiteral("tell ") + QString::fromUtf8(told)) == toldSoFar; },
        test::kEventWaitMs));
  }
  for (const QString& line : recorded()) {
    EXPECT_FALSE(line.startsWith(QLatin1String("open "))) << line.toStdString();
  }

  ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGTERM), 0);
  ASSERT_TRUE(test::waitForEnd(*first));
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first->exitCode(), 1);
}

}  // namespace
