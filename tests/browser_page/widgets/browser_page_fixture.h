#pragma once

#include "fake_webview_hosts.h"
#include "foundation/json.h"
#include "foundation/preferences/memory_preference_store.h"
#include "held_store.h"
#include "run_task.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace test {

// One browser page over an in-memory preference store and the fake web-view host, offscreen.
class BrowserPageTest : public ::testing::Test {
 protected:
  using TabManager = varnel::browser::TabManager;
  using VarnelBrowser = varnel::browser::VarnelBrowser;

  BrowserPageTest()
      : held_(&prefs_),
        store_(std::make_shared<varnel::storage::LocalStore>(held_.source())),
        hosts_(views_),
        frame_(hosts_.appMessenger()) {
    container_.overrideWith(varnel::app::localStoreProvider, [this](foundation::Ref&) { return store_; });
    container_.overrideWith(varnel::browser::tabManagerProvider, [this](foundation::Ref&) {
      return std::make_shared<TabManager>(store_, [this] { return QStringLiteral("t%1").arg(++nextId_); });
    });
    // The home page's settings live in the same store; its news card stays off, so no test reaches out.
    container_.overrideWith(varnel::app::preferenceSourceProvider,
                            [this](foundation::Ref&) { return held_.source(); });
    prefs_.setRaw(QStringLiteral("varnel_live_trends_enabled"), false);
  }

  ~BrowserPageTest() override { page_.reset(); }

  // With `firstFrame`, the session is restored only once the test marks the frame drawn.
  VarnelBrowser& create(std::optional<QString> launchUrl = std::nullopt, int width = 1000,
                        bool framed = false, engine::FirstFrame* firstFrame = nullptr) {
    if (framed) runTask(frame_.initialize());
    varnel::browser::BrowserPageEnvironment env;
    env.messenger = hosts_.appMessenger();
    env.views = &views_;
    env.frame = &frame_;
    env.firstFrame = firstFrame;
    page_ = std::make_unique<VarnelBrowser>(container_, env, std::move(launchUrl));
    page_->setExitHandler([this] { ++exits_; });
    page_->resize(width, 700);
    page_->show();
    return *page_;
  }

  VarnelBrowser& start(std::optional<QString> launchUrl = std::nullopt, int width = 1000,
                       bool framed = false) {
    create(std::move(launchUrl), width, framed);
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return !hosts_.readiness.empty() && hosts_.readiness.back(); }, 5000));
    return *page_;
  }

  // Stores tabs as the preference file holds them: JSON text.
  void storeTabs(const QList<varnel::BrowserTab>& stored) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& tab : stored) list.push_back(tab.toJson());
    prefs_.setRaw(QString::fromLatin1(varnel::storage::LocalStore::kTabsKey), list.dump());
  }

  TabManager& tabs() { return *container_.read(varnel::browser::tabManagerProvider); }
  varnel::BrowserTab active() { return *tabs().state().activeTab(); }
  QString newTab(varnel::browser::NewTab tab = {}) { return runTask(tabs().createTab(std::move(tab))); }

  // Sends the active tab to the address as typed and waits until its view exists.
  std::int64_t browse(const QString& text) {
    runTask(page_->submit(text));
    const QString id = active().tabId;
    EXPECT_TRUE(QTest::qWaitFor([&] { return page_->controllerFor(id) != nullptr; }, 5000));
    FakeWebviewHosts::settle();
    return page_->controllerFor(id)->textureId();
  }

  void key(QKeySequence keys) {
    QTest::keySequence(page_.get(), keys);
    FakeWebviewHosts::settle();
  }

  foundation::MemoryPreferenceStore prefs_;
  HeldStore held_;
  std::shared_ptr<varnel::storage::LocalStore> store_;
  engine::ViewRegistry views_;
  FakeWebviewHosts hosts_;
  varnel::app::WindowFrameController frame_;
  foundation::ProviderContainer container_;
  int nextId_ = 0;
  int exits_ = 0;
  std::unique_ptr<VarnelBrowser> page_;
};

}  // namespace test
