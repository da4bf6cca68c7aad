#include "event_wait.h"
#include "fake_http_server.h"
#include "live_browser_page.h"
#include "run_task.h"
#include "varnel/browser/browser_state.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A site that signs the visitor in with a cookie and names the visitor it recognises in its title.
class PrivateSessionWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    server_.route("GET", "/signin", [](const test::FakeRequest&) {
      test::FakeReply reply = test::FakeReply::text(
          "<html><head><title>Signed in</title></head><body>Welcome</body></html>", 200, "text/html");
      reply.headers.append({QByteArray("Set-Cookie"), QByteArray("who=visitor; Path=/")});
      return reply;
    });
    server_.route("GET", "/account",
                  test::FakeReply::text("<html><head><title>Account</title></head><body><script>"
                                        "document.title = document.cookie.includes('who=visitor') ? "
                                        "'Known visitor' : 'Unknown visitor';"
                                        "</script></body></html>",
                                        200, "text/html"));
  }

  varnel::browser::TabManager& tabs() { return live_.tabs(); }
  // Opens the site's page in the active tab and gives the title it settles on.
  void visit(const char* path, const QString& title) {
    test::runTask(live_.page().submit(server_.url(QString::fromLatin1(path)).toString()));
    EXPECT_TRUE(live_.activeShows(title)) << path << " in " << live_.active().tabId.toStdString() << " shows "
                                          << live_.active().title.toStdString();
  }
  QString newPrivateTab() {
    varnel::browser::NewTab tab;
    tab.isPrivate = true;
    return test::runTask(tabs().createTab(tab));
  }

  QTemporaryDir home_;
  test::FakeHttpServer server_;
  test::LiveBrowserPage live_{home_.path(), server_.url(QStringLiteral("/feed"))};
};

// The private session is the private tabs': it lasts while one of them is open, whether or not any shows
// a page, and ends with the last of them.
TEST_F(PrivateSessionWebTest, PrivateSessionLastsAcrossHomeAndClosingOneOfTwoTabsAndEndsWithTheLast) {
  live_.open(std::nullopt);
  const QString first = newPrivateTab();
  visit("/signin", QStringLiteral("Signed in"));

  // Home leaves the only private tab without a page of its own.
  live_.page().goHome();
  ASSERT_TRUE(QTest::qWaitFor([&] { return varnel::browser::BrowserState::isHome(live_.active().url); },
                              test::kEventWaitMs));
  visit("/account", QStringLiteral("Known visitor"));

  // A second private tab starts at Home; the first closes.
  const QString second = newPrivateTab();
  test::runTask(tabs().closeTab(first));
  tabs().switchTab(second);
  visit("/account", QStringLiteral("Known visitor"));

  // With the last private tab gone, the next one starts signed out.
  test::runTask(tabs().closeTab(second));
  newPrivateTab();
  visit("/account", QStringLiteral("Unknown visitor"));
}

}  // namespace
