#pragma once

#include "varnel_platform/text_to_speech_engine.h"

#include <QStringList>

#include <map>
#include <memory>

namespace varnel::platform {

// A synthesiser for tests: it starts speaking on say() and finishes only when the test says so.
class FakeTextToSpeechEngine final : public TextToSpeechEngine {
 public:
  FakeTextToSpeechEngine();

  bool available() const override { return available_; }
  QCoro::Task<SoundOutput> soundOutput() const override { co_return soundOutput_; }
  void setLanguage(const QString& tag) override { language_ = tag; }
  void say(const QString& text) override;
  void stop() override;
  TextToSpeechState state() const override { return state_; }
  foundation::Subscription onStateChanged(std::function<void(TextToSpeechState)> listener) override;

  void setAvailable(bool available) { available_ = available; }
  // As a system without a sound output, or with one that does not answer.
  void setSoundOutput(SoundOutput output) { soundOutput_ = output; }
  // say() leaves the state alone, as a synthesiser that never starts.
  void setSilent(bool silent) { silent_ = silent; }
  void finish() { moveTo(TextToSpeechState::ready); }
  void fail() { moveTo(TextToSpeechState::error); }

  const QStringList& spoken() const { return spoken_; }
  const QString& language() const { return language_; }
  int stops() const { return stops_; }

 private:
  void moveTo(TextToSpeechState state);

  bool available_ = true;
  SoundOutput soundOutput_ = SoundOutput::present;
  bool silent_ = false;
  TextToSpeechState state_ = TextToSpeechState::ready;
  QStringList spoken_;
  QString language_;
  int stops_ = 0;
  std::shared_ptr<std::map<quint64, std::function<void(TextToSpeechState)>>> listeners_;
  quint64 nextListener_ = 0;
};

}  // namespace varnel::platform
