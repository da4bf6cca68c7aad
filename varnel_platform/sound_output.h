#pragma once

#include <QString>
#include <QStringList>

namespace varnel::platform {

// Where this system would play the device voice: Speech Dispatcher plays through a PulseAudio sound
// server (PipeWire answers as one) or straight to an ALSA device.
struct SoundOutputPlaces {
  // $PULSE_SERVER: a sound server named by the user, perhaps on another machine.
  QString pulseServer;
  // The sound server's sockets: the session's one and the system-wide one.
  QStringList serverSockets;
  // The folder of the ALSA devices.
  QString deviceFolder;

  static SoundOutputPlaces ofThisSystem();
};

// Whether anything could be heard: a sound server to talk to, or a device to play on. Without either a
// synthesiser still starts an utterance and never ends it, so the user would wait for nothing.
bool hasSoundOutput(const SoundOutputPlaces& places);

}  // namespace varnel::platform
