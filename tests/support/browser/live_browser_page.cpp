/*
 * Runs a browser page and a webview plugin in one process, joined by a pair of messengers: app_
 * for the page, host_ for the plugin. The constructor sets up what outlasts a single page, open()
 * builds a container and a page on top of it, and close() takes those two down. The methods that
 * reach for tabs, settings or the window dereference them, so they need an open page.
 */
#include "live_browser_page.h"
#include "event_wait.h"

#include "engine/method_channel.h"
#include "plugins/webview/webview_plugin.h"
#include "run_task.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/news_feed_providers.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace test {

LiveBrowserPage::LiveBrowserPage(const QString& home, QUrl feedUrl)
    : feedUrl_(std::move(feedUrl)), dataFolder_(QDir(home).filePath(QStringLiteral("data"))) {
  const QDir folder(home);
  // Both variables are set before defaultPath() is called below, so a path taken from them falls
  // in this test's folder.
  qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
  // The process-wide store would stay in the folder of the first test that used it, and every later
  // test would see what the earlier ones wrote.
  prefs_ = std::make_unique<foundation::FilePreferenceStore>(foundation::FilePreferenceStore::defaultPath());
  // The source keeps a bare pointer to prefs_, so the destructor must clear it before that member
  // goes.
  foundation::PreferenceStore::setSource([prefs = prefs_.get()] { return handOverPreferences(prefs); });
  auto [app, host] = engine::Messenger::createPair();
  app_ = std::move(app);
  host_ = std::move(host);
  plugin_ = std::make_unique<plugins::webview::WebviewPlugin>(host_.get(), views_, dataFolder_);
  engine::MethodChannel(QStringLiteral("varnel/browser_links"), host_.get())
      .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
        // Only the boolean true counts as ready; any other argument is recorded as false. Other
        // methods are answered with success and leave no trace.
        if (call.method == u"setReady") readiness_.push_back(call.arguments == engine::EncodableValue(true));
        result.success();
      });
}

LiveBrowserPage::~LiveBrowserPage() {
  close();
  plugin_.reset();
  foundation::PreferenceStore::setSource({});
}

// The pointer is a parameter, so the coroutine's frame holds its own copy and does not depend on
// the lambda that started it.
QCoro::Task<foundation::PreferenceStore*> LiveBrowserPage::handOverPreferences(
    foundation::PreferenceStore* prefs) {
  co_return prefs;
}

varnel::browser::VarnelBrowser& LiveBrowserPage::open(std::optional<QString> launchUrl, QSize size,
                                                      const Configure& configure) {
  close();
  container_ = std::make_unique<foundation::ProviderContainer>();
  container_->overrideWith(varnel::services::newsFeedSettingsProvider, [this](foundation::Ref&) {
    varnel::services::NewsFeedSettings settings = varnel::services::NewsFeedSettings::standard();
    settings.feedUrl = feedUrl_;
    return settings;
  });
  if (configure) configure(*container_);
  // Without this, a "true" left by the previous page would end the wait below at once.
  readiness_.clear();
  varnel::browser::BrowserPageEnvironment env;
  env.messenger = app_.get();
  env.views = &views_;
  env.frame = &frame_;
  page_ = std::make_unique<varnel::browser::VarnelBrowser>(*container_, env, std::move(launchUrl));
  page_->setExitHandler([] {});
  page_->resize(size);
  page_->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get(), test::kEventWaitMs));
  // The latest value decides: after true, false the wait goes on. A timeout fails the test but
  // still returns the page.
  EXPECT_TRUE(
      QTest::qWaitFor([this] { return !readiness_.empty() && readiness_.back(); }, test::kEventWaitMs));
  return *page_;
}

void LiveBrowserPage::close() {
  // The page was built with a reference to the container, so it goes first.
  page_.reset();
  container_.reset();
}

void LiveBrowserPage::stop() {
  close();
  // The old plugin is destroyed before the new one is built on the same messenger and views, so
  // the two never overlap.
  plugin_.reset();
  plugin_ = std::make_unique<plugins::webview::WebviewPlugin>(host_.get(), views_, dataFolder_);
}

void LiveBrowserPage::allowPageContext(bool selectedTabs) {
  auto privacy = container_->read(varnel::app::privacySettingsProvider);
  runTask(privacy->ready());
  varnel::PrivacySettingsChanges consent;
  consent.aiConsentVersion = 1;
  consent.sharePageContext = true;
  if (selectedTabs) consent.shareBrowsingContext = true;
  runTask(privacy->update(consent));
}

bool LiveBrowserPage::activate() {
  QApplication::setActiveWindow(page_.get());
  page_->activateWindow();
  return QTest::qWaitForWindowActive(page_.get(), kEventWaitMs);
}

void LiveBrowserPage::press(const QKeySequence& keys) {
  EXPECT_TRUE(activate());
  page_->setFocus();
  QTest::keySequence(page_.get(), keys);
}

varnel::browser::TabManager& LiveBrowserPage::tabs() {
  return *container_->read(varnel::browser::tabManagerProvider);
}

// Returns a copy, which does not follow later changes, and needs an active tab to exist.
varnel::BrowserTab LiveBrowserPage::active() { return *tabs().state().activeTab(); }

bool LiveBrowserPage::activeShows(const QString& title, int timeoutMs) {
  return QTest::qWaitFor([&] { return active().title == title && !active().isLoading; }, timeoutMs);
}

}  // namespace test
