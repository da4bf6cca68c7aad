#pragma once

#include "engine/method_channel.h"
#include "foundation/async/generation.h"
#include "foundation/async/shared_task.h"
#include "foundation/preferences/preference_store.h"
#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel_platform/text_to_speech_engine.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace varnel::services {

// The voice settings, as the settings page's voice card writes them.
struct TtsSettings {
  // This build plays only the system's voice, so a new profile starts with it; the cloud voice stays a
  // choice in the settings.
  QString engine = QStringLiteral("device");
  QString language = QStringLiteral("hi-IN");
  QString voice = QStringLiteral("shubh");
  bool autoSpeak = false;

  // The system's own voice; every other engine is a cloud voice, which needs the user's consent.
  bool usesDeviceVoice() const { return engine == u"device"; }
};

// The settings a configure() call changes; the others stay.
struct TtsSettingsChanges {
  std::optional<bool> autoSpeak{};
  std::optional<QString> engine{};
  std::optional<QString> language{};
  std::optional<QString> voice{};
};

struct TtsState {
  TtsSettings settings;
  bool speaking = false;
  std::optional<QString> speakingMessageId;
  std::optional<QString> lastError;
};

// Reads texts aloud one at a time: assistant answers, a page's text for the agent and the voice card's
// sample. The newest speak or stop wins; an older speak never clears the state of a newer one. Always
// held by a shared pointer (create()).
class TtsService : public foundation::StateHolder<TtsState>, public std::enable_shared_from_this<TtsService> {
 public:
  static constexpr const char* kCloudVoiceOnly =
      "Sarvam playback is available on Android. Select Device voice on this platform.";
  static constexpr const char* kNoDeviceVoice =
      "This computer has no voice to read aloud with. Install Speech Dispatcher to use Device voice.";
  static constexpr const char* kNoSoundOutput =
      "This computer has no sound output to read aloud with. Connect speakers or headphones and try again.";

  static std::shared_ptr<TtsService> create(foundation::PreferenceStore::Source preferences,
                                            platform::TextToSpeechEnginePtr engine,
                                            engine::Messenger* audioMessenger = nullptr);
  ~TtsService() override;

  QCoro::Task<> ready() const;
  // Plays the text, or stops it when this message is the one playing.
  QCoro::Task<> speak(QString text, QString messageId);
  QCoro::Task<> stop();
  // Raises StateError "Voice settings could not be saved." when the store refuses; the new values
  // stay in effect for this session.
  QCoro::Task<> configure(TtsSettingsChanges changes);
  void dispose();

  // What is read aloud from a text written in Markdown: code, link targets, addresses, emphasis marks
  // and bullets left out, white space collapsed.
  static QString cleanTextForSpeech(const QString& text);

 private:
  TtsService(foundation::PreferenceStore::Source preferences, platform::TextToSpeechEnginePtr engine,
             engine::Messenger* audioMessenger);

  QCoro::Task<> load();
  void stopAudioChannel() const;
  void setIdle();

  foundation::PreferenceStore::Source preferences_;
  platform::TextToSpeechEnginePtr engine_;
  std::optional<engine::MethodChannel> audio_;
  std::optional<foundation::async::SharedTask<>> ready_;
  foundation::async::Generation generation_;
  bool disposed_ = false;
};

// Where the "varnel/audio" channel is served; nothing serves it unless the app says so.
extern const foundation::Provider<engine::Messenger*> ttsAudioMessengerProvider;
extern const foundation::Provider<platform::TextToSpeechEnginePtr> textToSpeechEngineProvider;
extern const foundation::Provider<std::shared_ptr<TtsService>> ttsServiceProvider;

}  // namespace varnel::services
