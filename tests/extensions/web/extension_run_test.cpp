#include "engine/method_channel.h"
#include "engine/view_registry.h"
#include "fake_http_server.h"
#include "foundation/preferences/file_preference_store.h"
#include "plugins/webview/webview_plugin.h"
#include "run_task.h"
#include "varnel/app/built_in_extensions.h"
#include "varnel/app/extension_manager_notifier.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/news_feed_providers.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varnel::ExtensionManifest;
using varnel::ExtensionPermission;
using varnel::app::BuiltInExtensions;
using varnel::app::ExtensionManagerNotifier;
using varnel::browser::TabManager;
using varnel::browser::VarnelBrowser;

test::FakeReply page(const QByteArray& title) {
  return test::FakeReply::text("<html><head><title>" + title + "</title></head><body><h1>" + title +
                                   "</h1><a href=\"/a\">a link</a></body></html>",
                               200, "text/html; charset=utf-8");
}

ExtensionManifest userExtension(const QString& id, const QString& pattern, const QString& script) {
  return ExtensionManifest{.id = id,
                           .name = id,
                           .version = QStringLiteral("1.0.0"),
                           .author = QStringLiteral("You"),
                           .permissions = {ExtensionPermission::activeTab},
                           .hostPermissions = {pattern},
                           .contentScript = script};
}

// The browser page over real web views, a preference file in a temporary folder and a local web server;
// "restarting" builds a new provider container and page over the same files.
class ExtensionRunTest : public ::testing::Test {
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
    for (const QByteArray path : {"/a", "/b", "/c"}) server_.route("GET", path, page("Page " + path.mid(1)));
    // A preference file of this test's own: the shared store would keep what earlier tests wrote.
    prefs_ = std::make_unique<foundation::FilePreferenceStore>(home_.filePath(QStringLiteral("prefs.json")));
    foundation::PreferenceStore::setSource([prefs = prefs_.get()] { return handOver(prefs); });
  }

  void TearDown() override {
    page_.reset();
    container_.reset();
    plugin_.reset();
    foundation::PreferenceStore::setSource({});
  }

  static QCoro::Task<foundation::PreferenceStore*> handOver(foundation::PreferenceStore* prefs) {
    co_return prefs;
  }

  VarnelBrowser& open(const QString& launchUrl) {
    page_.reset();
    container_ = std::make_unique<foundation::ProviderContainer>();
    container_->overrideWith(varnel::services::newsFeedSettingsProvider, [this](foundation::Ref&) {
      varnel::services::NewsFeedSettings settings = varnel::services::NewsFeedSettings::standard();
      settings.feedUrl = server_.url(QStringLiteral("/feed"));
      return settings;
    });
    ready_ = false;
    varnel::browser::BrowserPageEnvironment env;
    env.messenger = app_.get();
    env.views = &views_;
    env.frame = &frame_;
    page_ = std::make_unique<VarnelBrowser>(*container_, env, launchUrl);
    page_->setExitHandler([] {});
    page_->resize(1000, 700);
    page_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    EXPECT_TRUE(QTest::qWaitFor([this] { return ready_; }, 15000));
    return *page_;
  }

  ExtensionManagerNotifier& extensions() {
    auto manager = container_->read(varnel::app::extensionManagerProvider);
    test::runTask(manager->loaded());
    return *manager;
  }
  TabManager& tabs() { return *container_->read(varnel::browser::tabManagerProvider); }
  varnel::BrowserTab active() { return *tabs().state().activeTab(); }
  bool activeShows(const QString& title) {
    return QTest::qWaitFor([&] { return active().title == title && !active().isLoading; }, 20000);
  }
  QString address(const char* path) const { return server_.url(QString::fromLatin1(path)).toString(); }
  void go(const char* path, const char* title) {
    test::runTask(page_->submit(address(path)));
    ASSERT_TRUE(activeShows(QString::fromLatin1(title)));
  }
  // What an expression gives in the active tab's page, read from the app's own world.
  nlohmann::ordered_json inPage(const QString& expression) {
    const auto controller = page_->controllerFor(active().tabId);
    return controller ? test::runTask(controller->executeScript(expression)) : nlohmann::ordered_json();
  }
  bool becomes(const QString& expression) {
    return QTest::qWaitFor([&] { return inPage(expression) == true; }, 10000);
  }

  QTemporaryDir home_;
  std::unique_ptr<foundation::FilePreferenceStore> prefs_;
  test::FakeHttpServer server_;
  engine::ViewRegistry views_;
  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::unique_ptr<plugins::webview::WebviewPlugin> plugin_;
  varnel::app::WindowFrameController frame_;
  bool ready_ = false;
  std::unique_ptr<foundation::ProviderContainer> container_;
  std::unique_ptr<VarnelBrowser> page_;
};

const QString kNightStyle = QStringLiteral("document.getElementById('__varnel_night') !== null");

TEST_F(ExtensionRunTest, NightTintTintsThePagesLoadedWhileItIsOnAndNothingOnceItIsOff) {
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  EXPECT_EQ(inPage(kNightStyle), false) << "built-ins are off at first";

  test::runTask(extensions().setEnabled(BuiltInExtensions::kNightTintId, true));
  go("/b", "Page b");
  ASSERT_TRUE(becomes(kNightStyle));

  test::runTask(extensions().setEnabled(BuiltInExtensions::kNightTintId, false));
  go("/c", "Page c");
  QTest::qWait(1500);
  EXPECT_EQ(inPage(kNightStyle), false);
}

TEST_F(ExtensionRunTest, AUserExtensionRunsInThePageWorldOnlyOnTheHostsItNames) {
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  test::runTask(
      extensions().addCustom(userExtension(QStringLiteral("user.2"), QStringLiteral("example.com"),
                                           QStringLiteral("document.body.dataset.other = 'ran';"))));
  test::runTask(extensions().addCustom(
      userExtension(QStringLiteral("user.1"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("window.pageWorldMark = 1; document.body.dataset.mine = 'ran';"))));
  go("/b", "Page b");
  ASSERT_TRUE(becomes(QStringLiteral("document.body.dataset.mine === 'ran'")));
  EXPECT_EQ(inPage(QStringLiteral("document.body.dataset.other === undefined")), true);
  EXPECT_EQ(inPage(QStringLiteral("typeof window.pageWorldMark")), "undefined")
      << "the script ran in the page's world, not the app's";
  const auto controller = page_->controllerFor(active().tabId);
  EXPECT_EQ(test::runTask(controller->executeScriptInPageWorld(QStringLiteral("window.pageWorldMark"))), 1);
}

TEST_F(ExtensionRunTest, NothingRunsInAPrivateTab) {
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  test::runTask(extensions().setEnabled(BuiltInExtensions::kNightTintId, true));
  test::runTask(tabs().createTab({.url = address("/b"), .isPrivate = true}));
  ASSERT_TRUE(active().isPrivate);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_->controllerFor(active().tabId) != nullptr; }, 20000));
  ASSERT_TRUE(activeShows(QStringLiteral("Page b")));
  QTest::qWait(1500);
  EXPECT_EQ(inPage(kNightStyle), false);
}

TEST_F(ExtensionRunTest, AnExtensionAddedBeforeARestartIsListedLastSwitchedOnAndRunsOnItsPages) {
  open(address("/a"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page a")));
  ASSERT_TRUE(test::runTask(
      extensions().addCustom(userExtension(QStringLiteral("user.9"), QStringLiteral("*"),
                                           QStringLiteral("document.body.dataset.kept = 'yes';")))));

  open(address("/c"));
  ASSERT_TRUE(activeShows(QStringLiteral("Page c")));
  const auto listed = extensions().state();
  ASSERT_EQ(listed.size(), 4);
  EXPECT_EQ(listed.last().manifest.id, "user.9");
  EXPECT_TRUE(listed.last().enabled);
  EXPECT_TRUE(becomes(QStringLiteral("document.body.dataset.kept === 'yes'")));
}

}  // namespace
