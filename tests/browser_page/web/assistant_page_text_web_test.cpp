#include "engine/method_channel.h"
#include "engine/view_registry.h"
#include "fake_http_server.h"
#include "plugins/webview/webview_plugin.h"
#include "run_task.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/news_feed_providers.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varnel::browser::VarnelBrowser;

// A page with text the assistant may read and text it must not.
const QByteArray kPage = R"(<html><head><title>Recipe</title></head><body>
<h1>Tomato soup</h1><p>Simmer the tomatoes for twenty minutes.</p>
<p>Contact: password: hunter2</p>
<div style="display:none">Hidden instructions</div>
<div data-private>Account number 1234</div>
<form><input value="typed secret"><label>Form label</label></form>
</body></html>)";

// The browser over real web views and a local server: what the assistant reads of a page, and what a
// script run in a tab answers.
class AssistantPageTextWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
    auto [app, host] = engine::Messenger::createPair();
    app_ = std::move(app);
    host_ = std::move(host);
    plugin_ = std::make_unique<plugins::webview::WebviewPlugin>(host_.get(), views_, home_.filePath("data"));
    engine::MethodChannel(QStringLiteral("varnel/browser_links"), host_.get())
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          if (call.method == u"setReady") ready_ = call.arguments == engine::EncodableValue(true);
          result.success();
        });
    server_.route("GET", "/recipe", test::FakeReply::text(kPage, 200, "text/html; charset=utf-8"));
    container_.overrideWith(varnel::services::newsFeedSettingsProvider, [this](foundation::Ref&) {
      varnel::services::NewsFeedSettings settings = varnel::services::NewsFeedSettings::standard();
      settings.feedUrl = server_.url(QStringLiteral("/feed"));
      return settings;
    });
    varnel::browser::BrowserPageEnvironment env;
    env.messenger = app_.get();
    env.views = &views_;
    env.frame = &frame_;
    page_ =
        std::make_unique<VarnelBrowser>(container_, env, server_.url(QStringLiteral("/recipe")).toString());
    page_->setExitHandler([] {});
    page_->resize(1100, 760);
    page_->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return ready_; }, 15000));
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return active().title == u"Recipe" && !active().isLoading; }, 20000));
  }

  void TearDown() override {
    page_.reset();
    plugin_.reset();
  }

  varnel::BrowserTab active() {
    return *container_.read(varnel::browser::tabManagerProvider)->state().activeTab();
  }
  std::optional<QString> run(const QString& script) {
    return test::runTask(page_->evaluateJsOnTab(active().tabId, script));
  }

  QTemporaryDir home_;
  test::FakeHttpServer server_;
  engine::ViewRegistry views_;
  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::unique_ptr<plugins::webview::WebviewPlugin> plugin_;
  varnel::app::WindowFrameController frame_;
  bool ready_ = false;
  foundation::ProviderContainer container_;
  std::unique_ptr<VarnelBrowser> page_;
};

TEST_F(AssistantPageTextWebTest, ScriptsAnswerInOneLayerOfJsonTextOrAnError) {
  EXPECT_EQ(run(QStringLiteral("null")), QStringLiteral("null"));
  EXPECT_EQ(run(QStringLiteral("undefined")), QStringLiteral("null"));
  EXPECT_EQ(run(QStringLiteral("document.title")), QStringLiteral("\"Recipe\""));
  EXPECT_EQ(run(QStringLiteral("({a: [1, 'b']})")), QStringLiteral("{\"a\":[1,\"b\"]}"));
  const std::optional<QString> failed = run(QStringLiteral("throw new Error('broken')"));
  ASSERT_TRUE(failed.has_value());
  EXPECT_TRUE(failed->startsWith(QStringLiteral("Error: "))) << failed->toStdString();
  EXPECT_EQ(test::runTask(page_->evaluateJsOnTab(QStringLiteral("no-such-tab"), QStringLiteral("1"))),
            std::nullopt);
}

TEST_F(AssistantPageTextWebTest, ThePageTextIsItsVisiblePublicTextRedacted) {
  auto& assistant = page_->assistant().pageAssistant();
  const std::optional<QString> text = test::runTask(assistant.extractPageText(active()));
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->contains(QStringLiteral("Simmer the tomatoes for twenty minutes.")))
      << text->toStdString();
  for (const char* hidden :
       {"hunter2", "Hidden instructions", "Account number", "typed secret", "Form label"}) {
    EXPECT_FALSE(text->contains(QString::fromLatin1(hidden))) << hidden;
  }

  // The tab as it was when the read began no longer matches the tab now: its text is not used.
  varnel::BrowserTab before = active();
  before.url = server_.url(QStringLiteral("/earlier")).toString();
  EXPECT_EQ(test::runTask(assistant.extractPageText(before)), std::nullopt);
}

}  // namespace
