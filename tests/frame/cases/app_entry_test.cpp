#include "engine/engine.h"
#include "event_wait.h"
#include "fake_host.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
    // A fresh profile would start with onboarding; these tests need the browser.
    QDir(home_.path()).mkpath("config/varnel");
    QFile preferences(home_.filePath("config/varnel/preferences.json"));
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write(R"({"varnel_onboarding_version": 1})");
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
  // A stored text scale reaches the fonts the screens built for themselves.
  QFile preferences(home_.filePath(QStringLiteral("config/varnel/preferences.json")));
  ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
  preferences.write(R"({"varnel_onboarding_version": 1, "varnel_appearance_text_scale_v1": 1.3})");
  preferences.close();
  const auto engine = start({"HTTPS://A.Example:443/start"}, true);
  ASSERT_TRUE(QTest::qWaitFor([this] { return readySaid(true); }, test::kEventWaitMs));
  auto* field = engine->view()->findChild<QWidget*>("browser-address-field");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([field] { return field->font().pixelSize() == 20; }, test::kEventWaitMs))
      << "15 px at 1.3: " << field->font().pixelSize();

  // The launch address opened in the restored tab, which got a web view of its own.
  auto* browser = engine->view()->findChild<QWidget*>("varnel-browser");
  ASSERT_NE(browser, nullptr);
  const auto views = [browser] {
    return browser->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^engine-")));
  };
  EXPECT_EQ(views().size(), 1);
  // The frame came on: the browser draws its own caption.
  EXPECT_NE(engine->view()->findChild<QWidget*>("window-caption-bar"), nullptr);
  EXPECT_EQ(frame_->calls.front().method, "initialize");

  EXPECT_NO_THROW(test::runTask(links_->channel().invokeMethod("open", "https://b.example/")));
  // The handed-over link opened a second tab beside the first, which keeps its page.
  EXPECT_EQ(views().size(), 2);
}

}  // namespace
