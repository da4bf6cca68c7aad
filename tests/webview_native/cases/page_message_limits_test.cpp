#include "native_webview_fixture.h"
#include "plugins/webview/page_message_bridge.h"
#include "plugins/webview/page_message_budget.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using plugins::webview::PageMessageBridge;
using plugins::webview::PageMessageBudget;
using test::NativeWebviewTest;

constexpr int kWaitMs = 60000;

// A hostile page posts one object of 100,000 keys (1.5 MB) through the documented postMessage. The
// app's readers look up a few keys, so the message is refused as soon as it holds more than a thousand
// instead of being built, and the page's next message and scripts go on as before.
TEST_F(NativeWebviewTest, AMessageOfAHundredThousandKeysIsRefusedAndThePageKeepsWorking) {
  server_.route("GET", "/page",
                test::html("<html><body><script>"
                           "var big = {};"
                           "for (var i = 0; i < 100000; i++) { big['key' + i] = i; }"
                           "window.chrome.webview.postMessage(big);"
                           "window.chrome.webview.postMessage({after: 'keys'});"
                           "</script></body></html>"));
  auto controller = createView();
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  auto subscription = controller->webMessage().listen(
      [&messages](const nlohmann::ordered_json& m) { messages.push_back(m.dump()); },
      [&errors](const QString& error) { errors.push_back(error.toStdString()); });

  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(waitFor([&messages] { return !messages.empty(); }, kWaitMs));

  // Compared by size first: the refused message, were it delivered, would fill the log.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.front(), R"({"after":"keys"})");
  EXPECT_EQ(errors, std::vector<std::string>{"The data holds an object of more than 1000 keys."});
  EXPECT_EQ(test::runTask(controller->executeScript(QStringLiteral("document.body !== null"))), true);
}

// A page posts a thousand messages in one go and, three seconds later, one more. Its postMessage lets
// through the budget it had and what refilled while the loop ran (the page times the loop itself, so
// the bound holds however fast the machine is), warns once in the page's console, and lets the late
// message through on a refilled budget.
TEST_F(NativeWebviewTest, APageThatPostsWithoutPauseIsHeldToItsBudgetWithOneConsoleWarning) {
  server_.route("GET", "/page",
                test::html("<html><body><script>"
                           "window.__warnings = [];"
                           "console.warn = function (text) { window.__warnings.push(String(text)); };"
                           "var started = performance.now();"
                           "for (var i = 0; i < 1000; i++) { window.chrome.webview.postMessage({n: i}); }"
                           "var seconds = (performance.now() - started) / 1000;"
                           "setTimeout(function () {"
                           "  window.chrome.webview.postMessage({end: seconds});"
                           "}, 3000);"
                           "</script></body></html>"));
  auto controller = createView();
  int posted = 0;
  std::optional<double> loopSeconds;
  auto subscription = controller->webMessage().listen([&](const nlohmann::ordered_json& m) {
    if (m.contains("end")) {
      loopSeconds = m["end"].get<double>();
    } else {
      ++posted;
    }
  });

  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(waitFor([&loopSeconds] { return loopSeconds.has_value(); }, kWaitMs));

  const PageMessageBudget::Rates& rates = PageMessageBridge::kPageRates;
  EXPECT_GE(posted, int(rates.burstMessages));
  EXPECT_LE(posted, int(rates.burstMessages + std::ceil(rates.messagesPerSecond * *loopSeconds)));
  const auto warnings =
      test::runTask(controller->executeScriptInPageWorld(QStringLiteral("window.__warnings")));
  ASSERT_EQ(warnings.size(), 1u) << warnings.dump();
  EXPECT_NE(warnings[0].get<std::string>().find("dropped a message"), std::string::npos);
}

// A message longer than one part goes over in parts and arrives whole: an emoji straddles the first
// part's end (after the quote JSON.stringify adds) and the last part is short; the next message follows.
TEST_F(NativeWebviewTest, ALongMessageArrivesWholeAfterGoingOverInParts) {
  const qsizetype part = PageMessageBridge::kPartLength;
  server_.route("GET", "/page",
                test::html("<html><body><script>"
                           "var text = 'a'.repeat(" +
                           QByteArray::number(part - 2) + ") + '\\uD83D\\uDE00' + 'b'.repeat(" +
                           QByteArray::number(part + 5) +
                           ");"
                           "window.chrome.webview.postMessage(text);"
                           "window.chrome.webview.postMessage({after: 'long'});"
                           "</script></body></html>"));
  auto controller = createView();
  std::vector<std::string> messages;
  auto subscription = controller->webMessage().listen(
      [&messages](const nlohmann::ordered_json& m) { messages.push_back(m.dump()); });

  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(waitFor([&messages] { return messages.size() == 2; }, kWaitMs));

  const std::string expected =
      "\"" + std::string(part - 2, 'a') + "\xF0\x9F\x98\x80" + std::string(part + 5, 'b') + "\"";
  EXPECT_TRUE(messages[0] == expected) << "a message of " << messages[0].size() << " bytes arrived";
  EXPECT_EQ(messages[1], R"({"after":"long"})");
}

TEST(PageMessageBudgetTest, ABudgetRefillsAtItsRateUpToItsSize) {
  const PageMessageBudget::Rates rates{10, 1000, 5, 2000};
  struct Step {
    qsizetype length;
    qint64 atMs;
    bool admitted;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a burst of five, then ten a second",
       {{1, 0, true},
        {1, 0, true},
        {1, 0, true},
        {1, 0, true},
        {1, 0, true},
        {1, 0, false},
        {1, 50, false},
        {1, 150, true},
        {1, 150, false},
        {1, 220, true}}},
      {"characters: a full budget, then what refilled",
       {{2000, 0, true}, {1, 0, false}, {500, 500, true}, {1, 500, false}}},
      {"longer than the whole budget: never",
       {{2001, 0, false}, {2001, 3'600'000, false}, {2000, 3'600'000, true}}},
      {"a long pause refills no more than the size",
       {{1, 0, true},
        {1, 3'600'000, true},
        {1, 3'600'000, true},
        {1, 3'600'000, true},
        {1, 3'600'000, true},
        {1, 3'600'000, true},
        {1, 3'600'000, false}}},
      {"a refused message costs nothing", {{1500, 0, true}, {600, 0, false}, {500, 0, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageMessageBudget budget(rates);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      EXPECT_EQ(budget.admit(step.length, step.atMs), step.admitted) << "step " << i;
    }
  }
}

}  // namespace
