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

// How long a sound server may take to accept a connection and answer a client's first request. One that
// is there answers at once; the user waits on "Stop" meanwhile.
inline constexpr std::chrono::milliseconds kSoundServerAnswerLimit{2000};

// What could play the device voice.
enum class SoundOutput {
  // No device, and no sound server that takes a connection.
  none,
  // A sound server took the connection, or was still being reached, but gave no answer within the limit:
  // one that has stopped, or something else listening at its address.
  unanswered,
  // A device to play on, or a sound server that answers.
  present,
};

// Said when the sound output did not answer: the check found no answer, or the synthesiser did not begin
// playing in time.
inline constexpr char kSoundOutputUnanswered[] =
    "The sound output did not answer. Check the computer's sound and try again.";

// Whether anything could be heard. Without a device or a sound server that answers, a synthesiser still
// starts an utterance and never ends it, so the user would wait for nothing; a server's socket left
// behind, a named server that is gone, or one that takes the connection and says nothing counts for
// nothing, as the synthesiser would only wait on it. The caller's thread is never held: each server is
// given kSoundServerAnswerLimit on the caller's timers.
QCoro::Task<SoundOutput> findSoundOutput(SoundOutputPlaces places);

}  // namespace varnel::platform
