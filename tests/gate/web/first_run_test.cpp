#include "engine/engine_context.h"
#include "engine/first_frame.h"
#include "engine/method_channel.h"
#include "engine/view_registry.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "fake_olvek_cloud.h"
#include "foundation/preferences/file_preference_store.h"
#include "foundation/preferences/preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "plugins/webview/refused_scheme_handler.h"
#include "plugins/webview/webview_plugin.h"
#include "run_task.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/olvek_login_dialog.h"
#include "varnel/pages/onboarding_page.h"
#include "varnel/services/default_browser_service.h"
#include "varnel/services/news_feed_providers.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel/storage/local_store.h"
#include "varnel_app/app_root.h"
#include "varnel_app/family_entry_gate.h"
#include "varnel_app/onboarding_app.h"
#include "varnel_app/varnel_app.h"
#include "varnel_design/kit/message_bar.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Qt::StringLiterals;

// As the program does at its start, before the application object exists: the schemes the views
// refuse, the sign-in callback's among them.
const bool kSchemesRegistered = (plugins::webview::RefusedSchemeHandler::registerSchemes(), true);

using varnel::app::FamilyEntryGate;
using varnel::pages::GateView;

// A first run of the whole app in one process: the family gate with its real parts, real web views over
// the native plugin, the preference file in a temporary folder, the fake Olvek cloud, and the session
// stored in an in-memory keyring.
class FirstRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
    // The preference file of this test's folder, through a store of its own: the program's shared one
    // stays on the file of the first test run in this process.
    prefs_ =
        std::make_unique<foundation::FilePreferenceStore>(foundation::FilePreferenceStore::defaultPath());
    foundation::PreferenceStore::setSource([store = prefs_.get()] { return given(store); });
    auto [app, host] = engine::Messenger::createPair();
    app_ = std::move(app);
    host_ = std::move(host);
    plugin_ = std::make_unique<plugins::webview::WebviewPlugin>(host_.get(), views_, home_.filePath("data"));
    engine::MethodChannel("varnel/browser_links", host_.get())
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          if (call.method == u"setReady") ready_ = call.arguments == engine::EncodableValue(true);
          result.success();
        });
    site_.route(
        "GET", "/start",
        test::FakeReply::text("<title>Start page</title><h1>Start</h1>", 200, "text/html; charset=utf-8"));
    firstFrame_.markDrawn();
  }

  void TearDown() override {
    delete gate_.data();
    plugin_.reset();
    foundation::PreferenceStore::setSource({});
  }

  void start() {
    delete gate_.data();
    context_ = std::make_unique<engine::EngineContext>(app_.get(), &views_, &firstFrame_, nullptr,
                                                       QStringList(), home_.filePath("data"));
    varnel::app::AppRootOptions options;
    options.overrides = [this](foundation::ProviderContainer& container) {
      container.overrideWith(varnel::app::secureStorageProvider, [this](foundation::Ref&) {
        return std::static_pointer_cast<foundation::SecureStorage>(keyring_);
      });
      container.overrideWith(varnel::services::newsFeedSettingsProvider, [this](foundation::Ref&) {
        varnel::services::NewsFeedSettings settings = varnel::services::NewsFeedSettings::standard();
        settings.feedUrl = site_.url("/feed");
        return settings;
      });
    };
    options.defaultBrowser = std::make_shared<varnel::services::DefaultBrowserService>(
        home_.filePath("data"), desktop_, "/nonexistent/varnel");
    gate_ = new FamilyEntryGate(
        varnel::app::appGateParts(context_.get(), site_.url("/start").toString(), options));
    gate_->resize(1100, 780);
    gate_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(gate_, test::kEventWaitMs));
  }

  static QCoro::Task<foundation::PreferenceStore*> given(foundation::PreferenceStore* store) {
    co_return store;
  }

  template <typename T>
  T* shown() {
    return gate_->shownChild() ? qobject_cast<T*>(gate_->shownChild()) : nullptr;
  }
  QAbstractButton* button(QWidget* in, const char* key) {
    return in->findChild<QAbstractButton*>(QString::fromLatin1(key));
  }

  QTemporaryDir home_;
  std::unique_ptr<foundation::FilePreferenceStore> prefs_;
  test::FakeOlvekCloud cloud_;
  varnel::services::OlvekCloudOriginOverride origin_{cloud_.origin()};
  test::FakeHttpServer site_;
  std::shared_ptr<foundation::MemorySecureStorage> keyring_ =
      std::make_shared<foundation::MemorySecureStorage>();
  engine::ViewRegistry views_;
  engine::FirstFrame firstFrame_;
  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::unique_ptr<plugins::webview::WebviewPlugin> plugin_;
  std::unique_ptr<engine::EngineContext> context_;
  QPointer<FamilyEntryGate> gate_;
  bool ready_ = false;
  // What xdg-mime runs with: by default no tool at all.
  QProcessEnvironment desktop_;
};

TEST_F(FirstRunTest, OnboardingSignsInThenTheBrowserOpensTheLaunchAddressAndTheNextStartSkipsIt) {
  start();
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return shown<varnel::app::OnboardingApp>() != nullptr; }, test::kEventWaitMs));
  varnel::pages::OnboardingPage* page = shown<varnel::app::OnboardingApp>()->page();
  button(page, "onboarding-primary")->click();
  ASSERT_EQ(page->step(), 1);

  // "Sign in to OLVEK": the fake cloud's sign-in form, submitted in the real private view, redirects
  // to the app's callback address, which the view refuses and the dialog exchanges.
  button(page, "onboarding-primary")->click();
  varnel::browser::OlvekLoginDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        dialog = gate_->window()->findChild<varnel::browser::OlvekLoginDialog*>();
        return dialog && dialog->isViewReady() && !dialog->isLoading() &&
               !cloud_.requestsTo(test::FakeOlvekCloud::kAuthorizePath).isEmpty();
      },
      test::kEventWaitMs));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return test::runTask(dialog->controller()->executeScript(
                   "(() => { const b = document.getElementById('approve'); if (b) b.click(); "
                   "return !!b; })()")) == true;
      },
      test::kEventWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->step() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(cloud_.requestsTo(test::FakeOlvekCloud::kTokenPath).size(), 1);
  EXPECT_FALSE(keyring_->entries().isEmpty());

  // "Not now": the notice is recorded, then the version, and the browser opens the launch address.
  button(page, "onboarding-later")->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return shown<varnel::app::VarnelApp>() != nullptr && ready_; },
                              test::kEventWaitMs));
  foundation::PreferenceStore* store = test::runTask(foundation::PreferenceStore::instance());
  EXPECT_EQ(store->getInt(FamilyEntryGate::kVersionKey), 1);
  const QStringList keys = store->keys();
  EXPECT_LT(keys.indexOf(varnel::storage::LocalStore::kPrivacySettingsKey),
            keys.indexOf(FamilyEntryGate::kVersionKey));
  auto tabs = gate_->container()->read(varnel::browser::tabManagerProvider);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto active = tabs->state().activeTab();
        return active && active->url == site_.url("/start").toString();
      },
      test::kEventWaitMs));

  // A restart goes straight to the browser.
  ready_ = false;
  start();
  ASSERT_TRUE(QTest::qWaitFor([this] { return gate_->view() == GateView::app; }, test::kEventWaitMs));
  EXPECT_EQ(gate_->findChild<varnel::app::OnboardingApp*>(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([this] { return ready_; }, test::kEventWaitMs));
}

// "Set as default" on a desktop that takes it: onboarding ends at once, and the browser that opens says
// that it worked.
TEST_F(FirstRunTest, SetAsDefaultEndsOnboardingAndTheBrowserSaysItWorked) {
  QDir(home_.path()).mkpath("bin");
  QFile tool(home_.filePath("bin/xdg-mime"));
  ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
  tool.write("#!/bin/sh\n[ \"$1\" = query ] && echo varnel.desktop\nexit 0\n");
  tool.close();
  tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  desktop_.insert("PATH", home_.filePath("bin"));
  start();
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return shown<varnel::app::OnboardingApp>() != nullptr; }, test::kEventWaitMs));
  varnel::pages::OnboardingPage* page = shown<varnel::app::OnboardingApp>()->page();
  button(page, "onboarding-primary")->click();
  button(page, "onboarding-later")->click();
  ASSERT_EQ(page->step(), 2);
  button(page, "onboarding-primary")->click();
  // The browser says it in its message bubble from the moment it shows, for a few seconds.
  const QString said = u"VARNEL now opens your web links."_s;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        auto* bar = gate_->findChild<varnel::design::MessageBar*>(u"transient-message"_s);
        return shown<varnel::app::VarnelApp>() && bar && bar->isVisible() && bar->shownText() == said;
      },
      test::kEventWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([this] { return ready_; }, test::kEventWaitMs));
}

}  // namespace
