/*
 * Reads one text at a time through the platform's speech engine and keeps the voice settings in
 * the preference store. Each speak, stop and dispose moves a shared generation number on, and a
 * speak compares its own number after a wait and gives up when it is outdated, so the playback
 * state belongs to the newest request. The settings load once at creation, and speak and configure
 * wait for that load. The providers at the end build the service and tie its life and its cloud
 * playback to the privacy settings.
 */
#include "varnel/services/tts_service.h"

#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "foundation/regex.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel_platform/qt_text_to_speech_engine.h"
#include "varnel_platform/speak_to_end.h"

#include <utility>

namespace varnel::services {

namespace {

const QString kEngineKey = QStringLiteral("voice.engine");
const QString kLanguageKey = QStringLiteral("voice.language");
const QString kVoiceKey = QStringLiteral("voice.speaker");
const QString kAutoKey = QStringLiteral("voice.auto");

}  // namespace

std::shared_ptr<TtsService> TtsService::create(foundation::PreferenceStore::Source preferences,
                                               platform::TextToSpeechEnginePtr engine,
                                               engine::Messenger* audioMessenger) {
  std::shared_ptr<TtsService> service(
      new TtsService(std::move(preferences), std::move(engine), audioMessenger));
  // load() calls shared_from_this(), which needs a shared pointer that already owns the object, so
  // the load starts here and not in the constructor.
  service->ready_.emplace(service->load());
  return service;
}

TtsService::TtsService(foundation::PreferenceStore::Source preferences,
                       platform::TextToSpeechEnginePtr engine, engine::Messenger* audioMessenger)
    : foundation::StateHolder<TtsState>(TtsState{}),
      preferences_(std::move(preferences)),
      engine_(std::move(engine)) {
  if (audioMessenger) {
    audio_.emplace(QStringLiteral("varnel/audio"), audioMessenger);
  }
}

TtsService::~TtsService() { dispose(); }

QCoro::Task<> TtsService::ready() const { return ready_->wait(); }

QCoro::Task<> TtsService::load() {
  const auto self = shared_from_this();
  try {
    const foundation::PreferenceStore* store = co_await preferences_();
    if (disposed_) {
      co_return;
    }
    TtsState next = state();
    // A key that is not stored keeps the value already in the state, so a new profile without a
    // language stays at "hi-IN".
    next.settings.engine = store->getString(kEngineKey).value_or(next.settings.engine);
    next.settings.language = store->getString(kLanguageKey).value_or(next.settings.language);
    next.settings.voice = store->getString(kVoiceKey).value_or(next.settings.voice);
    next.settings.autoSpeak = store->getBool(kAutoKey).value_or(next.settings.autoSpeak);
    set(std::move(next));
  } catch (const std::exception& failure) {
    // The failure ends here, so ready() still completes and the service works with the default
    // settings.
    qWarning() << "Voice settings could not be read:" << failure.what();
  }
}

// The order of the steps matters. Fences go before the marks step, which would remove the
// backticks that find them, and links go before addresses, whose \S* would swallow a link's
// closing bracket. "- **Hi** [docs](x)" becomes "- **Hi** docs", then "- Hi docs", then "Hi docs".
QString TtsService::cleanTextForSpeech(const QString& text) {
  static const foundation::Regex fences(QStringLiteral("```[\\s\\S]*?```"), u"g");
  // The lazy match ends at the nearest closing fence, so prose between two code blocks survives.
  // An unclosed fence does not match, and its code is read aloud.
  static const foundation::Regex links(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)"), u"g");
  static const foundation::Regex addresses(QStringLiteral("https?://\\S*"), u"g");
  static const foundation::Regex marks(QStringLiteral("[*_`#~]"), u"g");
  static const foundation::Regex bullets(QStringLiteral("^\\s*[-•]\\s+"), u"gm");
  QString clean = fences.replace(text, QString());
  clean = links.replace(clean, QStringLiteral("$1"));
  clean = addresses.replace(clean, QString());
  clean = marks.replace(clean, QString());
  clean = bullets.replace(clean, QString());
  return clean.simplified();
}

void TtsService::stopAudioChannel() const {
  if (audio_) {
    audio_->invokeMethod(QStringLiteral("stop"), {}, {});
  }
}

// Leaves lastError alone, so the message of a failed speak is still there after the speak has gone
// idle.
void TtsService::setIdle() {
  TtsState next = state();
  next.speaking = false;
  next.speakingMessageId.reset();
  set(std::move(next));
}

QCoro::Task<> TtsService::speak(QString text, QString messageId) {
  const auto self = shared_from_this();
  // Taken before the wait: a stop() that comes while the settings still load moves the number on,
  // and this speak is then dropped.
  const quint64 before = generation_.current();
  co_await ready();
  if (disposed_ || !generation_.isCurrent(before)) {
    co_return;
  }
  if (state().speaking && state().speakingMessageId == messageId) {
    co_await stop();
    co_return;
  }
  // stop() advances the generation by one, so this speak's number is known beforehand. At 4 it
  // claims 5; if a newer call makes it 6, the checks below end this one. Reading the number after
  // the wait could pick up the newer call's.
  const quint64 mine = generation_.current() + 1;
  co_await stop();
  if (disposed_ || !generation_.isCurrent(mine)) {
    co_return;
  }
  const QString clean = cleanTextForSpeech(text);
  // A text of nothing but code cleans to nothing. The earlier playback has been stopped by then,
  // and the state stays idle.
  if (clean.isEmpty()) {
    co_return;
  }
  TtsState speaking = state();
  speaking.speakingMessageId = messageId;
  speaking.lastError.reset();
  speaking.speaking = true;
  set(std::move(speaking));
  try {
    if (!state().settings.usesDeviceVoice()) {
      throw foundation::StateError(QString::fromUtf8(kCloudVoiceOnly));
    }
    // Trying again cannot help while the system has no synthesiser at all: say so.
    if (!engine_ || !engine_->available()) {
      throw foundation::StateError(QString::fromUtf8(kNoDeviceVoice));
    }
    // The synthesiser would start and never end, and Listen would wait on "Stop" for nothing.
    const platform::SoundOutput output = co_await engine_->soundOutput();
    // Returns without setIdle(), since the state now belongs to the newer call or to nobody.
    if (disposed_ || !generation_.isCurrent(mine)) {
      co_return;
    }
    if (output == platform::SoundOutput::none) {
      throw foundation::StateError(QString::fromUtf8(kNoSoundOutput));
    }
    if (output == platform::SoundOutput::unanswered) {
      throw foundation::StateError(QString::fromUtf8(platform::kSoundOutputUnanswered));
    }
    engine_->setLanguage(state().settings.language);
    co_await platform::speakToEnd(engine_, clean);
  } catch (const std::exception& failure) {
    // An outdated speak keeps its failure to itself. StateError texts are written for the user and
    // shown as they are; other exceptions get a general sentence.
    if (generation_.isCurrent(mine)) {
      const auto* stateError = dynamic_cast<const foundation::StateError*>(&failure);
      TtsState failed = state();
      failed.lastError =
          stateError ? stateError->message() : QStringLiteral("Voice playback failed. Try again.");
      set(std::move(failed));
    }
  }
  if (generation_.isCurrent(mine) && !disposed_) {
    setIdle();
  }
}

QCoro::Task<> TtsService::stop() {
  // Advanced before anything is silenced, so a speak that wakes because the engine stopped already
  // finds itself outdated.
  const quint64 mine = generation_.advance();
  stopAudioChannel();
  if (engine_) {
    engine_->stop();
  }
  if (generation_.isCurrent(mine)) {
    setIdle();
  }
  co_return;
}

QCoro::Task<> TtsService::configure(TtsSettingsChanges changes) {
  const auto self = shared_from_this();
  co_await ready();
  if (disposed_) {
    co_return;
  }
  // An absent autoSpeak does not equal false, so only an explicit switch-off stops playback.
  // Naming an engine, language or voice stops it even when the value is the same.
  if (changes.engine || changes.language || changes.voice || changes.autoSpeak == false) {
    co_await stop();
  }
  // Copied after stop(), which changes the state; an earlier copy would bring back the old
  // speaking flag.
  TtsState next = state();
  next.settings.engine = changes.engine.value_or(next.settings.engine);
  next.settings.language = changes.language.value_or(next.settings.language);
  next.settings.voice = changes.voice.value_or(next.settings.voice);
  next.settings.autoSpeak = changes.autoSpeak.value_or(next.settings.autoSpeak);
  set(next);

  bool saved = false;
  try {
    foundation::PreferenceStore* store = co_await preferences_();
    saved = co_await store->setString(kEngineKey, next.settings.engine);
    const bool languageSaved = co_await store->setString(kLanguageKey, next.settings.language);
    // Each write is awaited in its own statement before the results are joined, so one that
    // answers false does not keep the next from being tried.
    saved = languageSaved && saved;
    const bool voiceSaved = co_await store->setString(kVoiceKey, next.settings.voice);
    saved = voiceSaved && saved;
    const bool autoSpeakSaved = co_await store->setBool(kAutoKey, next.settings.autoSpeak);
    saved = autoSpeakSaved && saved;
  } catch (const std::exception& failure) {
    qWarning() << "Voice settings could not be stored:" << failure.what();
  }
  if (!saved) {
    throw foundation::StateError(QStringLiteral("Voice settings could not be saved."));
  }
}

void TtsService::dispose() {
  if (disposed_) {
    return;
  }
  disposed_ = true;
  generation_.advance();
  if (engine_) {
    engine_->stop();
  }
  stopAudioChannel();
  // The base class is named because a plain dispose() would call this method again and return at
  // once.
  foundation::StateHolder<TtsState>::dispose();
}

const foundation::Provider<engine::Messenger*> ttsAudioMessengerProvider(
    QStringLiteral("ttsAudioMessengerProvider"),
    [](foundation::Ref&) -> engine::Messenger* { return nullptr; });

const foundation::Provider<platform::TextToSpeechEnginePtr> textToSpeechEngineProvider(
    QStringLiteral("textToSpeechEngineProvider"), [](foundation::Ref&) -> platform::TextToSpeechEnginePtr {
      return std::make_shared<platform::QtTextToSpeechEngine>();
    });

const foundation::Provider<std::shared_ptr<TtsService>> ttsServiceProvider(
    QStringLiteral("ttsServiceProvider"), [](foundation::Ref& ref) {
      const auto service =
          TtsService::create(ref.read(app::preferenceSourceProvider), ref.read(textToSpeechEngineProvider),
                             ref.read(ttsAudioMessengerProvider));
      const auto privacy = ref.read(app::privacySettingsProvider);
      const std::weak_ptr<TtsService> weak = service;
      // The last seen settings, shared with the listener so it can tell a switch going from on to
      // off from one that was off already.
      auto previous = std::make_shared<PrivacySettings>(privacy->state());
      auto subscription = std::make_shared<foundation::Subscription>(
          privacy->listen([weak, previous](const PrivacySettings& now) {
            const bool cloudOff = previous->cloudAiEnabled && !now.cloudAiEnabled;
            const bool contextOff = previous->sharePageContext && !now.sharePageContext;
            *previous = now;
            const auto alive = weak.lock();
            // The device voice plays on; only a cloud voice depends on these two permissions.
            if (alive && (cloudOff || contextOff) && !alive->state().settings.usesDeviceVoice()) {
              foundation::spawn(alive->stop(), QStringLiteral("Voice stop on privacy change"));
            }
          }));
      // The callback holds the subscription and cancels it before disposing the service, so no
      // later privacy change reaches a disposed one.
      ref.onDispose([weak, subscription] {
        subscription->cancel();
        if (const auto alive = weak.lock()) {
          alive->dispose();
        }
      });
      return service;
    });

}  // namespace varnel::services
