#include "varnel_platform/sound_output.h"

#include <QDir>
#include <QFileInfo>

namespace varnel::platform {

SoundOutputPlaces SoundOutputPlaces::ofThisSystem() {
  SoundOutputPlaces places;
  places.pulseServer = qEnvironmentVariable("PULSE_SERVER");
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) places.serverSockets.append(runtime + QStringLiteral("/pulse/native"));
  places.serverSockets.append(QStringLiteral("/run/pulse/native"));
  places.deviceFolder = QStringLiteral("/dev/snd");
  return places;
}

bool hasSoundOutput(const SoundOutputPlaces& places) {
  if (!places.pulseServer.trimmed().isEmpty()) return true;
  for (const QString& socket : places.serverSockets) {
    if (QFileInfo::exists(socket)) return true;
  }
  // Playback devices are named pcmC<card>D<device>p; the ones ending in "c" only record.
  return !QDir(places.deviceFolder)
              .entryList({QStringLiteral("pcmC*D*p")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot)
              .isEmpty();
}

}  // namespace varnel::platform
