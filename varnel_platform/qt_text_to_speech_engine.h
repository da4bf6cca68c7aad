#pragma once

#include "varnel_platform/text_to_speech_engine.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTextToSpeech;
class QThread;

namespace varnel::platform {

// Speech Dispatcher through Qt TextToSpeech. The synthesiser is created on first use, so a browser
// that never reads aloud never starts the speech daemon. It lives on a thread of its own: connecting
// to the daemon waits for its answer, and a daemon that never answers (one shutting down, say) must
// hold that thread only, never the window. Calls are handed to that thread in order; its state comes
// back to the caller's thread.
class QtTextToSpeechEngine final : public TextToSpeechEngine {
 public:
  QtTextToSpeechEngine();
  ~QtTextToSpeechEngine() override;

  bool available() const override;
  QCoro::Task<SoundOutput> soundOutput() const override;
  void setLanguage(const QString& tag) override;
  void say(const QString& text) override;
  void stop() override;
  TextToSpeechState state() const override { return status_->state; }
  foundation::Subscription onStateChanged(std::function<void(TextToSpeechState)> listener) override;

 private:
  struct Status {
    TextToSpeechState state = TextToSpeechState::ready;
    std::map<quint64, std::function<void(TextToSpeechState)>> listeners;
    void change(TextToSpeechState next);
  };

  // Runs `work` on the speech thread once the synthesiser is there (started on the first call).
  void post(std::function<void(QTextToSpeech&)> work);

  mutable std::optional<bool> available_;
  std::shared_ptr<Status> status_;
  // Lives on this thread and receives the speech thread's state changes.
  QObject* receiver_;
  QThread* thread_ = nullptr;
  QObject* worker_ = nullptr;
  quint64 nextListener_ = 0;
};

}  // namespace varnel::platform
