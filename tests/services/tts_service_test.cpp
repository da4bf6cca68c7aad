/*
 * Runs the speech service on a fake engine that starts, ends or fails an utterance when the test
 * says so. A speak call cleans the text, stops what is playing, speaks and stays pending until the
 * utterance ends, so most tests start it in the background and then finish, stop or replace it.
 * Failures end up as a sentence in the state's lastError, not as an exception from speak. The last
 * test builds the service through the provider container to see it react to the privacy settings.
 */
#include "varnel/services/tts_service.h"
#include "event_wait.h"

#include "app_container.h"
#include "foundation/async/timer_source.h"
#include "foundation/errors.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/provider_container.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel_platform/fake_text_to_speech_engine.h"
#include "varnel_platform/speak_to_end.h"

#include "run_task.h"

#include <gtest/gtest.h>
#include <QCoroTimer>
#include <QTest>

namespace {

using namespace std::chrono_literals;
using varnel::platform::FakeTextToSpeechEngine;
using varnel::platform::SoundOutput;
using varnel::services::TtsService;
using varnel::services::TtsSettingsChanges;

class TtsServiceTest : public ::testing::Test {
 protected:
  TtsServiceTest() : engine_(std::make_shared<FakeTextToSpeechEngine>()) {}
  ~TtsServiceTest() override {
    // Done in the destructor's body, while the store, the engine and the subscription that the
    // service works with still exist.
    if (service_) service_->dispose();
  }

  // A profile without a stored engine unless one is given.
  std::shared_ptr<TtsService> make(std::optional<QString> storedEngine = std::nullopt) {
    // Written before the service is created, so that the load awaited through ready() finds it.
    if (storedEngine) prefs_.setRaw(QStringLiteral("voice.engine"), storedEngine->toStdString());
    service_ = TtsService::create(
        [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs_; }, engine_);
    test::runTask(service_->ready());
    // Records one entry for each state heard: the message id while speaking, "?" if there is none,
    // and "idle" otherwise. Listening starts after ready(), so loading the settings leaves no
    // entry.
    watch_ = service_->listen([this](const varnel::services::TtsState& state) {
      seen_.append(state.speaking ? state.speakingMessageId.value_or(QStringLiteral("?"))
                                  : QStringLiteral("idle"));
    });
    return service_;
  }

  // Starts speaking and leaves the utterance running; the returned task ends when it ends.
  std::shared_ptr<bool> startSpeaking(const QString& text, const QString& id) {
    auto done = std::make_shared<bool>(false);
    // The lambda captures nothing and takes everything as parameters. A coroutine keeps copies of
    // its parameters, but captures would die with this temporary lambda while speak is still
    // suspended.
    [](std::shared_ptr<TtsService> service, QString text, QString id,
       std::shared_ptr<bool> done) -> QCoro::Task<> {
      co_await service->speak(text, id);
      *done = true;
    }(service_, text, id, done);
    EXPECT_TRUE(QTest::qWaitFor([this] { return service_->state().speaking; }, test::kEventWaitMs));
    return done;
  }

  foundation::MemoryPreferenceStore prefs_;
  std::shared_ptr<FakeTextToSpeechEngine> engine_;
  std::shared_ptr<TtsService> service_;
  foundation::Subscription watch_;
  QStringList seen_;
};

TEST_F(TtsServiceTest, CleansMarkdownForSpeech) {
  // A fenced block and a bare address vanish whole, while a link keeps its label. The gaps they
  // leave are then closed, which gives "See the guide at now." A dash is a bullet only with a
  // space after it, so "-third" keeps its dash.
  const std::pair<QString, QString> cases[] = {
      {"```js\nlet a = 1;\n```\nhttps://example.com/page", ""},
      {"See [the guide](https://docs.example/x) at https://docs.example/y now.", "See the guide at now."},
      {"**Bold** _it_ `code` # Title ~gone~", "Bold it code Title gone"},
      {"- first\n  • second\n-third", "first second -third"},
      {"  many   spaces\n\nand lines ", "many spaces and lines"},
  };
  for (const auto& [text, spoken] : cases) {
    EXPECT_EQ(TtsService::cleanTextForSpeech(text), spoken) << text.toStdString();
  }
}

TEST_F(TtsServiceTest, SpeaksWithTheDeviceVoiceUntilTheUtteranceEnds) {
  make();
  EXPECT_EQ(service_->state().settings.engine, "device") << "the voice this platform plays is the default";
  auto done = startSpeaking("Hello **there**", "m1");
  EXPECT_EQ(engine_->spoken(), QStringList({"Hello there"}));
  EXPECT_EQ(engine_->language(), "hi-IN");
  EXPECT_FALSE(*done);
  engine_->finish();
  EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, test::kEventWaitMs));
  EXPECT_FALSE(service_->state().speaking);
  EXPECT_FALSE(service_->state().lastError);

  // Nothing left to say: nothing spoken, nothing reported.
  test::runTask(service_->speak("```\ncode\n``` https://only.example/a", "m2"));
  // The speak above returned without a finish() from the engine, and the count still stands at the
  // one utterance from before.
  EXPECT_EQ(engine_->spoken().size(), 1);
  EXPECT_FALSE(service_->state().speaking);
  EXPECT_FALSE(service_->state().lastError);
}

TEST_F(TtsServiceTest, TheSameMessageTwiceStopsIt) {
  make();
  auto done = startSpeaking("Hello", "m1");
  // The id decides, so this call acts as a stop: it returns without speaking, and the first, still
  // pending call ends as well.
  test::runTask(service_->speak("Hello", "m1"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, test::kEventWaitMs));
  EXPECT_EQ(engine_->spoken().size(), 1);
  EXPECT_FALSE(service_->state().speaking);
}

TEST_F(TtsServiceTest, AnotherMessageReplacesThePlayingOne) {
  make();
  auto first = startSpeaking("Alpha", "a");
  auto second = startSpeaking("Beta", "b");
  EXPECT_TRUE(QTest::qWaitFor([&] { return *first; }, test::kEventWaitMs));
  EXPECT_EQ(service_->state().speakingMessageId, "b");
  // Every start is preceded by an idle state, even the first when nothing was playing. The second
  // idle shows that "a" had ended before "b" began.
  EXPECT_EQ(seen_, QStringList({"idle", "a", "idle", "b"}));
  engine_->finish();
  EXPECT_TRUE(QTest::qWaitFor([&] { return *second; }, test::kEventWaitMs));
  EXPECT_EQ(seen_.last(), "idle");
}

TEST_F(TtsServiceTest, StopDuringASpeakEndsIt) {
  make();
  auto done = startSpeaking("Alpha", "a");
  test::runTask(service_->stop());
  EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, test::kEventWaitMs));
  EXPECT_FALSE(service_->state().speaking);
  // Being stopped is not a failure, so no sentence is left for the user.
  EXPECT_FALSE(service_->state().lastError);
}

TEST_F(TtsServiceTest, FailuresLeaveTheirSentence) {
  make(QStringLiteral("sarvam"));
  test::runTask(service_->speak("Hello", "m1"));
  EXPECT_EQ(service_->state().lastError, QString::fromUtf8(TtsService::kCloudVoiceOnly));
  // The message id is heard twice before idle, so a listener must cope with a repeated state for
  // the same message.
  EXPECT_EQ(seen_, QStringList({"idle", "m1", "m1", "idle"}));
  EXPECT_TRUE(engine_->spoken().isEmpty());

  test::runTask(service_->configure({.engine = QStringLiteral("device")}));
  engine_->setAvailable(false);
  test::runTask(service_->speak("Hello", "m2"));
  EXPECT_EQ(service_->state().lastError, QString::fromUtf8(TtsService::kNoDeviceVoice));

  // Without a sound output that answers the synthesiser would start and never end: the speak ends at once
  // instead, saying which.
  engine_->setAvailable(true);
  const struct {
    SoundOutput output;
    const char* sentence;
  } outputs[] = {{SoundOutput::none, TtsService::kNoSoundOutput},
                 {SoundOutput::unanswered, varnel::platform::kSoundOutputUnanswered}};
  for (const auto& row : outputs) {
    engine_->setSoundOutput(row.output);
    test::runTask(service_->speak("Hello", "m2"));
    EXPECT_EQ(service_->state().lastError, QString::fromUtf8(row.sentence));
    EXPECT_FALSE(service_->state().speaking);
    EXPECT_TRUE(engine_->spoken().isEmpty());
  }

  engine_->setSoundOutput(SoundOutput::present);
  auto done = startSpeaking("Hello", "m3");
  // The utterance had already begun, so this gives the general playback sentence and not one of
  // the start-up ones above.
  engine_->fail();
  EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, test::kEventWaitMs));
  EXPECT_EQ(service_->state().lastError, "Voice playback failed. Try again.");
}

// A synthesiser waiting on a sound output that took its connection and never answers does not begin.
TEST_F(TtsServiceTest, ASynthesiserThatNeverStartsFailsAfterFiveSeconds) {
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  // The engine takes the text but reports no start. speakToEnd is called directly here, without
  // the service around it.
  engine_->setSilent(true);
  bool failed = false;
  [](std::shared_ptr<FakeTextToSpeechEngine> engine, bool& failed) -> QCoro::Task<> {
    try {
      co_await varnel::platform::speakToEnd(engine, QStringLiteral("Hello"));
    } catch (const foundation::StateError& error) {
      failed = error.message() == QString::fromUtf8(varnel::platform::kSoundOutputUnanswered);
    }
  }(engine_, failed);
  // 4900 and 100 make the full 5000 ms. The flag is read straight after each step with no event
  // loop turn between, so the timer has to resume the coroutine inside advance().
  timers.advance(4900ms);
  EXPECT_FALSE(failed);
  timers.advance(100ms);
  EXPECT_TRUE(failed);
}

// A synthesiser without a sound output starts and never ends: Listen must not stay on "Stop" for good.
TEST_F(TtsServiceTest, AnUtteranceThatNeverEndsFailsPastTheLongestItCouldTake) {
  // Installed before make(), so that the service's timers run on the fake clock from the
  // beginning.
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  make();
  auto done = startSpeaking("Hello", "m4");
  const auto limit = varnel::platform::speakingLimit(QStringLiteral("Hello"));
  EXPECT_GE(limit, 30s);

  timers.advance(limit - 1ms);
  EXPECT_FALSE(*done);
  EXPECT_TRUE(service_->state().speaking);
  // Starting an utterance may already have stopped the engine, so the later check compares with
  // this count and not with zero.
  const int stopsBefore = engine_->stops();
  timers.advance(1ms);
  EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, test::kEventWaitMs));
  EXPECT_FALSE(service_->state().speaking);
  EXPECT_EQ(service_->state().lastError, "Voice playback failed. Try again.");
  EXPECT_GT(engine_->stops(), stopsBefore) << "the synthesiser lets go of the utterance";
}

TEST(SpeakingLimitTest, GrowsWithTheText) {
  // The extra 7995 letters must add more than 1800 seconds, which is over 0.22 seconds for each.
  EXPECT_GT(varnel::platform::speakingLimit(QString(8000, QLatin1Char('a'))),
            varnel::platform::speakingLimit(QStringLiteral("Hello")) + 30min);
}

TEST_F(TtsServiceTest, ConfigureStopsForEveryChangeButTurningAutomaticReadingOn) {
  make();
  auto done = startSpeaking("Alpha", "a");
  test::runTask(service_->configure({.autoSpeak = true}));
  EXPECT_TRUE(service_->state().speaking);
  EXPECT_EQ(prefs_.getBool("voice.auto"), true);
  // Only autoSpeak was given, yet the default speaker is in the store as well.
  EXPECT_EQ(prefs_.getString("voice.speaker"), "shubh");

  test::runTask(service_->configure({.language = QStringLiteral("en-IN")}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, test::kEventWaitMs));
  EXPECT_EQ(prefs_.getString("voice.language"), "en-IN");

  done = startSpeaking("Beta", "b");
  // Turning automatic reading off silences what is playing, whereas turning it on above left
  // "Alpha" running.
  test::runTask(service_->configure({.autoSpeak = false}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, test::kEventWaitMs));
}

TEST_F(TtsServiceTest, AFailedSettingsWriteIsReportedAndTheNewValuesStay) {
  make();
  prefs_.setFailWrites(true);
  try {
    test::runTask(service_->configure({.voice = QStringLiteral("ritu")}));
    ADD_FAILURE() << "no failure";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), "Voice settings could not be saved.");
  }
  // The exception tells the caller that saving failed, but the choice stays in the state for this
  // session.
  EXPECT_EQ(service_->state().settings.voice, "ritu");
}

TEST(TtsProviderTest, SwitchingCloudAiOffStopsACloudVoiceButNotADeviceOne) {
  test::AppContainer app;
  foundation::ProviderContainer container;
  app.installOn(container);
  auto engine = std::make_shared<FakeTextToSpeechEngine>();
  // Has to come before the first read of ttsServiceProvider, or the service would be built without
  // the fake engine.
  container.overrideWith(
      varnel::services::textToSpeechEngineProvider,
      [engine](foundation::Ref&) -> varnel::platform::TextToSpeechEnginePtr { return engine; });
  const auto privacy = container.read(varnel::app::privacySettingsProvider);
  test::runTask(privacy->ready());
  const auto tts = container.read(varnel::services::ttsServiceProvider);
  const auto cloudAi = [&](bool on) {
    varnel::PrivacySettingsChanges changes;
    changes.cloudAiEnabled = on;
    test::runTask(privacy->update(changes));
  };

  test::runTask(tts->configure({.engine = QStringLiteral("device")}));
  [](std::shared_ptr<TtsService> service) -> QCoro::Task<> { co_await service->speak("Hello", "m1"); }(tts);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tts->state().speaking; }, test::kEventWaitMs));
  const int stops = engine->stops();
  cloudAi(false);
  // Nothing should happen here, so there is no event to wait for. The 20 ms turn the event loop
  // long enough for an unwanted stop to show.
  QTest::qWait(20);
  EXPECT_TRUE(tts->state().speaking);
  EXPECT_EQ(engine->stops(), stops);

  cloudAi(true);
  test::runTask(tts->configure({.engine = QStringLiteral("sarvam")}));
  // Taken after configure, which stops the engine itself when the voice changes. Exactly one more
  // stop must then come from the privacy switch, although nothing is being spoken.
  const int cloudStops = engine->stops();
  cloudAi(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return engine->stops() == cloudStops + 1; }, test::kEventWaitMs));
}

}  // namespace
