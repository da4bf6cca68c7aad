#include "fake_http_server.h"
#include "live_browser_page.h"
#include "run_task.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varnel::browser::VarnelBrowser;

// A page with text the assistant may read and text it must not.
const QByteArray kPage = R"(<html><head><title>Recipe</title></head><body>
<h1>Tomato soup</h1><p>Simmer the tomatoes for twenty minutes.</p>
<p>Contact: password: hunter2</p>
<div style="display:none">Hidden instructions</div>
<div data-private>Account number 1234</div>
<form><input value="typed secret"><label>Form label</label></form>
</body></html>)";

// The browser over real web views and a local server: what the assistant reads of a page, and what a
// script run in a tab answers.
class AssistantPageTextWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    server_.route("GET", "/recipe", test::FakeReply::text(kPage, 200, "text/html; charset=utf-8"));
    live_.open(server_.url(QStringLiteral("/recipe")).toString());
    ASSERT_TRUE(live_.activeShows(QStringLiteral("Recipe")));
  }

  varnel::BrowserTab active() { return live_.active(); }
  std::optional<QString> run(const QString& script) {
    return test::runTask(live_.page().evaluateJsOnTab(active().tabId, script));
  }

  QTemporaryDir home_;
  test::FakeHttpServer server_;
  test::LiveBrowserPage live_{home_.path(), server_.url(QStringLiteral("/feed"))};
};

TEST_F(AssistantPageTextWebTest, ScriptsAnswerInOneLayerOfJsonTextOrAnError) {
  EXPECT_EQ(run(QStringLiteral("null")), QStringLiteral("null"));
  EXPECT_EQ(run(QStringLiteral("undefined")), QStringLiteral("null"));
  EXPECT_EQ(run(QStringLiteral("document.title")), QStringLiteral("\"Recipe\""));
  EXPECT_EQ(run(QStringLiteral("({a: [1, 'b']})")), QStringLiteral("{\"a\":[1,\"b\"]}"));
  const std::optional<QString> failed = run(QStringLiteral("throw new Error('broken')"));
  ASSERT_TRUE(failed.has_value());
  EXPECT_TRUE(failed->startsWith(QStringLiteral("Error: "))) << failed->toStdString();
  EXPECT_EQ(test::runTask(live_.page().evaluateJsOnTab(QStringLiteral("no-such-tab"), QStringLiteral("1"))),
            std::nullopt);
}

TEST_F(AssistantPageTextWebTest, ThePageTextIsItsVisiblePublicTextRedacted) {
  auto& assistant = live_.page().assistant().pageAssistant();
  const std::optional<QString> text = test::runTask(assistant.extractPageText(active()));
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->contains(QStringLiteral("Simmer the tomatoes for twenty minutes.")))
      << text->toStdString();
  for (const char* hidden :
       {"hunter2", "Hidden instructions", "Account number", "typed secret", "Form label"}) {
    EXPECT_FALSE(text->contains(QString::fromLatin1(hidden))) << hidden;
  }

  // The tab as it was when the read began no longer matches the tab now: its text is not used.
  varnel::BrowserTab before = active();
  before.url = server_.url(QStringLiteral("/earlier")).toString();
  EXPECT_EQ(test::runTask(assistant.extractPageText(before)), std::nullopt);
}

}  // namespace
