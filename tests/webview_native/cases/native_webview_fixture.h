#pragma once

#include "engine/messenger.h"
#include "engine/view_registry.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "plugins/webview/refused_scheme_handler.h"
#include "plugins/webview/webview_plugin.h"
#include "run_task.h"
#include "webview_windows/webview_controller.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <memory>
#include <vector>

namespace test {

// The app's controller talking to the real native side over a messenger pair, with pages served by the
// fake HTTP server. Each test gets its own data folder, so the regular profile starts empty.
class NativeWebviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dataDir_.isValid());
    auto [app, host] = engine::Messenger::createPair();
    app_ = std::move(app);
    host_ = std::move(host);
    plugin_ = std::make_unique<plugins::webview::WebviewPlugin>(host_.get(), views_, dataDir_.path());
  }

  void TearDown() override {
    for (auto& controller : controllers_) {
      if (!controller->isDisposed() && controller->textureId() != 0) {
        runTask(controller->dispose());
      }
    }
    controllers_.clear();
    plugin_.reset();
  }

  std::shared_ptr<webview_windows::WebviewController> createView(bool inPrivate = false) {
    auto controller = std::make_shared<webview_windows::WebviewController>(app_.get());
    runTask(controller->initialize(inPrivate));
    controllers_.push_back(controller);
    return controller;
  }

  // The native widget, shown on the screen so that it paints and takes input.
  QWebEngineView* shownView(const webview_windows::WebviewController& controller) {
    auto* view = qobject_cast<QWebEngineView*>(views_.view(controller.textureId()));
    view->resize(800, 600);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view, test::kEventWaitMs));
    return view;
  }

  static bool waitFor(const std::function<bool()>& condition, int timeoutMs = test::kEventWaitMs) {
    return QTest::qWaitFor(condition, timeoutMs);
  }

  QString dataPath(const QString& name) const { return dataDir_.filePath(name); }

  FakeHttpServer server_;
  engine::ViewRegistry views_;

 private:
  QTemporaryDir dataDir_;
  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::unique_ptr<plugins::webview::WebviewPlugin> plugin_;
  std::vector<std::shared_ptr<webview_windows::WebviewController>> controllers_;
};

inline FakeReply html(const QByteArray& body) {
  return FakeReply::text(body, 200, "text/html; charset=utf-8");
}

}  // namespace test

namespace test {

// Custom schemes must be known before the application object exists, as the host arranges in main().
inline const bool kSchemesRegistered = [] {
  plugins::webview::RefusedSchemeHandler::registerSchemes();
  return true;
}();

}  // namespace test
