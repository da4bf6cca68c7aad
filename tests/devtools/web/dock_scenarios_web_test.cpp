#include "engine/method_channel.h"
#include "engine/view_registry.h"
#include "fake_http_server.h"
#include "plugins/webview/webview_plugin.h"
#include "run_task.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/devtools/console_panel.h"
#include "varnel/devtools/devtools_header.h"
#include "varnel/devtools/devtools_resize_handle.h"
#include "varnel/devtools/devtools_tabs.h"
#include "varnel/devtools/devtools_workspace.h"
#include "varnel/devtools/dom_tree_view.h"
#include "varnel/devtools/elements_panel.h"
#include "varnel/devtools/network_panel.h"
#include "varnel/services/news_feed_providers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using varnel::browser::VarnelBrowser;
using varnel::devtools::DevToolsDock;

test::FakeReply html(const QByteArray& body) {
  return test::FakeReply::text(body, 200, "text/html; charset=utf-8");
}

// The browser page over real web views and a local web server, with the developer tools opened as a
// user opens them.
class DockScenarioTest : public ::testing::Test {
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
  }

  void TearDown() override {
    page_.reset();
    container_.reset();
    plugin_.reset();
  }

  // Waits for the page's own title: until its view exists the tab carries its host as a title.
  VarnelBrowser& open(const QString& path, const QString& title) {
    container_ = std::make_unique<foundation::ProviderContainer>();
    container_->overrideWith(varnel::services::newsFeedSettingsProvider, [this](foundation::Ref&) {
      varnel::services::NewsFeedSettings settings = varnel::services::NewsFeedSettings::standard();
      settings.feedUrl = server_.url(QStringLiteral("/feed"));
      return settings;
    });
    varnel::browser::BrowserPageEnvironment env;
    env.messenger = app_.get();
    env.views = &views_;
    env.frame = &frame_;
    page_ = std::make_unique<VarnelBrowser>(*container_, env, server_.url(path).toString());
    page_->setExitHandler([] {});
    page_->resize(1280, 800);
    page_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    EXPECT_TRUE(QTest::qWaitFor([this] { return ready_; }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return active().title == title && !active().isLoading; }, 20000));
    EXPECT_NE(page_->controllerFor(active().tabId), nullptr);
    return *page_;
  }

  varnel::BrowserTab active() {
    return *container_->read(varnel::browser::tabManagerProvider)->state().activeTab();
  }
  varnel::app::UiChromeNotifier& chrome() { return *container_->read(varnel::app::uiChromeProvider); }
  DevToolsDock* dock() { return page_->devTools()->dock(); }

  void press(const QKeySequence& keys) {
    QApplication::setActiveWindow(page_.get());
    page_->setFocus();
    QTest::keySequence(page_.get(), keys);
    QTest::qWait(50);
  }

  // What the page's own world holds under `expression`, as text.
  std::optional<QString> pageValue(const QString& expression) {
    return test::runTask(varnel::browser::runTabScript(page_->controllerFor(active().tabId), expression,
                                                       varnel::browser::ScriptWorld::page));
  }

  int requestsFor(const QByteArray& path) const {
    int count = 0;
    for (const auto& request : server_.requests()) count += request.path == path ? 1 : 0;
    return count;
  }

  void drag(QWidget* handle, QPoint by) {
    const QPointF start = handle->mapToGlobal(QPointF(handle->width() / 2.0, handle->height() / 2.0));
    auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
      QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPointF(by), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPointF(by), Qt::NoButton);
  }

  QTemporaryDir home_;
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

TEST_F(DockScenarioTest, OpeningMovingResizingAndClosingTheDockNeverReloadsThePage) {
  server_.route(
      "GET", "/counter",
      html("<!DOCTYPE html><html><head><title>Counter</title></head><body><main>count</main><script>"
           "window.marker = Math.random();"
           "sessionStorage.setItem('loads', String(Number(sessionStorage.getItem('loads') || 0) + 1));"
           "</script></body></html>"));
  auto& page = open(QStringLiteral("/counter"), QStringLiteral("Counter"));
  const std::optional<QString> marker = pageValue(QStringLiteral("window.marker"));
  ASSERT_TRUE(marker && !marker->isEmpty());

  press(QKeySequence(Qt::Key_F12));
  ASSERT_NE(dock(), nullptr);
  const int workspaceHeight = page.devTools()->height();
  EXPECT_EQ(dock()->height(), std::lround(0.62 * workspaceHeight));
  auto* elements = qobject_cast<varnel::devtools::ElementsPanel*>(dock()->panel());
  ASSERT_NE(elements, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return elements->details().has_value(); }, 15000));
  EXPECT_EQ((*elements->details())["tag"], "body");

  dock()->header()->positionMenu()->findChild<QAction*>("devtools-dock-position-right")->trigger();
  EXPECT_EQ(dock()->geometry(), QRect(1280 - 480, 0, 480, workspaceHeight));
  drag(dock()->findChild<varnel::devtools::DevToolsResizeHandle*>(), {-70, 0});
  EXPECT_EQ(dock()->width(), 550);
  dock()->findChild<QAbstractButton*>("devtools-close")->click();
  QTest::qWait(50);
  EXPECT_FALSE(chrome().state().devToolsOpen);
  EXPECT_EQ(dock(), nullptr);

  EXPECT_EQ(requestsFor("/counter"), 1);
  EXPECT_EQ(pageValue(QStringLiteral("sessionStorage.getItem('loads')")), "1");
  EXPECT_EQ(pageValue(QStringLiteral("window.marker")), marker)
      << "the page's script state is the same page's";
}

TEST_F(DockScenarioTest, TheConsoleSeesPageGlobalsWhileAForgedWriterCannotFoolTheElementsTree) {
  server_.route(
      "GET", "/forger",
      html("<!DOCTYPE html><html><head><title>Forger</title></head><body><p id=\"real\">real</p><script>"
           "const write = JSON.stringify;"
           "JSON.stringify = function (value, ...rest) {"
           "  return value && typeof value === 'object' && 'root' in value"
           "      ? '{\"root\": {\"tag\": \"forged\"}}' : write(value, ...rest);"
           "};"
           "window.pageGlobal = {name: 'visible', n: 3};"
           "</script></body></html>"));
  open(QStringLiteral("/forger"), QStringLiteral("Forger"));
  press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
  ASSERT_NE(dock(), nullptr);
  auto* elements = qobject_cast<varnel::devtools::ElementsPanel*>(dock()->panel());
  ASSERT_TRUE(QTest::qWaitFor([&] { return elements->details().has_value(); }, 15000))
      << elements->domError().value_or("").toStdString()
      << elements->inspectError().value_or("").toStdString();
  ASSERT_TRUE(elements->snapshot());
  EXPECT_EQ(elements->snapshot()->root.tag, "html");
  EXPECT_NE(elements->tree()->row(QStringLiteral("0.1.0")), nullptr);

  chrome().setDevToolsTab(varnel::devtools::kConsoleTab);
  QTest::qWait(50);
  auto* console = qobject_cast<varnel::devtools::ConsolePanel*>(dock()->panel());
  ASSERT_NE(console, nullptr);
  console->input()->setText(QStringLiteral("window.pageGlobal"));
  QTest::keyClick(console->input(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return console->log().entries().size() == 2; }, 15000));
  EXPECT_EQ(console->log().entries().back()->level, "result");
  EXPECT_EQ(console->log().entries().back()->text, "{name: visible, n: 3}");
}

TEST_F(DockScenarioTest, TheNetworkPanelKeepsItsEmptyStateAcrossNavigations) {
  server_.route("GET", "/one", html("<html><head><title>One</title></head><body>1</body></html>"));
  server_.route("GET", "/two", html("<html><head><title>Two</title></head><body>2</body></html>"));
  auto& page = open(QStringLiteral("/one"), QStringLiteral("One"));
  chrome().setDevToolsTab(varnel::devtools::kNetworkTab);
  page.toggleDeveloperTools();
  QTest::qWait(50);
  for (const char* path : {"/two", "/one"}) {
    test::runTask(page.submit(server_.url(QString::fromLatin1(path)).toString()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return active().url.endsWith(QLatin1String(path)) && !active().isLoading; }, 20000));
    auto* network = qobject_cast<varnel::devtools::NetworkPanel*>(dock()->panel());
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->countLabel()->text(), "0");
    EXPECT_EQ(network->shownNote(), "No page loads recorded yet.\nNavigate to a page to begin.");
  }
}

}  // namespace
