/*
 * Follows a search from the browser page to a local HTTP server and checks what is counted, what
 * is sent and what is erased. Browsing or the context menu puts events into the measurement
 * service's queue, and moving the fake clock forward makes the service post them. Tests call
 * start() first, then put the fake timers in place, and only then turn sharing on, so that the
 * sending delay runs on the fake clock.
 */
#include "browser_page_fixture.h"
#include "event_wait.h"

#include "fake_http_server.h"
#include "foundation/async/timer_source.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/widgets/context_menu_sheet.h"
#include "varnel/services/search_measurement_provider.h"

#include <QAbstractButton>

namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using varnel::services::SearchMeasurementService;

class SearchMeasurementPageTest : public test::BrowserPageTest {
 protected:
  // The overrides are set in the constructor, ahead of any test's start(), so the service is built
  // with the local server's address and the in-memory storage.
  SearchMeasurementPageTest() {
    container_.overrideWith(varnel::services::searchMeasurementSettingsProvider, [this](foundation::Ref&) {
      // The routes below begin with a slash, so the base address is given without one at its end.
      return varnel::services::SearchMeasurementSettings{server_.url().toString(QUrl::StripTrailingSlash),
                                                         QStringLiteral("linux"), QStringLiteral("release"),
                                                         QStringLiteral("1.0.6+7")};
    });
    // The return type is spelled out because the lambda would otherwise return a pointer to the
    // derived storage class.
    container_.overrideWith(
        varnel::app::secureStorageProvider,
        [this](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> { return secrets_; });
    server_.route("POST", "/measurement/v1/installations",
                  FakeReply::json("{\"installationId\":\"6f1c2b1e-8d4a-4c3e-9a7b-0123456789ab\","
                                  "\"token\":\"tok_0123456789abcdefghijklmnopqrstuv\"}",
                                  201));
    // Accepts as many events as were posted, so the reply matches a batch of any size: two events
    // give "accepted":2.
    server_.route("POST", "/measurement/v1/events", [](const test::FakeRequest& request) {
      const auto count = nlohmann::ordered_json::parse(request.body.toStdString())["events"].size();
      return FakeReply::json("{\"accepted\":" + QByteArray::number(qulonglong(count)) +
                             ",\"duplicates\":0,\"rejected\":0}");
    });
    server_.route("DELETE", "/measurement/v1/installation", FakeReply::text("", 204));
  }

  SearchMeasurementService& measurement() {
    return *container_.read(varnel::services::searchMeasurementProvider);
  }

  // Saving the setting and the service's reaction to it are separate steps, so this waits for the
  // status too. Only the start is compared, as the status can go on after "On", as in "On · Counts
  // sent".
  void share(bool on) {
    varnel::PrivacySettingsChanges changes;
    changes.searchMeasurementEnabled = on;
    test::runTask(container_.read(varnel::app::privacySettingsProvider)->update(changes));
    const QString expected = on ? QStringLiteral("On") : QStringLiteral("Off");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return measurement().status().startsWith(expected); }, test::kEventWaitMs));
  }

  // On a started page: selects "kittens" and chooses "Search the web for this" from its context menu.
  void searchSelectionWith(const QString& engine) {
    test::runTask(container_.read(varnel::app::searchEngineProvider)->setEngine(engine));
    share(true);
    const std::int64_t view = browse(QStringLiteral("https://a.test/"));
    // With no search queued by now, one found later can only come from the context menu.
    EXPECT_FALSE(queuedTypes().contains(QStringLiteral("search"))) << "opening an address is no search";
    // The input event goes out before the page's report of the selected text, as a right click in
    // a real view would.
    hosts_.send(view, QStringLiteral("browserEvent"),
                engine::EncodableValue(engine::EncodableMap{
                    {engine::EncodableValue("kind"), engine::EncodableValue("contextInput")}}));
    const std::string report = R"({"type":"text","selectedText":"kittens"})";
    // The report is itself JSON text and is dumped once more as a JSON string, so the receiver
    // gets a quoted string with the object inside.
    hosts_.send(view, QStringLiteral("webMessageReceived"),
                engine::EncodableValue(QString::fromStdString(nlohmann::ordered_json(report).dump())));
    // A failed ASSERT leaves only this helper; the calling test carries on and fails at its own
    // wait.
    ASSERT_NE(page_->contextMenu(), nullptr);
    page_->contextMenu()->row(QStringLiteral("Search the web for this"))->click();
  }

  // The types come in queue order, so comparing the list checks the order of events as well as
  // their number.
  QStringList queuedTypes() {
    QStringList types;
    for (const auto& event : measurement().queuedEvents()) types.append(event.type);
    return types;
  }

  test::FakeHttpServer server_;
  std::shared_ptr<foundation::MemorySecureStorage> secrets_ =
      std::make_shared<foundation::MemorySecureStorage>();
  // Time stands still for timers made from this source until a test calls advance().
  foundation::async::FakeTimerSource timers_;
};

TEST_F(SearchMeasurementPageTest, ARegularSearchIsCountedSentAndThenErased) {
  start();
  foundation::async::TimerSourceOverride useTimers(timers_);
  share(true);
  browse(QStringLiteral("kittens in delhi"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return queuedTypes() == QStringList({"activity", "search"});
      },
      test::kEventWaitMs));
  // Kept so that the request bodies can be searched for it below.
  const QString tabId = active().tabId;

  // Ten seconds on the fake clock are enough for the queued events to fall due. The server then
  // sees two requests, the second of which carries the events.
  timers_.advance(10s);
  ASSERT_TRUE(server_.waitForRequests(2));
  // A request that has arrived does not mean its reply has been handled, so the status is waited
  // for separately.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return measurement().status() == u"On · Counts sent"; }, test::kEventWaitMs));
  EXPECT_EQ(server_.requests()[1].path, "/measurement/v1/events");
  EXPECT_EQ(nlohmann::ordered_json::parse(server_.requests()[1].body.toStdString())["events"].size(), 2u);
  // The counts must not reveal what was searched, in which tab or at which address, and this holds
  // for every request, not just the one with the events.
  for (const auto& request : server_.requests()) {
    EXPECT_FALSE(request.body.contains("kittens"));
    EXPECT_FALSE(request.body.contains(tabId.toUtf8()));
    EXPECT_FALSE(request.body.contains("google.com"));
  }

  // Sharing is turned off before the erasure, and the DELETE must be the last request the server
  // sees.
  share(false);
  EXPECT_TRUE(test::runTask(measurement().deleteSharedData()));
  EXPECT_EQ(measurement().status(), "Shared measurement data deleted");
  EXPECT_EQ(server_.requests().last().method, "DELETE");
}

TEST_F(SearchMeasurementPageTest, SearchingTheWebForSelectedTextWithOlvekIsCounted) {
  start();
  foundation::async::TimerSourceOverride useTimers(timers_);
  searchSelectionWith(QStringLiteral("olvek"));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return queuedTypes() == QStringList({"activity", "search"});
      },
      test::kEventWaitMs))
      << queuedTypes().join(u',').toStdString();
  // The list just compared ends with the search, so the last event is the one that names the
  // engine.
  EXPECT_EQ(measurement().queuedEvents().last().engine, QStringLiteral("olvek"));
}

// Takes the same path with another engine, to show that counting does not depend on which one is
// set.
TEST_F(SearchMeasurementPageTest, SearchingTheWebForSelectedTextWithAnotherEngineIsCounted) {
  start();
  foundation::async::TimerSourceOverride useTimers(timers_);
  searchSelectionWith(QStringLiteral("bing"));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return queuedTypes() == QStringList({"activity", "search"});
      },
      test::kEventWaitMs))
      << queuedTypes().join(u',').toStdString();
  EXPECT_EQ(measurement().queuedEvents().last().engine, QStringLiteral("bing"));
}

TEST_F(SearchMeasurementPageTest, APrivateTabSendsNothing) {
  start();
  foundation::async::TimerSourceOverride useTimers(timers_);
  // The private tab is opened before sharing is turned on, so no regular tab is in front while
  // measurement is enabled.
  newTab({.isPrivate = true});
  varnel::PrivacySettingsChanges changes;
  changes.searchMeasurementEnabled = true;
  test::runTask(container_.read(varnel::app::privacySettingsProvider)->update(changes));
  browse(QStringLiteral("kittens"));
  // Goes well past the ten seconds after which a regular search is sent. The short real wait that
  // follows gives a request, had one been made, time to reach the server.
  timers_.advance(60s);
  QTest::qWait(100);
  EXPECT_TRUE(measurement().queuedEvents().isEmpty());
  // Not a single request is allowed, which also rules out registering an installation.
  EXPECT_TRUE(server_.requests().isEmpty());
}

}  // namespace
