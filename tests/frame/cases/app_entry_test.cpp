#include "engine/engine.h"
#include "fake_host.h"
#include "run_task.h"

#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using engine::EncodableMap;
using engine::EncodableValue;
using frame_test::FakeHostChannel;

namespace {

// Loads data/app.so as the host does, with fake host ends of the two channels. The library stays loaded
// for the whole process, frame controller included, so the process loads it once.
class AppEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
  }

  std::unique_ptr<engine::Engine> start(QStringList arguments, bool frameServed) {
    auto engine =
        std::make_unique<engine::Engine>(engine::EngineProject{home_.path(), arguments, VARNEL_APP_LIBRARY});
    links_ = std::make_unique<FakeHostChannel>("varnel/browser_links", engine->hostMessenger());
    if (frameServed) {
      frame_ = std::make_unique<FakeHostChannel>("varnel/window_frame", engine->hostMessenger());
      frame_->answer = [](const engine::MethodCall& call, const engine::MethodResult& result) {
        result.success(call.method == "initialize"
                           ? EncodableValue(EncodableMap{{"maximized", false}, {"focused", true}})
                           : EncodableValue());
      };
    }
    engine->start();
    return engine;
  }

  bool readySaid(bool value) const {
    for (const auto& call : links_->calls) {
      if (call.method == "setReady" && call.arguments == EncodableValue(value)) return true;
    }
    return false;
  }

  QTemporaryDir home_;
  std::unique_ptr<FakeHostChannel> links_;
  std::unique_ptr<FakeHostChannel> frame_;
};

TEST_F(AppEntryTest, TheAppOpensTheLaunchAddressSaysReadyAndTakesHandedOverLinks) {
  const auto engine = start({"HTTPS://A.Example:443/start"}, true);
  ASSERT_TRUE(QTest::qWaitFor([this] { return readySaid(true); }, 10000));

  auto* tabs = engine->view()->findChild<QTabWidget*>("browser-tabs");
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabToolTip(0), "https://a.example/start");
  // The frame came on: the browser draws its own caption.
  EXPECT_NE(engine->view()->findChild<QWidget*>("window-caption-bar"), nullptr);
  EXPECT_EQ(frame_->calls.front().method, "initialize");

  EXPECT_NO_THROW(test::runTask(links_->channel().invokeMethod("open", "https://b.example/")));
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabToolTip(1), "https://b.example/");
}

}  // namespace
