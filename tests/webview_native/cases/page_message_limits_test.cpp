#include "native_webview_fixture.h"
#include "plugins/webview/page_message_bridge.h"
#include "plugins/webview/page_message_budget.h"
#include "plugins/webview/page_message_parts.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using plugins::webview::PageMessageBridge;
using plugins::webview::PageMessageBudget;
using plugins::webview::PageMessageParts;
using test::NativeWebviewTest;

// These pages post tens of megabytes, which the engine moves slowly on a busy machine: four times the
// usual wait still ends only on a hang.
constexpr int kWaitMs = 4 * test::kEventWaitMs;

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

// A page floods the bridge with the longest messages: two of 24 Mi characters at once, then, once its
// own clock says the character budget has refilled, a third. The first and the third arrive whole; the
// second is dropped with one warning in the page's console, unless the page itself took long enough
// over the two for the budget to refill.
// The page waits for the test to have received the first two before it starts that clock: this end
// keeps a budget of its own on its own clock, and a busy machine could otherwise hand it the third
// message right behind the first two.
TEST_F(NativeWebviewTest, APageOverItsCharacterBudgetIsCutOffAndItsLaterMessageArrives) {
  const PageMessageBudget::Rates& rates = PageMessageBridge::kPageRates;
  const qsizetype length = 24 * 1024 * 1024;
  const double refillMs = 1000.0 * static_cast<double>(length + 2) / rates.charactersPerSecond;
  server_.route("GET", "/page",
                test::html("<html><body><script>"
                           "window.__warnings = [];"
                           "console.warn = function (text) { window.__warnings.push(String(text)); };"
                           "var text = 'x'.repeat(" +
                           QByteArray::number(length) +
                           ");"
                           "var started = performance.now();"
                           "window.chrome.webview.postMessage(text);"
                           "window.chrome.webview.postMessage(text);"
                           "var gap = performance.now() - started;"
                           "window.chrome.webview.postMessage({posted: gap});"
                           "(function received() {"
                           "  if (!window.__received) { setTimeout(received, 100); return; }"
                           "  var sent = performance.now();"
                           "  (function later() {"
                           "    if (performance.now() - sent < " +
                           QByteArray::number(refillMs + 500) +
                           ") { setTimeout(later, 100); return; }"
                           "    window.chrome.webview.postMessage(text);"
                           "    window.chrome.webview.postMessage({end: gap});"
                           "  })();"
                           "})();"
                           "</script></body></html>"));
  auto controller = createView();
  std::vector<std::string> messages;
  std::optional<double> gapMs;
  bool posted = false;
  auto subscription = controller->webMessage().listen([&](const nlohmann::ordered_json& m) {
    if (m.contains("posted")) {
      posted = true;
    } else if (m.contains("end")) {
      gapMs = m["end"].get<double>();
    } else {
      const bool whole = m.is_string() && m.get_ref<const std::string&>() == std::string(length, 'x');
      messages.push_back(whole ? "whole" : "damaged");
    }
  });

  test::runTask(controller->loadUrl(server_.url("/page").toString()));
  ASSERT_TRUE(waitFor([&posted] { return posted; }, kWaitMs));
  test::runTask(controller->executeScriptInPageWorld(QStringLiteral("window.__received = true")));
  ASSERT_TRUE(waitFor([&gapMs] { return gapMs.has_value(); }, kWaitMs));

  const auto warnings =
      test::runTask(controller->executeScriptInPageWorld(QStringLiteral("window.__warnings")));
  ASSERT_LE(warnings.size(), 1u) << warnings.dump();
  if (*gapMs < refillMs) {
    ASSERT_EQ(warnings.size(), 1u) << "a second message within the refill time was let through";
  }
  // A page that took longer than the refill over the two may or may not have been held back: the
  // budget is checked once each message is written out, which the page cannot time. Its warning says
  // which.
  if (warnings.empty()) {
    EXPECT_EQ(messages, (std::vector<std::string>{"whole", "whole", "whole"}));
  } else {
    EXPECT_EQ(messages, (std::vector<std::string>{"whole", "whole"}));
    EXPECT_NE(warnings[0].get<std::string>().find("characters a second"), std::string::npos);
  }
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

// The bridge's end of a message posted in parts: every part is held to the budget, the length and the
// nesting limit as it arrives, a message cut off there leaves nothing behind, and the next one starts
// afresh. Parts of "x" stand for text of that length.
TEST(PageMessagePartsTest, EachPartIsHeldToTheLimitsAsItArrives) {
  using Outcome = PageMessageParts::Outcome;
  const PageMessageBudget::Rates rates{10, 1000, 5, 2000};
  struct Message {
    std::vector<QString> parts;
    qint64 atMs;
    Outcome outcome;
  };
  const auto x = [](qsizetype length) { return QString(length, u'x'); };
  const struct {
    const char* name;
    std::vector<Message> messages;
  } cases[] = {
      {"parts come out joined in their order",
       {{{QStringLiteral("[\"a"), QStringLiteral("b\","), QStringLiteral("\"c\"]")}, 0, Outcome::whole}}},
      {"a page past its character budget is cut off at the part that does not fit",
       {{{x(1500), x(400)}, 0, Outcome::whole},
        {{x(200), x(50), x(50)}, 0, Outcome::overBudget},
        // The cut-off message's later parts took nothing: the 100 characters left are still there.
        {{x(100)}, 0, Outcome::whole},
        {{x(1)}, 0, Outcome::overBudget},
        {{x(400), x(100)}, 500, Outcome::whole}}},
      {"a message longer than the limit is dropped, the next one is not",
       {{{x(1200), x(801)}, 0, Outcome::tooLong}, {{x(600), x(200)}, 0, Outcome::whole}}},
      {"nesting is counted across parts",
       {{{QStringLiteral("[[\"[[[\","), QStringLiteral("[[]"), QStringLiteral("]]]")}, 0, Outcome::tooDeep},
        {{QStringLiteral("[[\"[[[\","), QStringLiteral("[]"), QStringLiteral("]]")}, 0, Outcome::whole}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageMessageParts parts(rates, 2000, 3);
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      const Message& message = c.messages[i];
      for (std::size_t p = 0; p + 1 < message.parts.size(); ++p) parts.add(message.parts[p], message.atMs);
      const PageMessageParts::Result result = parts.finish(message.parts.back(), message.atMs);
      EXPECT_EQ(result.outcome, message.outcome) << "message " << i;
      const QString whole = QStringList(message.parts.begin(), message.parts.end()).join(QString());
      const QString expected = message.outcome == Outcome::whole ? whole : QString();
      const QString text = result.parts.join(QString());
      EXPECT_TRUE(text == expected) << "message " << i << " came out as " << text.size()
                                    << " characters instead of " << expected.size();
    }
  }
}

}  // namespace
