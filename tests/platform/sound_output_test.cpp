#include "varnel_platform/sound_output.h"
#include "event_wait.h"
#include "foundation/async/timer_source.h"
#include "run_task.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QSysInfo>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>

namespace {

using varnel::platform::hasSoundOutput;
using varnel::platform::kSoundServerAnswerLimit;
using varnel::platform::SoundOutputPlaces;

// What stands where a sound server or device would be.
enum class At { file, staleSocket, server };

// A file descriptor closed with its owner.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

QCoro::Task<> keep(QCoro::Task<bool> check, std::optional<bool>& result) {
  result = co_await std::move(check);
}

class SoundOutputTest : public test::TempDirTest {
 protected:
  void put(At what, const QString& name) {
    const QString file = path(name);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    switch (what) {
      case At::file: {
        QFile touched(file);
        ASSERT_TRUE(touched.open(QIODevice::WriteOnly));
        break;
      }
      case At::staleSocket: {
        // Bound and closed without removing its file, as a server that was killed leaves it.
        Descriptor socket{::socket(AF_UNIX, SOCK_STREAM, 0)};
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(file);
        ASSERT_LT(bytes.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, bytes.constData(), bytes.size());
        ASSERT_EQ(::bind(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        break;
      }
      case At::server: {
        auto& server = localServers_.emplace_back(std::make_unique<QLocalServer>());
        ASSERT_TRUE(server->listen(file));
        break;
      }
    }
  }

  // A port on this machine that accepts connections, or that refuses them.
  quint16 tcpPort(bool listening) {
    auto server = std::make_unique<QTcpServer>();
    EXPECT_TRUE(server->listen(QHostAddress::LocalHost));
    const quint16 port = server->serverPort();
    if (listening) tcpServers_.push_back(std::move(server));
    return port;
  }

  SoundOutputPlaces places(const QString& pulseServer = {}) {
    return {pulseServer,
            {path(QStringLiteral("run/pulse/native")), path(QStringLiteral("system/native"))},
            path(QStringLiteral("snd"))};
  }

  bool heard(const QString& pulseServer = {}) { return test::runTask(hasSoundOutput(places(pulseServer))); }

  void reset() {
    localServers_.clear();
    tcpServers_.clear();
    QDir(path()).removeRecursively();
    QDir().mkpath(path());
  }

 private:
  std::vector<std::unique_ptr<QLocalServer>> localServers_;
  std::vector<std::unique_ptr<QTcpServer>> tcpServers_;
};

TEST_F(SoundOutputTest, APlaybackDeviceOrASoundServerThatAcceptsCanBeHeard) {
  const struct {
    const char* present;  // what the case adds, or nothing
    At what;
    bool heard;
  } rows[] = {
      {nullptr, At::file, false},
      {"snd/controlC0", At::file, false},
      {"snd/pcmC0D0c", At::file, false},  // records only
      {"snd/pcmC0D0p", At::file, true},
      {"snd/pcmC1D3p", At::file, true},
      {"run/pulse/native", At::server, true},
      {"system/native", At::server, true},
      // Left behind by a server that is gone, or never a socket: the synthesiser would wait on it.
      {"run/pulse/native", At::staleSocket, false},
      {"system/native", At::staleSocket, false},
      {"run/pulse/native", At::file, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.present ? row.present : "nothing");
    reset();
    if (row.present) put(row.what, QString::fromLatin1(row.present));
    EXPECT_EQ(heard(), row.heard);
  }
}

// Server strings as PulseAudio reads them: addresses apart by spaces, tried in turn.
TEST_F(SoundOutputTest, ANamedSoundServerCountsOnlyWhileItAcceptsAConnection) {
  put(At::server, QStringLiteral("live/native"));
  put(At::staleSocket, QStringLiteral("gone/native"));
  const QString live = path(QStringLiteral("live/native"));
  const QString gone = path(QStringLiteral("gone/native"));
  const QString open = QString::number(tcpPort(true));
  const QString closed = QString::number(tcpPort(false));
  const struct {
    QString pulseServer;
    bool heard;
  } rows[] = {
      {"tcp:127.0.0.1:" + open, true},
      {"tcp4:127.0.0.1:" + open, true},
      {"127.0.0.1:" + open, true},
      {"tcp:127.0.0.1:" + closed, false},
      {"127.0.0.1:" + closed, false},
      {"unix:" + live, true},
      {live, true},
      {"unix:" + gone, false},
      {gone, false},
      {"tcp:127.0.0.1:" + closed + "  \t unix:" + live, true},
      {"unix:" + gone + " tcp:127.0.0.1:" + open, true},
      {"{" + QSysInfo::machineHostName() + "}unix:" + live, true},
      {"{another-machine}unix:" + live, false},
      {"tcp:127.0.0.1:0", false},
      {"tcp:127.0.0.1:70000", false},
      {"tcp:", false},
      {"  ", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pulseServer.toStdString());
    EXPECT_EQ(heard(row.pulseServer), row.heard);
  }
}

// A server over the network whose connection neither gets through nor is refused: the check leaves the
// caller's thread free and gives up when the time limit passes.
TEST_F(SoundOutputTest, ASoundServerThatNeverAnswersIsGivenUpAfterTheTimeLimit) {
  // A listening socket whose queue of connections is full drops any further one unanswered.
  Descriptor listening{::socket(AF_INET, SOCK_STREAM, 0)};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listening.fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listening.fd, 0), 0);
  ASSERT_EQ(::getsockname(listening.fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  Descriptor filling{::socket(AF_INET, SOCK_STREAM, 0)};
  ASSERT_EQ(::connect(filling.fd, reinterpret_cast<sockaddr*>(&address), length), 0);

  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  std::optional<bool> result;
  const QCoro::Task<> check =
      keep(hasSoundOutput(places("tcp:127.0.0.1:" + QString::number(ntohs(address.sin_port)))), result);
  EXPECT_FALSE(
      test::runEventsUntil([&] { return result.has_value(); }, std::chrono::milliseconds(test::kQuietWaitMs)))
      << "the check waits for the server without holding the thread";
  timers.advance(kSoundServerAnswerLimit);
  ASSERT_TRUE(test::runEventsUntil([&] { return result.has_value(); },
                                   std::chrono::milliseconds(test::kEventWaitMs)));
  EXPECT_FALSE(*result);
}

}  // namespace
