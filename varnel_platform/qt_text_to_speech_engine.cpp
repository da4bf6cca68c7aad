/*
 * Runs Qt's synthesiser on its own thread and mirrors its state for the caller. Calls become work
 * that post queues to worker_, and stateChanged comes back through receiver_ into the shared
 * Status, which tells the listeners. The state therefore trails the calls: just after say() it
 * still holds the old value, until the receiver's event loop handles the change.
 */
#include "varnel_platform/qt_text_to_speech_engine.h"

#include "varnel_platform/sound_output.h"

#include <QLocale>
#include <QTextToSpeech>
#include <QThread>

#include <chrono>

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
  // A state without a case of its own also counts as ready.
  return TextToSpeechState::ready;
}

void chooseLocale(QTextToSpeech& speech, const QString& tag) {
  const QLocale wanted(tag);
  const QList<QLocale> locales = speech.availableLocales();
  for (const QLocale& locale : locales) {
    if (locale.language() == wanted.language() && locale.territory() == wanted.territory()) {
      speech.setLocale(locale);
      return;
    }
  }
  // No exact territory, so any locale of the language will do: "pt-BR" takes the first Portuguese
  // one offered. Without a match the synthesiser keeps its current locale.
  for (const QLocale& locale : locales) {
    if (locale.language() == wanted.language()) {
      speech.setLocale(locale);
      return;
    }
  }
}

}  // namespace

QtTextToSpeechEngine::QtTextToSpeechEngine()
    : status_(std::make_shared<Status>()), receiver_(new QObject()) {}

QtTextToSpeechEngine::~QtTextToSpeechEngine() {
  if (thread_) {
    thread_->quit();
    if (!thread_->wait(std::chrono::seconds(2))) {
      // Still waiting for a daemon that does not answer: destroying a running thread ends the process,
      // so the thread, its synthesiser and the receiver its connection points at are left to the end of
      // the process.
      return;
    }
    // Deleted only after the thread has ended, since its objects must not be destroyed from here
    // while it runs. The synthesiser goes with worker_, its parent.
    delete worker_;
    delete thread_;
  }
  delete receiver_;
}

bool QtTextToSpeechEngine::available() const {
  // Looked up once and remembered, so an engine installed later goes unnoticed by this object.
  if (!available_) available_ = QTextToSpeech::availableEngines().contains(kEngine);
  return *available_;
}

// Asked at each use: a headset can be plugged in or a sound server started meanwhile.
QCoro::Task<SoundOutput> QtTextToSpeechEngine::soundOutput() const {
  return findSoundOutput(SoundOutputPlaces::ofThisSystem());
}

void QtTextToSpeechEngine::post(std::function<void(QTextToSpeech&)> work) {
  // Without the engine the work is dropped and no thread is started.
  if (!available()) return;
  if (!thread_) {
    thread_ = new QThread();
    thread_->setObjectName(QStringLiteral("speech"));
    worker_ = new QObject();
    worker_->moveToThread(thread_);
    thread_->start();
    // Queued before any work, so the synthesiser exists when the first work runs. It captures
    // copies instead of `this`, because the thread can outlive the engine when the destructor
    // gives up waiting.
    QMetaObject::invokeMethod(worker_, [worker = worker_, receiver = receiver_, status = status_] {
      auto* speech = new QTextToSpeech(kEngine, worker);
      speech->setObjectName(QStringLiteral("synthesiser"));
      // Queued to the receiver's thread, where the caller reads the state.
      QObject::connect(speech, &QTextToSpeech::stateChanged, receiver,
                       [status](QTextToSpeech::State state) { status->change(stateOf(state)); });
    });
  }
  QMetaObject::invokeMethod(worker_, [worker = worker_, work = std::move(work)] {
    if (auto* speech = worker->findChild<QTextToSpeech*>(QStringLiteral("synthesiser"))) work(*speech);
  });
}

void QtTextToSpeechEngine::setLanguage(const QString& tag) {
  post([tag](QTextToSpeech& speech) { chooseLocale(speech, tag); });
}

void QtTextToSpeechEngine::say(const QString& text) {
  post([text](QTextToSpeech& speech) { speech.say(text); });
}

void QtTextToSpeechEngine::stop() {
  // Without a thread nothing was ever spoken, and stopping must not start the daemon.
  if (thread_) post([](QTextToSpeech& speech) { speech.stop(); });
}

foundation::Subscription QtTextToSpeechEngine::onStateChanged(
    std::function<void(TextToSpeechState)> listener) {
  const quint64 id = ++nextListener_;
  status_->listeners.emplace(id, std::move(listener));
  // Holds the status weakly, so a subscription may end after the engine is gone.
  return foundation::Subscription([weak = std::weak_ptr(status_), id] {
    if (const auto status = weak.lock()) status->listeners.erase(id);
  });
}

void QtTextToSpeechEngine::Status::change(TextToSpeechState next) {
  state = next;
  // A copy keeps the loop valid when a listener adds or removes one; a listener removed midway is
  // still called this round.
  const auto current = listeners;
  for (const auto& [id, listener] : current) {
    listener(next);
  }
}

}  // namespace varnel::platform
