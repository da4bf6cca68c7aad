/*
 * Drives the speech engine against a daemon that accepts connections and stays silent, to show
 * that speaking and stopping do not hold up the caller. The fixture opens the socket and points
 * SPEECHD_ADDRESS at it before the test builds the engine, so the connection goes there.
 */
#include "varnel_platform/qt_text_to_speech_engine.h"
#include "event_wait.h"
#include "temp_dir.h"

#include <QLocalServer>
#include <QTest>
#include <QTextToSpeech>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varnel::platform::QtTextToSpeechEngine;
using varnel::platform::TextToSpeechState;

// A speech daemon that takes the connection and never answers, as one does while it shuts down: the
// speech library then waits for its greeting without end.
class SilentSpeechDaemonTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
      GTEST_SKIP() << "no Speech Dispatcher plugin for Qt TextToSpeech";
    ASSERT_TRUE(daemon_.listen(path(QStringLiteral("speechd.sock"))));
    saved_ = qgetenv("SPEECHD_ADDRESS");
    qputenv("SPEECHD_ADDRESS", "unix_socket:" + daemon_.fullServerName().toUtf8());
  }
  void TearDown() override {
    qputenv("SPEECHD_ADDRESS", saved_);
    TempDirTest::TearDown();
  }

  QLocalServer daemon_;
  QByteArray saved_;
};

TEST_F(SilentSpeechDaemonTest, ReadingAloudLeavesTheCallersThreadFree) {
  auto engine = std::make_unique<QtTextToSpeechEngine>();
  ASSERT_TRUE(engine->available());
  engine->setLanguage(QStringLiteral("en-IN"));
  engine->say(QStringLiteral("Hello"));
  engine->stop();

  // A zero timer fires on the next pass of the event loop, so the flag stays false if this thread
  // is held.
  bool turned = false;
  QTimer::singleShot(0, [&turned] { turned = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return turned; }, test::kEventWaitMs)) << "the event loop turns";
  // Without this check the test could pass without the daemon ever being reached.
  EXPECT_TRUE(QTest::qWaitFor([this] { return daemon_.hasPendingConnections(); }, test::kEventWaitMs))
      << "the synthesiser did connect, on its own thread";
  EXPECT_EQ(engine->state(), TextToSpeechState::ready) << "nothing was said";
  // Destroyed while the greeting is still outstanding, so a destructor that waited for it would
  // hang here.
  engine.reset();
}

}  // namespace
