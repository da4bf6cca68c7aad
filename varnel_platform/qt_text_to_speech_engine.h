#pragma once

#include "varnel_platform/text_to_speech_engine.h"

#include <map>
#include <memory>

class QTextToSpeech;

namespace varnel::platform {

// Speech Dispatcher through Qt TextToSpeech. The synthesiser is created on first use, so a browser
// that never reads aloud never starts the speech daemon.
class QtTextToSpeechEngine final : public TextToSpeechEngine {
 public:
  QtTextToSpeechEngine();
  ~QtTextToSpeechEngine() override;

  bool available() const override;
  void setLanguage(const QString& tag) override;
  void say(const QString& text) override;
  void stop() override;
  TextToSpeechState state() const override;
  foundation::Subscription onStateChanged(std::function<void(TextToSpeechState)> listener) override;

 private:
  QTextToSpeech* speech() const;
  void notify(TextToSpeechState state) const;

  mutable std::unique_ptr<QTextToSpeech> speech_;
  std::shared_ptr<std::map<quint64, std::function<void(TextToSpeechState)>>> listeners_;
  quint64 nextListener_ = 0;
};

}  // namespace varnel::platform
