/*
 * Runs a real browser page against local fakes, so that a test can follow a task from page load to
 * stored result. A test routes its pages, calls open, sets what the planner answers, starts the
 * work and then reads the store. The keyring in memory is put in place inside open, so store
 * belongs after it.
 */
#pragma once

#include "fake_http_server.h"
#include "fake_olvek_cloud.h"
#include "foundation/json.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "live_browser_page.h"
#include "run_task.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace test {

// The real browser page over its own folders, a local web server for its pages, the fake Olvek cloud
// for the agent's planner and the keyring in memory.
class AutomationWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    pages_.route("GET", "/start",
                 FakeReply::text(page("Start", "Where tasks begin."), 200, "text/html; charset=utf-8"));
  }
  // Closes the page while a derived fixture's own members still exist, since those are destroyed
  // before the members here.
  void TearDown() override { live_.close(); }

  static QByteArray page(const char* title, const char* body) {
    return QByteArray("<html><head><title>") + title + "</title></head><body><p>" + body +
           "</p></body></html>";
  }

  varnel::browser::VarnelBrowser& open(const QString& launchUrl,
                                       const LiveBrowserPage::Configure& configure = {}) {
    return live_.open(launchUrl, {1100, 760}, [this, configure](foundation::ProviderContainer& container) {
      container.overrideWith(
          varnel::app::secureStorageProvider,
          [this](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> { return secure_; });
      if (configure) configure(container);
    });
  }

  // Loads on each call before handing the store out, so a test sees the saved records without a
  // separate step.
  std::shared_ptr<varnel::services::BrowserAutomationStore> store() {
    auto store = live_.container().read(varnel::services::browserAutomationStoreProvider);
    runTask(store->load());
    return store;
  }

  // The planner's reply to every planning request: one decision, streamed in one piece.
  void answerPlannerWith(const foundation::Json& decision) {
    // The decision travels as JSON text inside the content field of the event's own JSON, so it is
    // dumped twice.
    const QString text = QString::fromStdString(decision.dump());
    cloud_.setChatEvents({sseEvent(
        foundation::dumpJsonUtf8(foundation::Json{{"content", foundation::jsonString(text)}}), "token")});
  }
  static foundation::Json done(const QString& summary) {
    return {{"action", "done"},
            {"success", true},
            {"summary", foundation::jsonString(summary)},
            {"evidence", "What the page says."}};
  }

  QTemporaryDir home_;
  FakeHttpServer pages_;
  FakeOlvekCloud cloud_;
  // Members are built in order of declaration: the cloud has to exist before its origin is read
  // here, and the folder and web server before live_ takes their path and address.
  varnel::services::OlvekCloudOriginOverride origin_{cloud_.origin()};
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  LiveBrowserPage live_{home_.path(), pages_.url(QStringLiteral("/feed"))};
};

}  // namespace test
