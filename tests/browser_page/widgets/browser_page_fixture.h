#pragma once

#include "app_container.h"
#include "event_wait.h"
#include "fake_webview_hosts.h"
#include "foundation/json.h"
#include "foundation/preferences/storage_alerts.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/agent/assistant_permission_request.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"
#include "varnel_platform/fake_known_folders.h"

#include <QTemporaryDir>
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
      : app_([next = 0]() mutable { return QStringLiteral("t%1").arg(++next); }),
        hosts_(views_),
        frame_(hosts_.appMessenger()) {
    app_.installOn(container_);
    // The assistant panel reads the account, whose session lives in secure storage.
    container_.overrideWith(varnel::app::secureStorageProvider,
                            [](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> {
                              return std::make_shared<foundation::MemorySecureStorage>();
                            });
    // Storage trouble is told once per program; each test starts without any.
    foundation::StorageAlerts::instance().set({});
    // The home page's settings live in the same store; its news card stays off, so no test reaches out.
    app_.prefs.setRaw(QStringLiteral("varnel_live_trends_enabled"), false);
  }

  ~BrowserPageTest() override { page_.reset(); }

  // With `firstFrame`, the session is restored only once the test marks the frame drawn. With `parent`
  // (the app's page stack), the page is made inside it, as the app makes it.
  VarnelBrowser& create(std::optional<QString> launchUrl = std::nullopt, int width = 1000,
                        bool framed = false, engine::FirstFrame* firstFrame = nullptr,
                        QWidget* parent = nullptr) {
    if (framed) runTask(frame_.initialize());
    varnel::browser::BrowserPageEnvironment env;
    env.messenger = hosts_.appMessenger();
    env.views = &views_;
    env.frame = &frame_;
    env.firstFrame = firstFrame;
    page_ = std::make_unique<VarnelBrowser>(container_, env, std::move(launchUrl), parent);
    page_->setExitHandler([this] { ++exits_; });
    page_->resize(width, 700);
    page_->show();
    return *page_;
  }

  VarnelBrowser& start(std::optional<QString> launchUrl = std::nullopt, int width = 1000,
                       bool framed = false) {
    create(std::move(launchUrl), width, framed);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !hosts_.readiness.empty() && hosts_.readiness.back(); },
                                test::kEventWaitMs));
    return *page_;
  }

  // Stores tabs as the preference file holds them: JSON text.
  void storeTabs(const QList<varnel::BrowserTab>& stored) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& tab : stored) list.push_back(tab.toJson());
    app_.prefs.setRaw(QString::fromLatin1(varnel::storage::LocalStore::kTabsKey), list.dump());
  }

  TabManager& tabs() { return *container_.read(varnel::browser::tabManagerProvider); }
  varnel::BrowserTab active() { return *tabs().state().activeTab(); }
  QString newTab(varnel::browser::NewTab tab = {}) { return runTask(tabs().createTab(std::move(tab))); }

  // Sends the active tab to the address as typed and waits until its view exists.
  std::int64_t browse(const QString& text) {
    runTask(page_->submit(text));
    const QString id = active().tabId;
    EXPECT_TRUE(QTest::qWaitFor([&] { return page_->controllerFor(id) != nullptr; }, test::kEventWaitMs));
    FakeWebviewHosts::settle();
    return page_->controllerFor(id)->textureId();
  }

  // The agent's request to click "Send" on a page of `tabId`, still current.
  static std::shared_ptr<const varnel::browser::AssistantPermissionRequest> clickPrompt(
      const QString& tabId) {
    return std::make_shared<const varnel::browser::AssistantPermissionRequest>(
        varnel::AgentAction{QStringLiteral("x1"),
                            varnel::AgentActionType::click,
                            QStringLiteral("Send"),
                            varnel::AgentActionStatus::proposed,
                            true,
                            {}},
        tabId, QStringLiteral("https://site.test/"), [] { return true; },
        std::weak_ptr<varnel::app::AgentNotifier>(), false, QList<varnel::browser::PermissionFact>(),
        QStringLiteral("This approval applies to this action once."));
  }

  void key(QKeySequence keys) {
    QTest::keySequence(page_.get(), keys);
    FakeWebviewHosts::settle();
  }

  test::AppContainer app_;
  engine::ViewRegistry views_;
  FakeWebviewHosts hosts_;
  varnel::app::WindowFrameController frame_;
  foundation::ProviderContainer container_;
  int exits_ = 0;
  // Every tab's view resolves its download folder: keep it inside the test's own folder.
  QTemporaryDir downloadsDir_;
  varnel::platform::FakeKnownFolders downloadFolders_{downloadsDir_.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useDownloadFolders_{downloadFolders_};
  std::unique_ptr<VarnelBrowser> page_;
};

}  // namespace test
