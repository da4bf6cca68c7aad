#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

namespace varnel::platform {

// Where this system would play the device voice: Speech Dispatcher plays through a PulseAudio sound
// server (PipeWire answers as one) or straight to an ALSA device.
struct SoundOutputPlaces {
  // $PULSE_SERVER: the sound servers named by the user, perhaps on another machine, as a PulseAudio
  // server string (addresses apart by spaces).
  QString pulseServer;
  // The sound server's sockets: the session's one and the system-wide one.
  QStringList serverSockets;
  // The folder of the ALSA devices.
  QString deviceFolder;

  static SoundOutputPlaces ofThisSystem();
};

// How long a sound server over the network may take to accept a connection. One that is there accepts
// at once; the user waits on "Stop" meanwhile.
inline constexpr std::chrono::milliseconds kSoundServerAnswerLimit{2000};

// Whether anything could be heard: a device to play on, or a sound server that accepts a connection.
// Without either a synthesiser still starts an utterance and never ends it, so the user would wait for
// nothing; a server's socket left behind, or a named server that is gone, counts for nothing, as the
// synthesiser would only wait on it. The caller's thread is never held: a server over the network is
// given kSoundServerAnswerLimit on the caller's timers.
QCoro::Task<bool> hasSoundOutput(SoundOutputPlaces places);

}  // namespace varnel::platform
