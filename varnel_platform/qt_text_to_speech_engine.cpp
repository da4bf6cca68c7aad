#include "varnel_platform/qt_text_to_speech_engine.h"

#include <QLocale>
#include <QTextToSpeech>

namespace varnel::platform {

namespace {

const QString kEngine = QStringLiteral("speechd");

TextToSpeechState stateOf(QTextToSpeech::State state) {
  switch (state) {
    case QTextToSpeech::Speaking:
      return TextToSpeechState::speaking;
    case QTextToSpeech::Paused:
      return TextToSpeechState::paused;
    case QTextToSpeech::Error:
      return TextToSpeechState::error;
    case QTextToSpeech::Ready:
      break;
  }
  return TextToSpeechState::ready;
}

}  // namespace

QtTextToSpeechEngine::QtTextToSpeechEngine()
    : listeners_(std::make_shared<std::map<quint64, std::function<void(TextToSpeechState)>>>()) {}

QtTextToSpeechEngine::~QtTextToSpeechEngine() = default;

QTextToSpeech* QtTextToSpeechEngine::speech() const {
  if (!speech_ && QTextToSpeech::availableEngines().contains(kEngine)) {
    speech_ = std::make_unique<QTextToSpeech>(kEngine);
    QObject::connect(speech_.get(), &QTextToSpeech::stateChanged, speech_.get(),
                     [this](QTextToSpeech::State state) { notify(stateOf(state)); });
  }
  return speech_.get();
}

bool QtTextToSpeechEngine::available() const { return speech() != nullptr; }

void QtTextToSpeechEngine::setLanguage(const QString& tag) {
  QTextToSpeech* tts = speech();
  if (!tts) return;
  const QLocale wanted(tag);
  const QList<QLocale> locales = tts->availableLocales();
  for (const QLocale& locale : locales) {
    if (locale.language() == wanted.language() && locale.territory() == wanted.territory()) {
      tts->setLocale(locale);
      return;
    }
  }
  for (const QLocale& locale : locales) {
    if (locale.language() == wanted.language()) {
      tts->setLocale(locale);
      return;
    }
  }
}

void QtTextToSpeechEngine::say(const QString& text) {
  if (QTextToSpeech* tts = speech()) tts->say(text);
}

void QtTextToSpeechEngine::stop() {
  if (speech_) speech_->stop();
}

TextToSpeechState QtTextToSpeechEngine::state() const {
  return speech_ ? stateOf(speech_->state()) : TextToSpeechState::ready;
}

foundation::Subscription QtTextToSpeechEngine::onStateChanged(
    std::function<void(TextToSpeechState)> listener) {
  const quint64 id = ++nextListener_;
  listeners_->emplace(id, std::move(listener));
  return foundation::Subscription([weak = std::weak_ptr(listeners_), id] {
    if (const auto listeners = weak.lock()) listeners->erase(id);
  });
}

void QtTextToSpeechEngine::notify(TextToSpeechState state) const {
  const auto listeners = *listeners_;
  for (const auto& [id, listener] : listeners) {
    listener(state);
  }
}

}  // namespace varnel::platform
