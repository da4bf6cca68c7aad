/*
 * Checks how a script for a web view is sorted into expression or statements, and what running it
 * in the page's own world yields where eval is refused. The first test passes strings straight to
 * `startsAsDeclaration`. The others start from the page that `SetUp` loads and drive it through
 * `inPage`, which gives back a script's result, and `failureOf`, which gives back the text of its
 * failure. Scripts within one test share the page's world, so their order matters.
 */
#include "engine/channel_exceptions.h"
#include "native_webview_fixture.h"
#include "plugins/webview/evaluation_scripts.h"

namespace {

using test::html;
using test::NativeWebviewTest;
using webview_windows::LoadingState;

TEST(EvaluationScriptsTest, OnlyADeclarationOrABlockThatWouldAlsoReadAsAnExpressionIsKeptAsStatements) {
  const struct {
    const char* script;
    // False also for a declaration that cannot be read as an expression, such as `let counter =
    // 1`. `let [a, b] = pair` could be an assignment to an element of a variable named let, and `{
    // a: 1 }` an object literal. The line break after `async` keeps it from forming an async
    // function with the next word.
    bool declaration;
  } cases[] = {
      {"function twice(x) { return 2 * x; }", true},
      {"  /* first */ // and a line\n function f() {}", true},
      {"class Point {}", true},
      {"async function load() {}", true},
      {"async /* same line */ function load() {}", true},
      {"async\nfunction load() {}", false},
      {"{ a: 1 }", true},
      {"let [a, b] = pair", true},
      {"let /* c */\n[a] = pair", true},
      {"let counter = 1", false},
      {"letter", false},
      {"functional()", false},
      {"classes.length", false},
      {"async () => 1", false},
      {"(function () {})()", false},
      {"document.title", false},
      {"/* an unclosed comment", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plugins::webview::EvaluationScripts::startsAsDeclaration(QString::fromUtf8(c.script)),
              c.declaration)
        << c.script;
  }
}

// A page whose policy allows only its own script files and requires Trusted Types: eval is refused in
// its world, so whatever runs there must run as itself.
class StrictPageTest : public NativeWebviewTest {
 protected:
  void SetUp() override {
    NativeWebviewTest::SetUp();
    test::FakeReply page = html(
        "<html><head><title>Strict</title><script src=\"/page.js\"></script></head><body></body></html>");
    page.headers.append(std::pair<QByteArray, QByteArray>(
        "Content-Security-Policy", "script-src 'self'; require-trusted-types-for 'script'"));
    server_.route("GET", "/strict", page);
    // The policy blocks inline script as well, so the global that the tests read has to come from
    // a file of the page's own origin.
    server_.route("GET", "/page.js",
                  test::FakeReply::text("window.pageGlobal = {name: 'strict', n: 2};", 200,
                                        "text/javascript; charset=utf-8"));
    controller_ = createView();
    std::vector<LoadingState> states;
    // Listening starts before the load, so that its `navigationCompleted` is not missed.
    auto subscription =
        controller_->loadingState().listen([&states](LoadingState s) { states.push_back(s); });
    test::runTask(controller_->loadUrl(server_.url("/strict").toString()));
    ASSERT_TRUE(
        waitFor([&states] { return !states.empty() && states.back() == LoadingState::navigationCompleted; }));
  }

  nlohmann::ordered_json inPage(const char* script) {
    return test::runTask(controller_->executeScriptInPageWorld(QString::fromUtf8(script)));
  }

  // Catches only `PlatformException`. A script that succeeds gives "(no failure)", which matches
  // no expected message, so a missing failure shows as a mismatch.
  std::string failureOf(const char* script) {
    try {
      inPage(script);
    } catch (const engine::PlatformException& error) {
      return error.message().toStdString();
    }
    return "(no failure)";
  }

  std::shared_ptr<webview_windows::WebviewController> controller_;
};

TEST_F(StrictPageTest, TheEvalThatThePolicyRefusesIsNotNeededToReadThePagesOwnWorld) {
  EXPECT_NE(failureOf("eval('1 + 1')").find("unsafe-eval"), std::string::npos)
      << "the fixture's policy holds";
  EXPECT_EQ(inPage("window.pageGlobal").dump(), R"({"name":"strict","n":2})");
  // A promise is waited for and its settled value returned: 2 * 21 gives 42.
  EXPECT_EQ(inPage("Promise.resolve(window.pageGlobal.n * 21)"), 42);
  EXPECT_EQ(inPage("new Promise(function (r) { setTimeout(function () { r('late'); }, 50); })"), "late");
}

TEST_F(StrictPageTest, DeclarationsStayForTheNextScriptAsThoseOfThePagesOwnScriptsDo) {
  EXPECT_TRUE(inPage("let counter = 40").is_null());
  EXPECT_TRUE(inPage("const step = 1; function twice(x) { return 2 * x; }").is_null());
  // The value is that of the last expression. This line stores 40 + 1 = 41, the next adds 1
  // without storing it, so `twice` still doubles 41 to 82.
  EXPECT_EQ(inPage("counter += step; counter"), 41);
  EXPECT_EQ(inPage("counter + step"), 42);
  EXPECT_EQ(inPage("twice(counter)"), 82);
  EXPECT_EQ(inPage("class Box { constructor() { this.kept = counter; } }\nnew Box()").dump(),
            R"({"kept":41})");
  EXPECT_EQ(inPage("new Box().kept"), 41);
  EXPECT_EQ(inPage("if (counter > 40) { 'above' } else { 'below' }"), "above");
}

TEST_F(StrictPageTest, FailuresOfExpressionsAndOfStatementsCarryTheEnginesMessage) {
  const struct {
    const char* script;
    // Compared whole: `missingName + 1` expects the bare message, while `let before = 1;
    // missingCall()` expects the error's name in front.
    const char* message;
  } cases[] = {
      {"missingName + 1", "missingName is not defined"},
      {"Promise.reject(new Error('refused'))", "refused"},
      {"let before = 1; missingCall()", "ReferenceError: missingCall is not defined"},
      {"throw new TypeError('thrown')", "TypeError: thrown"},
      {"let = ;", "Unexpected token ';'"},
      {"return 5", "SyntaxError: Illegal return statement"},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf(c.script), c.message) << c.script;
  EXPECT_EQ(inPage("typeof before"), "number") << "what ran before the failure stays, as in any script";
  EXPECT_EQ(inPage("1 + 1"), 2) << "a failure leaves nothing behind for the next script";
}

TEST_F(StrictPageTest, AnErrorOfAPageHandlerThatTheStatementsSurviveIsNotTheirs) {
  // `click()` runs the handler at once, but the browser reports the handler's error on the window
  // instead of throwing it to the caller, so the script reaches its last expression.
  EXPECT_EQ(inPage("document.body.onclick = function () { throw new Error('handler'); };\n"
                   "document.body.click(); 'went on'"),
            "went on");
}

}  // namespace
