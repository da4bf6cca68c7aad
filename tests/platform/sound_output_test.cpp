#include "varnel_platform/sound_output.h"
#include "event_wait.h"
#include "foundation/async/timer_source.h"
#include "run_task.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>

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

using varnel::platform::findSoundOutput;
using varnel::platform::kSoundServerAnswerLimit;
using varnel::platform::SoundOutput;
using varnel::platform::SoundOutputPlaces;

// What stands where a sound server or device would be: a server answers whatever it is sent, a silent
// one takes connections and never says a word, as a sound server that was stopped (SIGSTOP) or another
// program listening there.
enum class At { file, staleSocket, server, silentServer };

// Each connection the server takes is answered once something arrives on it.
template <typename Server, typename Socket>
void answerEachConnection(Server& server) {
  QObject::connect(&server, &Server::newConnection, &server, [&server] {
    while (Socket* socket = server.nextPendingConnection()) {
      QObject::connect(socket, &Socket::readyRead, socket, [socket] {
        socket->readAll();
        socket->write("\0", 1);
      });
    }
  });
}

// A file descriptor closed with its owner.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

QCoro::Task<> keep(QCoro::Task<SoundOutput> check, std::optional<SoundOutput>& result) {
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
      case At::server:
      case At::silentServer: {
        auto& server = localServers_.emplace_back(std::make_unique<QLocalServer>());
        if (what == At::server) answerEachConnection<QLocalServer, QLocalSocket>(*server);
        ASSERT_TRUE(server->listen(file));
        break;
      }
    }
  }

  // A port on this machine that accepts connections and answers, that refuses them, or (At::silentServer)
  // that accepts them and says nothing.
  quint16 tcpPort(bool listening, At what = At::server) {
    auto server = std::make_unique<QTcpServer>();
    if (what == At::server) answerEachConnection<QTcpServer, QTcpSocket>(*server);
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

  bool heard(const QString& pulseServer = {}) {
    return test::runTask(findSoundOutput(places(pulseServer))) == SoundOutput::present;
  }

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

TEST_F(SoundOutputTest, APlaybackDeviceOrASoundServerThatAnswersCanBeHeard) {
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
TEST_F(SoundOutputTest, ANamedSoundServerCountsOnlyWhileItAnswers) {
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

// A server that takes the connection and never answers, or one over the network whose connection neither
// gets through nor is refused: the check leaves the caller's thread free and, when the time limit passes,
// tells that the sound output did not answer.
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
  put(At::silentServer, QStringLiteral("run/pulse/native"));
  const QString full = "tcp:127.0.0.1:" + QString::number(ntohs(address.sin_port));
  const QString silent = "tcp:127.0.0.1:" + QString::number(tcpPort(true, At::silentServer));
  const QString closed = "tcp:127.0.0.1:" + QString::number(tcpPort(false));

  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  for (const QString& pulseServer : {full, silent, closed}) {
    SCOPED_TRACE(pulseServer.toStdString());
    std::optional<SoundOutput> result;
    const QCoro::Task<> check = keep(findSoundOutput(places(pulseServer)), result);
    // The named server, then the session's socket, each given the limit in turn.
    for (int server = 0; server < (pulseServer == closed ? 1 : 2); ++server) {
      EXPECT_FALSE(test::runEventsUntil([&] { return result.has_value(); },
                                        std::chrono::milliseconds(test::kQuietWaitMs)))
          << "the check waits for the server without holding the thread";
      timers.advance(kSoundServerAnswerLimit);
    }
    ASSERT_TRUE(test::runEventsUntil([&] { return result.has_value(); },
                                     std::chrono::milliseconds(test::kEventWaitMs)));
    EXPECT_EQ(*result, SoundOutput::unanswered);
  }
}

}  // namespace
