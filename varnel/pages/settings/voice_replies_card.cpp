/*
 * Shows the read-aloud service's settings as a card that is thrown away and built anew from the
 * service's state, so the controls hold no state of their own to keep in step. A control starts
 * change(), which asks for consent where needed and saves; a service notification or the end of a
 * change queues a rebuild through rebuildLater(). The sample button goes through preview(), which
 * speaks or stops.
 */
#include "varnel/pages/settings/voice_replies_card.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/ai_privacy_notice.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/settings/save_preference.h"
#include "varnel/services/tts_service.h"
#include "varnel_design/kit/toggle_switch.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

const QString kDevice = QStringLiteral("device");
const QString kSarvam = QStringLiteral("sarvam");

QLabel* note(const QString& text, const QString& name) {
  QLabel* label = browser::page_kit::plainLabel(text, 12, QFont::Normal, nullptr);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setContentsMargins(16, 4, 16, 8);
  return label;
}

}  // namespace

VoiceRepliesCard::VoiceRepliesCard(SettingsContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      tts_(context_.container->read(services::ttsServiceProvider)) {
  setObjectName(QStringLiteral("settings-voice-card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  watching_ = tts_->listen([this](const services::TtsState&) { rebuildLater(); });
  // The stored voice settings arrive once the service has read them.
  auto loaded = [](QPointer<VoiceRepliesCard> self,
                   std::shared_ptr<services::TtsService> tts) -> QCoro::Task<> {
    // The widget and the service are passed as parameters, not captured: a coroutine keeps its
    // parameters in its own frame, while captures would go with the lambda object when the
    // constructor ends. The QPointer turns null if the card is destroyed during the wait.
    co_await tts->ready();
    if (self) self->rebuildLater();
  };
  foundation::spawn(loaded(this, tts_), QStringLiteral("settings: voice settings"));
  // Builds from the state at hand, so the card has content before the stored settings arrive.
  rebuild();
}

void VoiceRepliesCard::rebuildLater() {
  // The service notifies from inside a control's own signal: that control must outlive the signal.
  if (rebuildPending_) return;
  // Further notifications before the event loop runs fold into the one queued rebuild. Qt drops
  // the queued call if this widget is destroyed first.
  rebuildPending_ = true;
  QMetaObject::invokeMethod(
      this, [this] { rebuild(); }, Qt::QueuedConnection);
}

QWidget* VoiceRepliesCard::choice(const QString& name, const QList<std::pair<QString, QString>>& options,
                                  const QString& current, std::function<void(const QString&)> chosen) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  for (const auto& [label, value] : options) box->addItem(label, value);
  // A stored value that is not among the options gets an entry of its own and is selected, so the
  // box does not show a choice that is not in force.
  const int index = box->findData(current);
  if (index < 0) box->addItem(current, current);
  box->setCurrentIndex(index < 0 ? box->count() - 1 : index);
  // activated fires for the user's choice only, not for setCurrentIndex(), so filling the box
  // starts no change.
  connect(box, &QComboBox::activated, this,
          [box, chosen = std::move(chosen)](int at) { chosen(box->itemData(at).toString()); });
  return box;
}

void VoiceRepliesCard::rebuild() {
  rebuildPending_ = false;
  // Takes the old controls with it, which is why this runs from the queue and not inside their
  // signals. On the first build card_ is null and the delete does nothing.
  delete card_;
  // A copy for the whole build; the settings reference below points into it.
  const services::TtsState state = tts_->state();
  const services::TtsSettings& settings = state.settings;
  const bool cloud = settings.engine == kSarvam;

  auto* speak = new design::ToggleSwitch;
  speak->setObjectName(QStringLiteral("settings-switch-read-aloud"));
  speak->setAccessibleName(QStringLiteral("Read answers aloud"));
  // Set before toggled is connected, otherwise each rebuild with reading aloud on would start a
  // change.
  speak->setChecked(settings.autoSpeak);
  connect(speak, &QAbstractButton::toggled, this, [this, cloud](bool on) {
    // Consent is needed only for switching on with the cloud voice chosen; switching off goes
    // straight to the save.
    foundation::spawn(change({.autoSpeak = on}, on && cloud), QStringLiteral("settings: read aloud"));
  });
  QList<QWidget*> rows{
      new browser::SettingsRow(
          nullptr, QStringLiteral("Read answers aloud"),
          QStringLiteral("Speak after the answer finishes. You can stop playback from the "
                         "answer."),
          speak),
      new browser::SettingsRow(
          nullptr, QStringLiteral("Voice provider"), {},
          choice(QStringLiteral("settings-voice-provider"),
                 {{QStringLiteral("Sarvam AI"), kSarvam}, {QStringLiteral("Device voice"), kDevice}},
                 settings.engine,
                 [this](const QString& engine) {
                   foundation::spawn(change({.engine = engine}, engine == kSarvam),
                                     QStringLiteral("settings: voice provider"));
                 })),
      new browser::SettingsRow(nullptr, QStringLiteral("Spoken language"), {},
                               choice(QStringLiteral("settings-voice-language"),
                                      {{QStringLiteral("Hindi / Hinglish"), QStringLiteral("hi-IN")},
                                       {QStringLiteral("English"), QStringLiteral("en-IN")}},
                                      settings.language, [this](const QString& language) {
                                        foundation::spawn(change({.language = language}, false),
                                                          QStringLiteral("settings: spoken language"));
                                      }))};
  if (cloud) {
    QList<std::pair<QString, QString>> voices;
    for (const QString& voice : {QStringLiteral("shubh"), QStringLiteral("ritu"), QStringLiteral("priya"),
                                 QStringLiteral("aditya")}) {
      // Only the label is capitalised: "shubh" is shown as "Shubh", and the lower-case name is
      // what is stored.
      voices.append({voice.left(1).toUpper() + voice.mid(1), voice});
    }
    rows << new browser::SettingsRow(
        nullptr, QStringLiteral("Sarvam voice"), {},
        choice(QStringLiteral("settings-voice-voice"), voices, settings.voice, [this](const QString& voice) {
          foundation::spawn(change({.voice = voice}, false), QStringLiteral("settings: voice"));
        }));
  }
  auto* sample =
      new browser::TextButton(state.speaking ? QStringLiteral("Stop voice") : QStringLiteral("Try voice"));
  sample->setObjectName(QStringLiteral("settings-voice-try"));
  connect(sample, &QAbstractButton::clicked, this,
          [this] { foundation::spawn(preview(), QStringLiteral("settings: voice sample")); });
  rows << sample;
  if (cloud) {
    QLabel* text =
        note(QStringLiteral("Sarvam voice uses your signed-in OLVEK account and sends only the spoken "
                            "answer to the speech service."),
             QStringLiteral("settings-voice-cloud-note"));
    browser::page_kit::setMuted(text);
    rows << text;
  }
  if (state.lastError) {
    QLabel* text = note(*state.lastError, QStringLiteral("settings-voice-error"));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, browser::page_kit::error(this));
    text->setPalette(palette);
    rows << text;
  }
  auto* card = new browser::BrowserSettingsCard(
      QStringLiteral("Voice replies"), QStringLiteral("Listen to answers in Hindi or English."), rows, this);
  layout()->addWidget(card);
  card_ = card;
}

// Runs in order: consent if needed, save, rebuild. The context and the service are copied into
// locals because the card may be gone after any co_await, and the save must still work then;
// members are used only once the life token has been checked.
QCoro::Task<> VoiceRepliesCard::change(services::TtsSettingsChanges changes, bool needsConsent) {
  const foundation::async::LifetimeToken life = life_.token();
  const SettingsContext context = context_;
  const std::shared_ptr<services::TtsService> tts = tts_;
  // Once the user has agreed, the change is made even if the card was rebuilt meanwhile. Arguments of
  // awaited calls are built beforehand: g++ 12 destroys temporaries of an awaited call twice.
  const browser::AiPrivacyNotice::Request speech{
      .kind = security::AiTransferKind::speech, .fileName = std::nullopt, .enableCloud = false};
  if (needsConsent) {
    const bool agreed = co_await browser::AiPrivacyNotice::ensure(this, *context.container, speech);
    if (!agreed) {
      // The control goes back to the service's value.
      if (life) rebuildLater();
      // Nothing was saved, but the switch or box has already moved, so the rebuild above replaces
      // it with one showing the old value.
      co_return;
    }
  }
  QCoro::Task<bool> saving =
      savePreference(context.notice, [tts, changes] { return tts->configure(changes); });
  co_await std::move(saving);
  // Rebuilds whatever the save returned, so a change that was not stored does not stay on display.
  if (life) rebuildLater();
}

QCoro::Task<> VoiceRepliesCard::preview() {
  const std::shared_ptr<services::TtsService> tts = tts_;
  // Looks at the service at the moment of the click, not at the button's label, to choose between
  // stopping and speaking. The local pointer keeps the service alive through the awaits without
  // the card.
  if (tts->state().speaking) {
    co_await tts->stop();
    co_return;
  }
  // Any language other than "hi-IN" gets the English sample.
  const bool hindi = tts->state().settings.language == u"hi-IN";
  co_await tts->speak(hindi ? kHindiSample : kEnglishSample, QStringLiteral("voice-preview"));
}

}  // namespace varnel::pages
