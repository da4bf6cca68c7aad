#include "varnel_platform/speak_to_end.h"

#include "foundation/async/completion.h"
#include "foundation/async/timer_source.h"
#include "foundation/errors.h"
#include "varnel_platform/sound_output.h"

#include <memory>

namespace varnel::platform {

namespace {

enum class Outcome { spoken, failed, notBegun };

// One utterance's progress, shared by the state listener, the start timer and the waiting caller.
struct Utterance {
  foundation::async::Completion<Outcome> finished;
  bool started = false;
  foundation::Subscription states;
  std::unique_ptr<foundation::async::TimerHandle> startTimer;
  std::unique_ptr<foundation::async::TimerHandle> endTimer;
  std::chrono::milliseconds endLimit{0};

  void onState(TextToSpeechState state) {
    if (state == TextToSpeechState::speaking) {
      if (!started) watchTheEnd();
      started = true;
      startTimer.reset();
    } else if (state == TextToSpeechState::error) {
      finished.complete(Outcome::failed);
    } else if (state == TextToSpeechState::ready && started) {
      finished.complete(Outcome::spoken);
    }
  }

  // A synthesiser that lost its audio output (no sound server) says it started and never that it
  // ended: past the longest the text could take, the utterance counts as failed.
  void watchTheEnd() {
    endTimer = foundation::async::currentTimerSource().schedule(
        endLimit, [done = finished] { done.complete(Outcome::failed); });
  }

  // Not a coroutine: the callbacks that capture are made outside coroutine frames.
  static std::shared_ptr<Utterance> start(TextToSpeechEngine& engine, const QString& text,
                                          std::chrono::milliseconds startLimit) {
    auto utterance = std::make_shared<Utterance>();
    utterance->endLimit = speakingLimit(text);
    const std::weak_ptr<Utterance> weak = utterance;
    utterance->states = engine.onStateChanged([weak](TextToSpeechState state) {
      if (const auto alive = weak.lock()) alive->onState(state);
    });
    utterance->startTimer = foundation::async::currentTimerSource().schedule(startLimit, [weak] {
      if (const auto alive = weak.lock(); alive && !alive->started)
        alive->finished.complete(Outcome::notBegun);
    });
    engine.say(text);
    if (engine.state() == TextToSpeechState::speaking) {
      utterance->onState(TextToSpeechState::speaking);
    }
    return utterance;
  }
};

foundation::StateError playbackFailed() {
  return foundation::StateError(QStringLiteral("Voice playback failed. Try again."));
}

}  // namespace

std::chrono::milliseconds speakingLimit(const QString& text) {
  return std::chrono::seconds(30) + text.size() * std::chrono::milliseconds(250);
}

QCoro::Task<void> speakToEnd(TextToSpeechEnginePtr engine, QString text,
                             std::chrono::milliseconds startLimit) {
  if (!engine || !engine->available() || engine->state() == TextToSpeechState::error) {
    throw playbackFailed();
  }
  const std::shared_ptr<Utterance> utterance = Utterance::start(*engine, text, startLimit);
  const Outcome outcome = co_await utterance->finished.wait();
  if (outcome == Outcome::spoken) co_return;
  // Whatever the synthesiser still holds would otherwise come out later, or never end.
  engine->stop();
  // A synthesiser waits on a sound output that took its connection and never answers.
  if (outcome == Outcome::notBegun) throw foundation::StateError(QString::fromUtf8(kSoundOutputUnanswered));
  throw playbackFailed();
}

}  // namespace varnel::platform
