#pragma once

#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "engine/view_registry.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "plugins/adblock/adblock_plugin.h"
#include "plugins/webview/refused_scheme_handler.h"
#include "plugins/webview/webview_plugin.h"
#include "run_task.h"
#include "webview_windows/webview_controller.h"

#include <gtest/gtest.h>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <optional>
#include <vector>

namespace test {

inline const bool kSchemesRegistered = [] {
  plugins::webview::RefusedSchemeHandler::registerSchemes();
  return true;
}();

// The lists switch generic hiding off on 127.0.0.1 and localhost, so fixture pages that need it come from
// a made-up host name, reached through the fake server acting as the application's HTTP proxy (which
// Qt WebEngine follows). The server then sees absolute addresses as request paths.
inline constexpr char kFixtureOrigin[] = "http://ads-fixture.test";

// The ad-block handler over the real library, beside the real web-view plugin, both on the host's end of a
// messenger pair; the test talks to the handler over the app's end as the service does. Pages come from
// the fake HTTP server on 127.0.0.1.
class AdblockPluginTest : public ::testing::Test {
 protected:
  static constexpr int kEngineBuildTimeoutMs = 180000;

  void SetUp() override {
    ASSERT_TRUE(dataDir_.isValid());
    auto [app, host] = engine::Messenger::createPair();
    app_ = std::move(app);
    host_ = std::move(host);
    webviews_ = std::make_unique<plugins::webview::WebviewPlugin>(host_.get(), views_, dataDir_.path());
    library_ = plugins::adblock::AdblockLibrary::load(QStringLiteral(VARNEL_ADBLOCK_LIBRARY_PATH));
    ASSERT_TRUE(library_);
    adblock_ = std::make_unique<plugins::adblock::AdblockPlugin>(host_.get(), library_);
    ASSERT_TRUE(QTest::qWaitFor([this] { return adblock_->engineSettled(); }, kEngineBuildTimeoutMs));
    ASSERT_TRUE(library_->engineReady());
  }

  void TearDown() override {
    for (auto& controller : controllers_) {
      if (!controller->isDisposed() && controller->textureId() != 0) {
        runTask(controller->dispose());
      }
    }
    controllers_.clear();
    adblock_.reset();
    webviews_.reset();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  }

  engine::EncodableValue call(const QString& method, engine::EncodableValue arguments = {}) {
    const engine::MethodChannel channel(plugins::adblock::AdblockPlugin::kChannel, app_.get());
    return runTask(channel.invokeMethod(method, std::move(arguments)));
  }

  void configure(bool enabled, const QStringList& hosts) {
    engine::EncodableList list;
    for (const QString& host : hosts) {
      list.emplace_back(host);
    }
    call(QStringLiteral("configure"),
         engine::EncodableMap{{engine::EncodableValue("enabled"), enabled},
                              {engine::EncodableValue("allowedHosts"), std::move(list)}});
  }

  // A private view made through the app's controller, as a tab makes it (or, given a profile name, as
  // the sign-in dialog makes its view).
  QWebEnginePage* createPage(std::optional<QString> signInProfile = std::nullopt) {
    auto controller = std::make_shared<webview_windows::WebviewController>(app_.get());
    runTask(controller->initialize(true, std::move(signInProfile)));
    controllers_.push_back(controller);
    return webviews_->webview(controller->textureId())->page();
  }

  static QUrl fixtureUrl(const QString& path) { return QUrl(QString::fromLatin1(kFixtureOrigin) + path); }
  static QByteArray fixturePath(const QByteArray& path) { return kFixtureOrigin + path; }

  void proxyThroughServer() {
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server_.port()));
  }

  static bool load(QWebEnginePage* page, const QUrl& url) {
    bool finished = false;
    bool ok = false;
    const auto connection = QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool success) {
      finished = true;
      ok = success;
    });
    page->load(url);
    const bool done = QTest::qWaitFor([&finished] { return finished; }, test::kEventWaitMs);
    QObject::disconnect(connection);
    return done && ok;
  }

  // Runs a script in the isolated world and gives its value.
  static QVariant evaluate(QWebEnginePage* page, const QString& script) {
    bool done = false;
    QVariant value;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& result) {
      value = result;
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&done] { return done; }, test::kEventWaitMs));
    return value;
  }

  engine::Messenger* hostMessenger() const { return host_.get(); }

  FakeHttpServer server_;
  std::shared_ptr<plugins::adblock::AdblockLibrary> library_;
  std::unique_ptr<plugins::adblock::AdblockPlugin> adblock_;

 private:
  QTemporaryDir dataDir_;
  engine::ViewRegistry views_;
  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::unique_ptr<plugins::webview::WebviewPlugin> webviews_;
  std::vector<std::shared_ptr<webview_windows::WebviewController>> controllers_;
};

}  // namespace test
