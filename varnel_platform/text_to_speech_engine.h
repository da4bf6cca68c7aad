#pragma once

#include "foundation/subscription.h"
#include "varnel_platform/sound_output.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace varnel::platform {

enum class TextToSpeechState { ready, speaking, paused, error };

// The desktop's speech synthesiser as the app needs it: one utterance at a time in a language.
class TextToSpeechEngine {
 public:
  virtual ~TextToSpeechEngine() = default;

  // False when the system has no synthesiser the app can drive.
  virtual bool available() const = 0;
  // What would play what it says: nothing it says could be heard without a sound output that answers.
  // Asked without holding the caller's thread, as a sound server may be slow to answer or never do.
  virtual QCoro::Task<SoundOutput> soundOutput() const = 0;
  // A BCP 47 tag. The closest voice is taken: the exact locale, else the same language in any region,
  // else the synthesiser's default voice.
  virtual void setLanguage(const QString& tag) = 0;
  virtual void say(const QString& text) = 0;
  virtual void stop() = 0;
  virtual TextToSpeechState state() const = 0;
  [[nodiscard]] virtual foundation::Subscription onStateChanged(
      std::function<void(TextToSpeechState)> listener) = 0;
};

using TextToSpeechEnginePtr = std::shared_ptr<TextToSpeechEngine>;

}  // namespace varnel::platform
