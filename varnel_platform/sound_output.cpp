#include "varnel_platform/sound_output.h"

#include "foundation/async/completion.h"
#include "foundation/async/timer_source.h"

#include <QDir>
#include <QLocalSocket>
#include <QNetworkProxy>
#include <QSysInfo>
#include <QTcpSocket>

#include <memory>
#include <optional>
#include <type_traits>

namespace varnel::platform {

namespace {

constexpr quint16 kDefaultPort = 4713;

// A sound server's address: a socket path, or a host and port.
struct SoundServer {
  QString socketPath;
  QString host;
  quint16 port = kDefaultPort;
};

// "host", "host:port", "[IPv6]" or "[IPv6]:port"; an IPv6 address without brackets has no port.
std::optional<SoundServer> hostAndPort(QStringView text) {
  QStringView host = text;
  std::optional<QStringView> port;
  if (text.startsWith(u'[')) {
    const qsizetype close = text.indexOf(u']');
    if (close < 0) return std::nullopt;
    host = text.mid(1, close - 1);
    const QStringView rest = text.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(u':')) return std::nullopt;
      port = rest.mid(1);
    }
  } else if (text.count(u':') == 1) {
    const qsizetype colon = text.indexOf(u':');
    host = text.left(colon);
    port = text.mid(colon + 1);
  }
  if (host.isEmpty()) return std::nullopt;
  SoundServer server{{}, host.toString(), kDefaultPort};
  if (port) {
    bool valid = false;
    server.port = port->toUShort(&valid);
    if (!valid || server.port == 0) return std::nullopt;
  }
  return server;
}

// One address of a server string: after an optional "{name}", which keeps it for the machine of that
// host name or machine id only, a socket path ("/..." or "unix:..."), or a host after "tcp:", "tcp4:",
// "tcp6:" or nothing.
std::optional<SoundServer> parseServer(QStringView address) {
  if (address.startsWith(u'{')) {
    const qsizetype close = address.indexOf(u'}');
    if (close < 0) return std::nullopt;
    const QStringView machine = address.mid(1, close - 1);
    if (machine != QSysInfo::machineHostName() && machine != QString::fromLatin1(QSysInfo::machineUniqueId()))
      return std::nullopt;
    address = address.mid(close + 1);
  }
  if (address.startsWith(u'/')) return SoundServer{address.toString(), {}, kDefaultPort};
  if (address.startsWith(u"unix:")) return SoundServer{address.mid(5).toString(), {}, kDefaultPort};
  for (const QStringView scheme : {QStringView(u"tcp:"), QStringView(u"tcp4:"), QStringView(u"tcp6:")}) {
    if (address.startsWith(scheme)) return hostAndPort(address.mid(scheme.size()));
  }
  return hostAndPort(address);
}

// The servers to try: those the user named, then the usual sockets.
QList<SoundServer> serversOf(const SoundOutputPlaces& places) {
  QList<SoundServer> servers;
  const QString addresses = places.pulseServer.simplified();
  for (const QStringView address : QStringView(addresses).split(u' ', Qt::SkipEmptyParts)) {
    if (const std::optional<SoundServer> server = parseServer(address)) servers.append(*server);
  }
  for (const QString& socket : places.serverSockets) servers.append(SoundServer{socket, {}, kDefaultPort});
  return servers;
}

// Playback devices are named pcmC<card>D<device>p; the ones ending in "c" only record.
bool hasPlaybackDevice(const QString& folder) {
  return !QDir(folder)
              .entryList({QStringLiteral("pcmC*D*p")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot)
              .isEmpty();
}

// A socket is deleted on the next turn of the event loop: the check may end inside one of its signals.
struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

// Whether `server` accepts a connection over a `Socket` within the time limit. A socket with nothing
// behind it refuses at once.
template <typename Socket>
QCoro::Task<bool> connects(SoundServer server) {
  const std::unique_ptr<Socket, DeleteLater> socket(new Socket);
  const foundation::async::Completion<bool> through;
  QObject::connect(socket.get(), &Socket::connected, socket.get(), [through] { through.complete(true); });
  QObject::connect(socket.get(), &Socket::errorOccurred, socket.get(),
                   [through] { through.complete(false); });
  const std::unique_ptr<foundation::async::TimerHandle> timer =
      foundation::async::currentTimerSource().schedule(kSoundServerAnswerLimit,
                                                       [through] { through.complete(false); });
  if constexpr (std::is_same_v<Socket, QLocalSocket>) {
    socket->connectToServer(server.socketPath);
  } else {
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->connectToHost(server.host, server.port);
  }
  if (socket->state() == Socket::ConnectedState) through.complete(true);
  const bool connected = co_await through.wait();
  socket->abort();
  co_return connected;
}

QCoro::Task<bool> answers(const SoundServer& server) {
  return server.socketPath.isEmpty() ? connects<QTcpSocket>(server) : connects<QLocalSocket>(server);
}

}  // namespace

SoundOutputPlaces SoundOutputPlaces::ofThisSystem() {
  SoundOutputPlaces places;
  places.pulseServer = qEnvironmentVariable("PULSE_SERVER");
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) places.serverSockets.append(runtime + QStringLiteral("/pulse/native"));
  places.serverSockets.append(QStringLiteral("/run/pulse/native"));
  places.deviceFolder = QStringLiteral("/dev/snd");
  return places;
}

QCoro::Task<bool> hasSoundOutput(SoundOutputPlaces places) {
  if (hasPlaybackDevice(places.deviceFolder)) co_return true;
  for (const SoundServer& server : serversOf(places)) {
    if (co_await answers(server)) co_return true;
  }
  co_return false;
}

}  // namespace varnel::platform
