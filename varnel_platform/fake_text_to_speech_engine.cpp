/*
 * Plays a synthesiser without sound: state changes go through moveTo, which calls the listeners
 * before it returns.
 */
#include "varnel_platform/fake_text_to_speech_engine.h"

namespace varnel::platform {

FakeTextToSpeechEngine::FakeTextToSpeechEngine()
    : listeners_(std::make_shared<std::map<quint64, std::function<void(TextToSpeechState)>>>()) {}

void FakeTextToSpeechEngine::say(const QString& text) {
  spoken_.append(text);
  if (!silent_) moveTo(TextToSpeechState::speaking);
}

void FakeTextToSpeechEngine::stop() {
  // Counted even when nothing is being spoken, though listeners then hear nothing.
  ++stops_;
  if (state_ == TextToSpeechState::speaking) moveTo(TextToSpeechState::ready);
}

foundation::Subscription FakeTextToSpeechEngine::onStateChanged(
    std::function<void(TextToSpeechState)> listener) {
  const quint64 id = ++nextListener_;
  listeners_->emplace(id, std::move(listener));
  // The weak pointer lets a subscription outlive the engine.
  return foundation::Subscription([weak = std::weak_ptr(listeners_), id] {
    if (const auto listeners = weak.lock()) listeners->erase(id);
  });
}

void FakeTextToSpeechEngine::moveTo(TextToSpeechState state) {
  state_ = state;
  // Iterates over a copy, so a listener may subscribe or unsubscribe while being called.
  const auto listeners = *listeners_;
  for (const auto& [id, listener] : listeners) {
    listener(state);
  }
}

}  // namespace varnel::platform
