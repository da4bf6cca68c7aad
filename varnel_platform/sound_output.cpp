#include "varnel_platform/sound_output.h"

#include "foundation/async/completion.h"
#include "foundation/async/timer_source.h"

#include <QDataStream>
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

// The first request of a PulseAudio client (PipeWire's server reads it too): authentication with an empty
// cookie, in one packet on the control channel. A server that is there answers it, with its protocol
// version or with a refusal.
QByteArray authenticationRequest() {
  constexpr quint32 kControlChannel = 0xFFFFFFFF;
  constexpr quint32 kAuthCommand = 8;
  constexpr quint32 kProtocolVersion = 35;
  constexpr quint32 kCookieBytes = 256;
  QByteArray payload;
  QDataStream body(&payload, QIODevice::WriteOnly);
  for (const quint32 number : {kAuthCommand, quint32{0}, kProtocolVersion}) body << quint8('L') << number;
  body << quint8('x') << kCookieBytes;
  payload.append(QByteArray(kCookieBytes, '\0'));
  QByteArray packet;
  QDataStream frame(&packet, QIODevice::WriteOnly);
  frame << quint32(payload.size()) << kControlChannel << quint32{0} << quint32{0} << quint32{0};
  return packet + payload;
}

// A socket is deleted on the next turn of the event loop: the check may end inside one of its signals.
struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

// Whether `server` answers the first request over a `Socket` within the time limit. A socket with nothing
// behind it refuses at once; a server that hangs up without a word counts as none.
template <typename Socket>
QCoro::Task<SoundOutput> reply(SoundServer server) {
  const std::unique_ptr<Socket, DeleteLater> socket(new Socket);
  const foundation::async::Completion<SoundOutput> answer;
  QObject::connect(socket.get(), &Socket::readyRead, socket.get(),
                   [answer] { answer.complete(SoundOutput::present); });
  QObject::connect(socket.get(), &Socket::errorOccurred, socket.get(),
                   [answer] { answer.complete(SoundOutput::none); });
  const std::unique_ptr<foundation::async::TimerHandle> timer =
      foundation::async::currentTimerSource().schedule(
          kSoundServerAnswerLimit, [answer] { answer.complete(SoundOutput::unanswered); });
  if constexpr (std::is_same_v<Socket, QLocalSocket>) {
    socket->connectToServer(server.socketPath);
  } else {
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->connectToHost(server.host, server.port);
  }
  // A local socket may have connected before the call returned.
  if (socket->state() == Socket::ConnectedState) {
    socket->write(authenticationRequest());
  } else {
    QObject::connect(socket.get(), &Socket::connected, socket.get(),
                     [socket = socket.get()] { socket->write(authenticationRequest()); });
  }
  const SoundOutput output = co_await answer.wait();
  socket->abort();
  co_return output;
}

QCoro::Task<SoundOutput> reply(const SoundServer& server) {
  return server.socketPath.isEmpty() ? reply<QTcpSocket>(server) : reply<QLocalSocket>(server);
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

QCoro::Task<SoundOutput> findSoundOutput(SoundOutputPlaces places) {
  if (hasPlaybackDevice(places.deviceFolder)) co_return SoundOutput::present;
  SoundOutput found = SoundOutput::none;
  for (const SoundServer& server : serversOf(places)) {
    const SoundOutput output = co_await reply(server);
    if (output == SoundOutput::present) co_return output;
    if (output == SoundOutput::unanswered) found = output;
  }
  co_return found;
}

}  // namespace varnel::platform
