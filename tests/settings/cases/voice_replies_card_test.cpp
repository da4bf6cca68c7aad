/*
 * Works the voice replies card on the settings page and checks what its controls do to the
 * text-to-speech service. The fixture puts a fake engine behind the service, a test sets the
 * starting engine through the service, opens the page and then drives controls found by object
 * name. Expected changes are awaited with a time limit, while a change that must not happen is
 * checked after a quiet wait.
 */
#include "varnel/pages/settings/voice_replies_card.h"
#include "event_wait.h"
#include "run_task.h"
#include "settings_fixture.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/services/tts_service.h"
#include "varnel_platform/fake_text_to_speech_engine.h"

#include <QAbstractButton>
#include <QComboBox>

namespace {

using varnel::pages::VoiceRepliesCard;

class VoiceRepliesCardTest : public test::SettingsFixture {
 protected:
  VoiceRepliesCardTest() {
    // The override goes in before the service is read, so that a service built by that read gets
    // the fake. The lambda hands out the fixture's own shared pointer, which lets the tests
    // inspect the engine the service speaks through.
    container_.overrideWith(
        varnel::services::textToSpeechEngineProvider,
        [engine = engine_](foundation::Ref&) -> varnel::platform::TextToSpeechEnginePtr { return engine; });
    tts_ = container_.read(varnel::services::ttsServiceProvider);
    test::runTask(tts_->ready());
  }

  void cloudAi(bool on) {
    auto privacy = container_.read(varnel::app::privacySettingsProvider);
    test::runTask(privacy->update(varnel::PrivacySettingsChanges{.cloudAiEnabled = on}));
  }

  // The page must already hold the card. A null result means the card has no such control at this
  // moment, which the tests use to see that one is gone. Looking it up afresh in each wait avoids
  // holding a pointer to a control the card has replaced.
  template <typename T>
  T* find(varnel::pages::SettingsPage& page, const char* name) {
    return page.findChild<VoiceRepliesCard*>()->findChild<T*>(QString::fromLatin1(name));
  }

  void choose(varnel::pages::SettingsPage& page, const char* name, const QString& value) {
    auto* box = find<QComboBox>(page, name);
    ASSERT_NE(box, nullptr);
    // Qt sends activated only for a user's choice, not when code changes the index, so the signal
    // is raised by hand.
    box->activated(box->findData(value));
  }

  std::shared_ptr<varnel::platform::FakeTextToSpeechEngine> engine_ =
      std::make_shared<varnel::platform::FakeTextToSpeechEngine>();
  std::shared_ptr<varnel::services::TtsService> tts_;
};

TEST_F(VoiceRepliesCardTest, TheCloudVoiceChangesNothingWithoutConsentTheDeviceVoiceNeedsNone) {
  test::runTask(tts_->configure({.engine = QStringLiteral("sarvam")}));
  cloudAi(false);
  auto page = openAt(QStringLiteral("intelligence"));
  ASSERT_NE(page->findChild<VoiceRepliesCard*>(), nullptr);
  EXPECT_NE(find<QComboBox>(*page, "settings-voice-voice"), nullptr);

  find<QAbstractButton>(*page, "settings-switch-read-aloud")->click();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !find<QAbstractButton>(*page, "settings-switch-read-aloud")->isChecked(); },
      test::kEventWaitMs));
  // The switch has already sprung back; the extra wait gives a late write time to show before the
  // stored setting is checked.
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_FALSE(tts_->state().settings.autoSpeak);

  choose(*page, "settings-voice-provider", QStringLiteral("device"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tts_->state().settings.engine == QStringLiteral("device"); },
                              test::kEventWaitMs));
  // The voice picker goes away with the device engine, so its absence shows the card has caught up
  // before the next click.
  ASSERT_TRUE(QTest::qWaitFor([&] { return find<QComboBox>(*page, "settings-voice-voice") == nullptr; },
                              test::kEventWaitMs));
  find<QAbstractButton>(*page, "settings-switch-read-aloud")->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return tts_->state().settings.autoSpeak; }, test::kEventWaitMs));

  choose(*page, "settings-voice-provider", QStringLiteral("sarvam"));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(tts_->state().settings.engine, QStringLiteral("device"));
}

TEST_F(VoiceRepliesCardTest, TheSampleFollowsTheLanguageAndStopsWhilePlaying) {
  test::runTask(tts_->configure({.engine = QStringLiteral("device")}));
  auto page = openAt(QStringLiteral("intelligence"));
  choose(*page, "settings-voice-language", QStringLiteral("en-IN"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tts_->state().settings.language == QStringLiteral("en-IN"); },
                              test::kEventWaitMs));

  ASSERT_TRUE(QTest::qWaitFor([&] { return find<QAbstractButton>(*page, "settings-voice-try") != nullptr; },
                              test::kEventWaitMs));
  find<QAbstractButton>(*page, "settings-voice-try")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tts_->state().speaking; }, test::kEventWaitMs));
  EXPECT_EQ(engine_->spoken().last(), VoiceRepliesCard::kEnglishSample);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return find<QAbstractButton>(*page, "settings-voice-try")->text() == QStringLiteral("Stop voice");
      },
      test::kEventWaitMs));

  // The same button now stops the voice, as its changed text says.
  find<QAbstractButton>(*page, "settings-voice-try")->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !tts_->state().speaking; }, test::kEventWaitMs));
  EXPECT_GE(engine_->stops(), 1);
}

}  // namespace
