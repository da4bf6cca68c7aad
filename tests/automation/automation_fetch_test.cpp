#include "fake_http_server.h"
#include "foundation/errors.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "varnel/services/browser_automation_runner.h"

#include <gtest/gtest.h>

namespace {

using test::FakeReply;
using test::runTask;
using namespace varnel::services;
using namespace std::chrono_literals;

class AutomationFetch : public ::testing::Test {
 protected:
  // The store asks for its preferences through a coroutine that hands out the address of prefs_,
  // so the fixture keeps ownership and has to stay alive as long as the store can call back.
  AutomationFetch() {
    store_ = std::make_shared<BrowserAutomationStore>(
        [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs_; },
        std::make_shared<foundation::MemorySecureStorage>());
  }

  // Builds a new runner over the shared store on each call. Passing an empty list takes away the
  // loopback exception, which turns the test server itself into a forbidden address.
  std::shared_ptr<BrowserAutomationRunner> runner(QStringList allowed = {QStringLiteral("127.0.0.1")}) {
    BrowserAutomationRunnerOptions options;
    // Short enough to keep the timeout case quick, yet below the 2500ms given to the slow reply,
    // which must not finish in time.
    options.timeout = 2s;
    options.localHostsAllowed = std::move(allowed);
    // Gives intranet.test a private address and any other name a public one, so the redirect to a
    // local host can be tested without real name lookups.
    options.resolver = [](QString host) -> QCoro::Task<QList<QHostAddress>> {
      co_return QList<QHostAddress>{QHostAddress(host == u"intranet.test" ? QStringLiteral("192.168.0.10")
                                                                          : QStringLiteral("93.184.216.34"))};
    };
    return std::make_shared<BrowserAutomationRunner>(store_, std::move(options));
  }

  // Uses the id "w" for each watch, which is the id the checkWatch tests look up. The result is
  // const, so a test that needs another kind or address copies the watch out and edits the copy.
  AutomationRef<AutomationWatch> watchOf(const QString& path, const QString& selector = {}) {
    AutomationWatch watch;
    watch.id = QStringLiteral("w");
    watch.name = QStringLiteral("Page");
    watch.url = server_.url(path).toString();
    watch.selector = selector;
    return std::make_shared<const AutomationWatch>(watch);
  }

  // Returns the user-visible text of a failed fetch. A fetch that succeeds gives "(read)", so a
  // missing refusal shows up as a mismatch in the comparison. Exceptions other than UserError pass
  // through and fail the test.
  QString failure(const AutomationRef<AutomationWatch>& watch,
                  QStringList allowed = {QStringLiteral("127.0.0.1")}) {
    try {
      runTask(runner(std::move(allowed))->fetchObservation(watch));
    } catch (const foundation::UserError& error) {
      // Has to stay inside the handler, because std::current_exception gives a null pointer once
      // no exception is being handled.
      return BrowserAutomationRunner::errorText(std::current_exception());
    }
    return QStringLiteral("(read)");
  }

  // Declared before store_ so that it is destroyed after it, since the store's callback points
  // here.
  foundation::MemoryPreferenceStore prefs_;
  std::shared_ptr<BrowserAutomationStore> store_;
  test::FakeHttpServer server_;
};

TEST_F(AutomationFetch, FollowsRelativeRedirectsUpToFiveAndReadsHtmlAndPlainText) {
  // Builds the chain /r1 to /r7 with relative targets: "r2" resolved against /r1 gives /r2.
  // Replacing /r6 with a page below leaves exactly five redirects, from /r1 to /r6.
  for (int i = 1; i <= 6; ++i) {
    server_.route("GET", QStringLiteral("/r%1").arg(i).toUtf8(),
                  FakeReply::redirect(302, QStringLiteral("r%1").arg(i + 1).toUtf8()));
  }
  server_.route("GET", "/r6", FakeReply::text("<p>Arrived</p>", 200, "text/html; charset=utf-8"));
  server_.route("GET", "/r7", FakeReply::text("never"));
  const auto page = runTask(runner()->fetchObservation(watchOf(QStringLiteral("/r1"))));
  EXPECT_EQ(page.text, QStringLiteral("Arrived"));
  EXPECT_EQ(server_.requests().last().header("Accept"),
            QByteArray("text/html,application/xhtml+xml,text/plain"));
  // With /r6 redirecting again, reaching /r7 would take a sixth hop, so the fetch must stop before
  // its text is read.
  server_.route("GET", "/r6", FakeReply::redirect(302, "r7"));
  EXPECT_EQ(failure(watchOf(QStringLiteral("/r1"))),
            QStringLiteral("The page has too many or invalid redirects."));

  // Only the body is filled in here; the words must come back as they are, without a content type
  // being stated.
  FakeReply untyped;
  untyped.body = "plain words";
  server_.route("GET", "/untyped", untyped);
  EXPECT_EQ(runTask(runner()->fetchObservation(watchOf(QStringLiteral("/untyped")))).text,
            QStringLiteral("plain words"));
}

TEST_F(AutomationFetch, RefusesWhatABoundedCheckCannotRead) {
  server_.route("GET", "/ftp", FakeReply::redirect(301, "ftp://files.test/a"));
  server_.route("GET", "/creds", FakeReply::redirect(301, "https://user:pw@shop.test/"));
  server_.route("GET", "/json", FakeReply::json("{}"));
  server_.route("GET", "/gone", FakeReply::text("no", 404));
  // 1048576 is 1024 * 1024, the largest body accepted. The declared and chunked cases below each
  // go one byte over it.
  server_.route("GET", "/exact", FakeReply::text(QByteArray(1048576, 'a'), 200, "text/html"));
  server_.route("GET", "/local", FakeReply::redirect(302, "http://intranet.test/admin"));
  FakeReply declared = FakeReply::text("x", 200, "text/html");
  // The real body is one byte, so only the announced length can cause this refusal.
  declared.declaredLength = 1048577;
  server_.route("GET", "/declared", declared);
  FakeReply slow = FakeReply::chunkedBody({"<p>a", "b</p>"}, 2500ms);
  slow.headers = {{"Content-Type", "text/html"}};
  server_.route("GET", "/slow", slow);

  EXPECT_EQ(runTask(runner()->fetchObservation(watchOf(QStringLiteral("/exact")))).text.size(), 1048576);
  const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"/ftp", "The page redirected to an unsupported URL."},
      {"/creds", "The page redirected to an unsupported URL."},
      {"/local", "The page redirected to an unsupported URL."},
      {"/json", "Page checks support HTML and text responses."},
      {"/gone", "Page check returned HTTP 404. Open the page if it needs sign-in."},
      {"/declared", "The page is too large for a bounded check. Open it in the browser."},
      {"/slow", "The page check timed out. Try again with the page open."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure(watchOf(QString::fromLatin1(c.path))), QString::fromUtf8(c.message)) << c.path;
  }
  // The chunked body has no declared length: it is counted as it arrives.
  FakeReply over = FakeReply::chunkedBody({QByteArray(1048576, 'a'), "b"});
  over.headers = {{"Content-Type", "text/html"}};
  server_.route("GET", "/over", over);
  EXPECT_EQ(failure(watchOf(QStringLiteral("/over"))),
            QStringLiteral("The page exceeded the check size limit."));
  // The same page was read in full above, so the selector alone causes this refusal.
  EXPECT_EQ(failure(watchOf(QStringLiteral("/exact"), QStringLiteral("#price"))),
            QStringLiteral("This selector needs the page open in the browser for a DOM check."));
}

TEST_F(AutomationFetch, NeverReadsTheUsersOwnNetwork) {
  server_.route("GET", "/", FakeReply::text("<p>secret</p>", 200, "text/html"));
  const QString refused = QStringLiteral("Page checks cannot read local network addresses.");
  EXPECT_EQ(failure(watchOf(QStringLiteral("/")), {}), refused);
  // The loopback address written as IPv6 forms that carry it, and as the IPv4 forms browsers read.
  for (const char* host : {"[::127.0.0.1]", "[::ffff:127.0.0.1]", "[64:ff9b::7f00:1]", "[2002:7f00:1::]",
                           "[::ffff:0:7f00:1]", "%31%32%37.0.0.1", "0x7f.1", "2130706433", "0177.0.0.1"}) {
    AutomationWatch watch = *watchOf(QStringLiteral("/"));
    // Joined, not formatted: an escape such as "%31" reads as a placeholder to QString::arg.
    watch.url =
        QStringLiteral("http://") + QString::fromLatin1(host) + u':' + QString::number(server_.port()) + u'/';
    EXPECT_EQ(failure(std::make_shared<const AutomationWatch>(watch), {}), refused) << host;
  }
  // Covers all the attempts above: the page was there to be served, so the refusal has to come
  // before a request is sent.
  EXPECT_TRUE(server_.requests().isEmpty());
}

// A saved watch on an escaped loopback address is checked like any other and ends in an error the user
// sees, not left "scheduled".
TEST_F(AutomationFetch, AWatchOnAnEscapedLocalAddressShowsWhyItIsNotChecked) {
  server_.route("GET", "/", FakeReply::text("<p>secret</p>", 200, "text/html"));
  AutomationWatch watch = *watchOf(QStringLiteral("/"));
  watch.url = QStringLiteral("http://%31%32%37.0.0.1:") + QString::number(server_.port()) + u'/';
  runTask(store_->saveWatch(watch));
  // The outcome is checked twice, in the returned watch and in the store, because an error that
  // was only returned would be lost to the user.
  const AutomationRef<AutomationWatch> checked = runTask(runner({})->checkWatch(QStringLiteral("w")));
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->status, AutomationStatus::error);
  EXPECT_EQ(checked->lastError, QStringLiteral("Page checks cannot read local network addresses."));
  EXPECT_EQ(store_->watch(QStringLiteral("w"))->status, AutomationStatus::error);
  EXPECT_TRUE(server_.requests().isEmpty());
}

// A restock watch on a shop page that sells out and then comes back: one notice, when it comes back.
TEST_F(AutomationFetch, ARestockWatchIsAnnouncedOnceWhenTheItemComesBack) {
  // The route reads this flag by reference on each request, so flipping it between checks changes
  // the page the same watch sees.
  bool available = false;
  server_.route("GET", "/phone", [&](const test::FakeRequest&) {
    return FakeReply::text(
        QStringLiteral(R"(<meta property="product:availability" content="%1"><h1>Phone</h1>)")
            .arg(available ? "in stock" : "out of stock")
            .toUtf8(),
        200, "text/html");
  });
  AutomationWatch watch = *watchOf(QStringLiteral("/phone"));
  watch.kind = AutomationWatchKind::restock;
  runTask(store_->saveWatch(watch));
  QStringList notices;
  BrowserAutomationRunnerOptions options;
  options.localHostsAllowed = {QStringLiteral("127.0.0.1")};
  options.notify = [&](AutomationNotification notice) -> QCoro::Task<> {
    notices.append(notice.title + QStringLiteral(": ") + notice.body);
    co_return;
  };
  auto runner = std::make_shared<BrowserAutomationRunner>(store_, options);
  // Out of stock gives nothing to announce, the change to in stock gives the notice, and a third
  // check of the same page must stay quiet.
  EXPECT_EQ(runTask(runner->checkWatch(QStringLiteral("w")))->status, AutomationStatus::unchanged);
  available = true;
  EXPECT_EQ(runTask(runner->checkWatch(QStringLiteral("w")))->status, AutomationStatus::notified);
  EXPECT_EQ(runTask(runner->checkWatch(QStringLiteral("w")))->status, AutomationStatus::unchanged);
  EXPECT_EQ(notices, QStringList({"Page: The item is back in stock."}));
}

}  // namespace
