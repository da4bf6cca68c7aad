/*
 * Starts an engine on small libraries and checks a working start as well as several failing ones.
 * A start loads a library, calls its entry point and hands it a context; afterwards the test talks
 * to the app over method channels. Failures arrive as EngineStartError, which startFailure turns
 * into text to compare.
 */
#include "engine/engine.h"
#include "engine/engine_start_error.h"
#include "engine/method_channel.h"
#include "event_wait.h"
#include "run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using engine::EncodableList;
using engine::EncodableValue;

namespace {

// Runs start() and gives the failure's text, empty when it started.
QString startFailure(engine::Engine& engine) {
  // Empty text stands for success. Any other exception type passes through and fails the test.
  try {
    engine.start();
    return {};
  } catch (const engine::EngineStartError& error) {
    return QString::fromUtf8(error.what());
  }
}

TEST(EngineTest, LoadsTheAppFromTheDataFolderAndHandsItTheContext) {
  QTemporaryDir dir;
  ASSERT_TRUE(QFile::copy(ENGINE_TEST_APP, dir.filePath("app.so")));
  engine::Engine engine({dir.path(), {"https://a.example/", "second"}, {}});
  bool started = false;
  // The app sends started from inside its entry point, so the handler is in place before start()
  // runs.
  engine::MethodChannel("test/host", engine.hostMessenger())
      .setMethodCallHandler([&started](const engine::MethodCall& call, const engine::MethodResult& result) {
        started = call.method == "started";
        result.success();
      });

  ASSERT_EQ(startFailure(engine), QString());
  ASSERT_TRUE(QTest::qWaitFor([&started] { return started; }, test::kEventWaitMs));

  const EncodableValue description =
      test::runTask(engine::MethodChannel("test/app", engine.hostMessenger()).invokeMethod("describe"));
  EXPECT_EQ(*description.lookup("arguments"), EncodableValue(EncodableList{"https://a.example/", "second"}));
  EXPECT_EQ(*description.lookup("dataFolder"), EncodableValue(dir.path()));
  // The app sees a view although the test supplied none.
  EXPECT_EQ(*description.lookup("hasView"), EncodableValue(true));
}

TEST(EngineTest, AMissingLibraryIsAClearFailure) {
  QTemporaryDir dir;
  engine::Engine engine({dir.path(), {}, {}});
  const QString failure = startFailure(engine);
  EXPECT_TRUE(failure.contains(dir.filePath("app.so"))) << failure.toStdString();
  EXPECT_TRUE(failure.contains("does not exist")) << failure.toStdString();
}

TEST(EngineTest, ALibraryWithoutTheEntryPointIsAClearFailure) {
  // The third option names the library directly, so the data folder can stay empty.
  engine::Engine engine({{}, {}, ENGINE_TEST_NO_ENTRY});
  const QString failure = startFailure(engine);
  EXPECT_TRUE(failure.contains("varnel_app_main")) << failure.toStdString();
}

TEST(EngineTest, AnEntryThatFailsIsAFailure) {
  engine::Engine engine({{}, {"--fail"}, ENGINE_TEST_APP});
  // The app returns 3 when its arguments contain --fail, and the failure text must repeat that
  // status.
  EXPECT_TRUE(startFailure(engine).contains("status 3"));
}

TEST(EngineTest, ADamagedLibraryIsAClearFailure) {
  QTemporaryDir dir;
  QFile file(dir.filePath("app.so"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a library");
  // Closing flushes the buffered text, so the loader finds a file that exists but is no library.
  file.close();
  engine::Engine engine({dir.path(), {}, {}});
  EXPECT_TRUE(startFailure(engine).contains("could not be loaded"));
}

}  // namespace
