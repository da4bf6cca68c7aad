/*
 * Clicks the assistant panel's Listen buttons, voice menu entry and close button over a fake
 * speech engine, then checks the button labels, the texts spoken, the service state and the notice
 * shown. The fixture shares one engine and one speech service within a test: the engine keeps a
 * list of what it was given to say, while the service reports speaking, errors and settings.
 * Results arrive through the event loop, so a test polls for the visible effect of a click before
 * it reads the values that depend on it.
 */
#include "event_wait.h"
#include "panel_fixture.h"

#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/widgets/ai_privacy_notice.h"
#include "varnel/browser/widgets/assistant/assistant_answer.h"
#include "varnel/browser/widgets/assistant/assistant_panel_header.h"
#include "varnel/services/tts_service.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_platform/fake_text_to_speech_engine.h"

#include <QMenu>

namespace {

using namespace varnel;
using namespace varnel::browser;

// The panel over a text-to-speech service whose device voice is a fake synthesiser.
class ReadAloudTest : public test::PanelTest {
 protected:
  // The engine override has to be in place before the service is read from the container, or the
  // service would be built on another engine. Running ready() to its end lets each test start with
  // a service that has finished starting up.
  void SetUp() override {
    PanelTest::SetUp();
    container.overrideWith(services::textToSpeechEngineProvider,
                           [this](foundation::Ref&) -> platform::TextToSpeechEnginePtr { return engine; });
    tts = container.read(services::ttsServiceProvider);
    test::runTask(tts->ready());
  }

  // Both helpers wait for configure to finish, so a click made right after them already meets the
  // chosen voice.
  void useDeviceVoice() { test::runTask(tts->configure({.engine = QStringLiteral("device")})); }
  void useCloudVoice() { test::runTask(tts->configure({.engine = QStringLiteral("sarvam")})); }

  // The Listen control of the n-th answer.
  QAbstractButton* listen(int answer) const {
    // The index is zero-based, counts answers but not questions, and must be below the number of
    // answers on show.
    const QList<AssistantAnswer*> answers = panel->findChildren<AssistantAnswer*>();
    EXPECT_GT(answers.size(), answer);
    return answers.at(answer)->findChild<QAbstractButton*>(QStringLiteral("answer-listen"));
  }
  QStringList labels() const {
    // The list is read afresh on each call, so it can be polled. Comparing it whole checks the
    // number of answers as well as which one shows "Stop".
    QStringList texts;
    for (AssistantAnswer* answer : panel->findChildren<AssistantAnswer*>())
      texts.append(answer->findChild<QAbstractButton*>(QStringLiteral("answer-listen"))->text());
    return texts;
  }

  void chooseMenu(const QString& value) {
    panel->header()->openMenu();
    QMenu* menu = panel->header()->menu();
    ASSERT_TRUE(menu);
    // Entries are matched by their data because the visible text changes with the setting, as
    // "Read answers aloud" becomes "Turn off spoken answers".
    for (QAction* action : menu->actions()) {
      if (action->data() == value) action->trigger();
    }
    menu->close();
  }
  QString menuText(const QString& value) {
    panel->header()->openMenu();
    QMenu* menu = panel->header()->menu();
    // Stays empty when no entry carries the value, which then fails the caller's comparison.
    QString text;
    for (QAction* action : menu->actions()) {
      if (action->data() == value) text = action->text();
    }
    menu->close();
    return text;
  }

  void cloudAi(bool on) {
    const auto privacy = container.read(app::privacySettingsProvider);
    // Settings must be loaded before they are changed, and the update is awaited so that the next
    // click is judged by the new value.
    test::runTask(privacy->ready());
    test::runTask(privacy->update(PrivacySettingsChanges{.cloudAiEnabled = on}));
  }

  QString notice() const {
    // The search starts at the window, so a bar placed outside the panel is found too. Having no
    // bar or no current message gives an empty string, which lets callers poll before the first
    // notice appears.
    auto* bar = panel->window()->findChild<design::MessageBar*>();
    return bar ? bar->queue().current().value_or(QString()) : QString();
  }

  std::shared_ptr<platform::FakeTextToSpeechEngine> engine =
      std::make_shared<platform::FakeTextToSpeechEngine>();
  std::shared_ptr<services::TtsService> tts;
};

TEST_F(ReadAloudTest, ListenReadsOneAnswerAtATimeAndStopEndsIt) {
  useDeviceVoice();
  // Both answers are there before the panel reads them, so they are stamped within one millisecond.
  exchange(QStringLiteral("first?"), QStringLiteral("The **first** answer."));
  exchange(QStringLiteral("second?"), QStringLiteral("The second answer."));
  makePanel();
  EXPECT_EQ(labels(), (QStringList{QStringLiteral("Listen"), QStringLiteral("Listen")}));

  // The engine receives plain text: "The **first** answer." is spoken without its asterisks.
  listen(0)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return labels() == QStringList{"Stop", "Listen"}; }, test::kEventWaitMs));
  EXPECT_EQ(engine->spoken(), QStringList{QStringLiteral("The first answer.")});

  // The first answer is still being read here, so this one click has to both end it and start the
  // second.
  listen(1)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return labels() == QStringList{"Listen", "Stop"}; }, test::kEventWaitMs));
  EXPECT_EQ(engine->spoken().last(), QStringLiteral("The second answer."));

  // The button now reads "Stop", so the same click ends the speech. The two spoken texts come from
  // the two earlier clicks.
  listen(1)->click();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return labels() == QStringList{"Listen", "Listen"};
      },
      test::kEventWaitMs));
  EXPECT_FALSE(tts->state().speaking);
  EXPECT_EQ(engine->spoken().size(), 2) << "Stop reads nothing again";
}

TEST_F(ReadAloudTest, TheDefaultVoiceReadsWithoutCloudAiOrSaysWhyItCannot) {
  exchange(QStringLiteral("question?"), QStringLiteral("An answer."));
  makePanel();
  // No voice is configured in this test, so the default one must speak even with cloud AI off.
  cloudAi(false);
  listen(0)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tts->state().speaking; }, test::kEventWaitMs));
  EXPECT_EQ(engine->spoken(), QStringList{QStringLiteral("An answer.")});
  // Speech has to be over before the next click, which would otherwise act as "Stop" instead of
  // starting a new reading.
  engine->finish();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tts->state().speaking; }, test::kEventWaitMs));

  engine->setAvailable(false);
  listen(0)->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return notice() == QString::fromUtf8(services::TtsService::kNoDeviceVoice); },
                      test::kEventWaitMs));
  EXPECT_EQ(engine->spoken().size(), 1);
  EXPECT_EQ(labels(), QStringList{QStringLiteral("Listen")});

  // A machine without a sound output: Listen ends at once with why, instead of staying on "Stop".
  engine->setAvailable(true);
  // Availability was restored first, so the missing sound output is the only cause left. Its
  // notice differs from the previous one, so the wait cannot end on the old message.
  engine->setSoundOutput(varnel::platform::SoundOutput::none);
  listen(0)->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return notice() == QString::fromUtf8(services::TtsService::kNoSoundOutput); },
                      test::kEventWaitMs));
  EXPECT_EQ(engine->spoken().size(), 1);
  EXPECT_EQ(labels(), QStringList{QStringLiteral("Listen")});
}

TEST_F(ReadAloudTest, ACloudVoiceNeedsCloudAiAndShowsWhyItCannotPlay) {
  useCloudVoice();
  exchange(QStringLiteral("question?"), QStringLiteral("An answer."));
  makePanel();
  cloudAi(false);
  listen(0)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice() == AiPrivacyNotice::kCloudOff; }, test::kEventWaitMs));
  // The refusal comes from the privacy check before the service is asked to speak, so the service
  // has no error to record.
  EXPECT_FALSE(tts->state().lastError.has_value()) << "nothing was handed to the voice";

  // With cloud AI allowed, the request gets as far as the voice and fails there for a different
  // reason. The device engine must stay silent: a cloud voice does not fall back to it.
  cloudAi(true);
  listen(0)->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return notice() == QString::fromUtf8(services::TtsService::kCloudVoiceOnly); },
                      test::kEventWaitMs));
  EXPECT_TRUE(engine->spoken().isEmpty());
  EXPECT_EQ(labels(), QStringList{QStringLiteral("Listen")});
}

TEST_F(ReadAloudTest, SpokenAnswersSwitchNeedsCloudAiOnlyForACloudVoiceAndClosingStopsTheSpeech) {
  useCloudVoice();
  makePanel();
  cloudAi(false);
  EXPECT_EQ(menuText(QStringLiteral("voice")), QStringLiteral("Read answers aloud"));
  chooseMenu(QStringLiteral("voice"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice() == AiPrivacyNotice::kCloudOff; }, test::kEventWaitMs));
  EXPECT_FALSE(tts->state().settings.autoSpeak) << "a refusal changes nothing";

  // Cloud AI is still off, so the change of voice alone is what lets the switch succeed.
  useDeviceVoice();
  chooseMenu(QStringLiteral("voice"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tts->state().settings.autoSpeak; }, test::kEventWaitMs));
  EXPECT_EQ(menuText(QStringLiteral("voice")), QStringLiteral("Turn off spoken answers"));

  exchange(QStringLiteral("question?"), QStringLiteral("An answer."));
  // The panel already exists when this exchange is added, so it needs time to show the answer
  // before listen(0) looks for it.
  settle();
  listen(0)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tts->state().speaking; }, test::kEventWaitMs));
  find<QAbstractButton>(QStringLiteral("assistant-close"))->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !tts->state().speaking; }, test::kEventWaitMs));
  EXPECT_EQ(closes, 1);

  // The same entry switches the setting back off, and it still works after the close request.
  chooseMenu(QStringLiteral("voice"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !tts->state().settings.autoSpeak; }, test::kEventWaitMs));
}

}  // namespace
