/*
 * Drives a TabWebView against a fake webview host and checks both directions: the method calls the
 * tab sends to the host and the callbacks it makes into the browser. The fixture builds a
 * configuration whose callbacks write into one record, and readyTab waits for the tab to report
 * ready and settles the fake. Tests then emit host events and compare the record, the recorded
 * host calls or the tab's widgets. The record only grows during a test, so its vectors hold the
 * whole history unless the test clears them. The last part runs one scenario for several
 * callbacks: the callback replaces the view's configuration while it is running.
 */
#include "varnel/browser/widgets/tab_web_view.h"
#include "event_wait.h"
#include "fake_webview_host.h"
#include "run_task.h"
#include "webview_windows/web_error_sentence.h"

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using test::FakeWebviewHost;
using varnel::browser::TabWebView;
using varnel::browser::TabWebViewConfig;
using webview_windows::WebviewPermissionDecision;
using webview_windows::WebviewPermissionKind;

// The browser's side of one tab: what the callbacks received.
struct BrowserRecord {
  // One entry per call, in order, so a repeated or surplus notification fails a comparison that
  // the final state alone would pass.
  std::vector<bool> loading;
  std::vector<QString> urls;
  std::vector<nlohmann::ordered_json> messages;
  std::vector<QString> loadErrors;
  int created = 0;
  // Address, a space and the kind's name. The size also tells whether the browser was asked at
  // all.
  std::vector<QString> permissionQuestions;
  // Read when a question arrives, so a test can change the answer between two questions without a
  // new configuration.
  bool permissionAnswer = true;
};

// The callbacks from config() capture the fixture. A tab is a local of the test body, so it is
// destroyed before the record they write to.
class TabWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake host hands out view id 7: give the registry a widget under that id.
    while (true) {
      // Registers widgets until the registry gives out the id the fake uses. The loop ends only on
      // an exact match, so it needs a registry whose ids reach that value; if they counted up from
      // 1, the seventh widget would end it.
      auto* widget = new QWidget();
      // Ownership is taken before registering, so placeholders that got other ids are freed with
      // the fixture too.
      placeholders_.emplace_back(widget);
      if (views_.registerView(widget) == FakeWebviewHost::kViewId) {
        break;
      }
    }
  }

  TabWebViewConfig config(const QString& url) {
    TabWebViewConfig c;
    c.initialUrl = url;
    c.documentStartScript = QStringLiteral("window.bridge = 1;");
    c.onLoadingChanged = [this](bool loading) { record_.loading.push_back(loading); };
    c.onUrlChanged = [this](const QString& u) { record_.urls.push_back(u); };
    c.onWebMessage = [this](const nlohmann::ordered_json& m) { record_.messages.push_back(m); };
    c.onLoadError = [this](const QString& e) { record_.loadErrors.push_back(e); };
    c.onCreated = [this](std::shared_ptr<webview_windows::WebviewController>) { ++record_.created; };
    // This coroutine and the ad block one finish without suspending, so by default they add no
    // delay to the tab's start. Tests that need a slow or failing step replace the member.
    c.resolveDownloadDirectory = []() -> QCoro::Task<QString> {
      co_return QStringLiteral("/tmp/tab-downloads");
    };
    c.adBlockReady = []() -> QCoro::Task<> { co_return; };
    // The address is taken by value, so it lives in the coroutine's own frame. The question is
    // recorded before the answer is given, so refused questions are counted as well.
    c.onPermissionRequested = [this](QString url, WebviewPermissionKind kind, bool) -> QCoro::Task<bool> {
      record_.permissionQuestions.push_back(url + u' ' + webview_windows::permissionKindName(kind));
      co_return record_.permissionAnswer;
    };
    return c;
  }

  std::unique_ptr<TabWebView> readyTab(const QString& url) { return readyTab(config(url)); }

  // Returns a tab whose start has finished. The configuration is taken by value, so the caller's
  // copy stays usable for a later setConfig.
  std::unique_ptr<TabWebView> readyTab(TabWebViewConfig config, TabWebView** shown = nullptr) {
    auto tab = std::make_unique<TabWebView>(std::move(config), host_.appMessenger(), views_);
    // Filled before the wait, because onCreated runs during it and a callback may already need the
    // pointer.
    if (shown) *shown = tab.get();
    // A fatal assertion cannot be used in a function that returns a value. After a timeout the
    // failure is recorded and the test goes on with a tab that is not ready.
    EXPECT_TRUE(QTest::qWaitFor([&tab] { return tab->isReady(); }, test::kEventWaitMs));
    FakeWebviewHost::settle();
    return tab;
  }

  // What the tab answers to one permission question of the host.
  std::optional<bool> askPermission(const QString& url, int kind, bool userInitiated) {
    // Stays empty until the host's call is answered, which may take several turns of the event
    // loop.
    std::optional<engine::MethodReply> answer;
    host_.viewChannel().invokeMethod(
        QStringLiteral("permissionRequested"),
        EncodableMap{{EncodableValue("url"), EncodableValue(url)},
                     {EncodableValue("permissionKind"), EncodableValue(kind)},
                     {EncodableValue("isUserInitiated"), EncodableValue(userInitiated)}},
        [&answer](engine::MethodReply reply) { answer = std::move(reply); });
    EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, test::kEventWaitMs));
    // No reply, or a reply that is not a boolean, gives an empty optional. That equals neither
    // true nor false, so a missing answer cannot pass for a refusal.
    return answer && answer->value.isBool() ? answer->value.toBool() : std::nullopt;
  }

  FakeWebviewHost host_;
  engine::ViewRegistry views_;
  BrowserRecord record_;

 private:
  // Declared last and so destroyed first: the widgets go while the registry still exists.
  std::vector<std::unique_ptr<QWidget>> placeholders_;
};

// The order matters because loadUrl comes last: a script meant for document creation has to be in
// place before the first document is created, or that page would run without it.
TEST_F(TabWebViewTest, SetUpRunsInOrderThenLoadsTheWebAddress) {
  auto tab = readyTab(QStringLiteral("https://start.test/"));
  EXPECT_EQ(host_.viewMethods(),
            (std::vector<QString>{"setDownloadDirectory", "addScriptToExecuteOnDocumentCreated",
                                  "setBackgroundColor", "setPopupWindowPolicy", "loadUrl"}));
  EXPECT_EQ(*host_.viewCalls[0].arguments.asString(), "/tmp/tab-downloads");
  EXPECT_EQ(*host_.viewCalls[1].arguments.asString(), "window.bridge = 1;");
  // The cast keeps the low 32 bits, so the colour matches whether the number arrives as -1 or as
  // 4294967295.
  EXPECT_EQ(static_cast<std::uint32_t>(*host_.viewCalls[2].arguments.toInt()), 0xFFFFFFFFu) << "opaque white";
  EXPECT_EQ(host_.viewCalls[3].arguments.toInt(), 1);
  EXPECT_EQ(record_.created, 1);
  EXPECT_NE(tab->findChild<QWidget*>(QStringLiteral("tab-webview-surface")), nullptr);
}

// The start still runs to its end, as onCreated shows; only the load is left out.
TEST_F(TabWebViewTest, AboutBlankStartsTheViewAndLoadsNothing) {
  auto tab = readyTab(QStringLiteral("about:blank"));
  EXPECT_EQ(record_.created, 1);
  const std::vector<QString> methods = host_.viewMethods();
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "loadUrl"), 0);
}

TEST_F(TabWebViewTest, TabClosedWhileCreatingRegistersNothingAndDisposesTheView) {
  auto tab =
      std::make_unique<TabWebView>(config(QStringLiteral("https://a.test/")), host_.appMessenger(), views_);
  // Destroyed straight after construction, with no turn of the event loop in the test between the
  // two.
  tab.reset();
  FakeWebviewHost::settle();
  // The second global call is the one of interest: the view the host made for the closed tab has
  // to be given back. The empty viewCalls below shows that no set-up step was sent to it.
  ASSERT_TRUE(QTest::qWaitFor([this] { return host_.globalCalls.size() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(host_.globalCalls[1].method, "dispose");
  EXPECT_EQ(record_.created, 0);
  EXPECT_TRUE(host_.viewCalls.empty());
}

TEST_F(TabWebViewTest, TabClosedWhileWaitingForAdBlockStopsAfterThatWait) {
  auto config = this->config(QStringLiteral("https://a.test/"));
  // Long enough for the test to close the tab while its start is suspended here.
  config.adBlockReady = []() -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(100)); };
  auto tab = std::make_unique<TabWebView>(config, host_.appMessenger(), views_);
  // Initialization comes before the ad block wait ends, so this marks the moment when the
  // controller exists and the rest of the start is still pending.
  ASSERT_TRUE(
      QTest::qWaitFor([&tab] { return tab->controller()->state().isInitialized; }, test::kEventWaitMs));
  tab.reset();
  // Outlasts the 100 ms sleep, so the suspended start gets its chance to resume after the tab is
  // gone. The empty viewCalls also shows that the set-up calls are not sent before ad blocking is
  // ready.
  QTest::qWait(300);
  EXPECT_EQ(record_.created, 0);
  EXPECT_TRUE(host_.viewCalls.empty());
}

TEST_F(TabWebViewTest, FailedAdBlockReadinessShowsTheStartFailure) {
  auto config = this->config(QStringLiteral("https://a.test/"));
  config.adBlockReady = []() -> QCoro::Task<> {
    throw std::runtime_error("filters unavailable");
    // Never reached, but it makes the lambda a coroutine. The exception is therefore kept in the
    // task and thrown where the task is awaited, not from the call itself.
    co_return;
  };
  auto tab = std::make_unique<TabWebView>(config, host_.appMessenger(), views_);
  ASSERT_TRUE(QTest::qWaitFor([&tab] { return tab->error().has_value(); }, test::kEventWaitMs));
  EXPECT_FALSE(tab->isReady());
  EXPECT_EQ(*tab->error(), TabWebView::kStartFailed);
  // A single false and no true before it: the failed start ends the loading state although no load
  // was ever announced.
  EXPECT_EQ(record_.loading, std::vector<bool>{false});
  EXPECT_EQ(record_.created, 0);
  EXPECT_EQ(tab->findChild<QLabel*>(QStringLiteral("tab-webview-start-failed-text"))->text(),
            TabWebView::kStartFailed);
}

TEST_F(TabWebViewTest, LoadErrorShowsThePanelUntilTheNextLoadStarts) {
  auto tab = readyTab(QStringLiteral("https://a.test/"));
  host_.emitEvent(QStringLiteral("onLoadError"), EncodableValue(13));
  EXPECT_EQ(tab->error(), webview_windows::webErrorSentence(
                              webview_windows::WebErrorStatus::WebErrorStatusHostNameNotResolved));
  // The browser receives the status by its enumerator name, while the tab's own error holds the
  // readable sentence.
  EXPECT_EQ(record_.loadErrors, std::vector<QString>{"WebErrorStatusHostNameNotResolved"});
  EXPECT_EQ(record_.loading, std::vector<bool>{false});
  // isHidden reports whether this widget itself was hidden. isVisible would also depend on its
  // parents, and the test does not show the tab.
  EXPECT_FALSE(tab->findChild<QWidget*>(QStringLiteral("tab-webview-error-panel"))->isHidden());

  // State 1 announces a new load, which clears the error and hides the panel without any call from
  // the browser.
  host_.emitEvent(QStringLiteral("loadingStateChanged"), EncodableValue(1));
  EXPECT_FALSE(tab->error().has_value());
  EXPECT_TRUE(tab->findChild<QWidget*>(QStringLiteral("tab-webview-error-panel"))->isHidden());
  EXPECT_EQ(record_.loading, (std::vector<bool>{false, true}));
}

TEST_F(TabWebViewTest, GoBackIsOfferedOnlyWhenTheViewCanGoBack) {
  auto tab = readyTab(QStringLiteral("https://a.test/"));
  auto* goBack = tab->findChild<QWidget*>(QStringLiteral("tab-webview-go-back"));
  auto* retry = tab->findChild<QWidget*>(QStringLiteral("tab-webview-retry"));
  // A first load that fails leaves nothing behind the panel to go back to: only "Retry".
  host_.emitEvent(QStringLiteral("onLoadError"), EncodableValue(12));
  EXPECT_TRUE(goBack->isHidden());
  EXPECT_FALSE(retry->isHidden());

  host_.emitEvent(QStringLiteral("historyChanged"),
                  EncodableMap{{EncodableValue("canGoBack"), EncodableValue(true)},
                               {EncodableValue("canGoForward"), EncodableValue(false)}});
  // The same error again, so the history event is the only difference between the two panels.
  host_.emitEvent(QStringLiteral("onLoadError"), EncodableValue(12));
  EXPECT_FALSE(goBack->isHidden());
}

TEST_F(TabWebViewTest, NewConfigurationLoadsOnlyANewWebAddress) {
  auto tab = readyTab(QStringLiteral("https://a.test/"));
  host_.emitEvent(QStringLiteral("urlChanged"), EncodableValue("https://a.test/next"));
  // Drops the set-up calls and the first load, so that only loads caused by setConfig are counted
  // below.
  host_.viewCalls.clear();

  tab->setConfig(config(QStringLiteral("https://a.test/next")));  // the address the view reported
  tab->setConfig(config(QStringLiteral("varnel://home")));
  tab->setConfig(config(QStringLiteral("https://b.test/")));
  tab->setConfig(config(QStringLiteral("https://b.test/")));
  FakeWebviewHost::settle();
  // Of four configurations one loads. The first names the address the view is already at, though
  // it differs from the initial one; the second is no web address; the fourth repeats the third.
  ASSERT_EQ(host_.viewMethods(), std::vector<QString>{"loadUrl"});
  EXPECT_EQ(*host_.viewCalls[0].arguments.asString(), "https://b.test/");
}

TEST_F(TabWebViewTest, PermissionNeedsAGestureAKnownKindAndTheSameOrigin) {
  auto tab = readyTab(QStringLiteral("https://a.test/page"));
  // Only the origin has to match: the page is at /page and the question names the root.
  EXPECT_EQ(askPermission(QStringLiteral("https://a.test/"), 3, true), true);
  EXPECT_EQ(askPermission(QStringLiteral("https://b.test/"), 3, true),
            false);  // browser allowed, other origin
  // The question from b.test reached the browser too, and its yes was overruled by the origin.
  EXPECT_EQ(record_.permissionQuestions.size(), 2u);

  EXPECT_EQ(askPermission(QStringLiteral("https://a.test/"), 3, false), false);
  EXPECT_EQ(askPermission(QStringLiteral("https://a.test/"), 0, true), false);
  EXPECT_EQ(askPermission(QStringLiteral("file:///etc/"), 3, true), false);
  // Still two: a missing gesture, kind 0 and a file address are each refused without asking the
  // browser.
  EXPECT_EQ(record_.permissionQuestions.size(), 2u);

  record_.permissionAnswer = false;
  EXPECT_EQ(askPermission(QStringLiteral("https://a.test/"), 2, true), false);
}

// A navigation that turns into a file ends the tab's loading with the download's first word. The
// download's progress after that, and downloads a page starts while nothing loads, tell the tab nothing:
// each such word would stamp the tab and its history visit anew, twice a second.
TEST_F(TabWebViewTest, OnlyALoadThatTurnedIntoADownloadEndsWithIt) {
  auto tab = readyTab(QStringLiteral("https://a.test/"));
  // In the steps below, state 0 is a download under way, 1 a failed one and 2 a complete one. The
  // id ties later events to the same file.
  const auto download = [this](const char* id, int state) {
    host_.emitEvent(QStringLiteral("browserEvent"),
                    EncodableMap{{EncodableValue("kind"), EncodableValue("download")},
                                 {EncodableValue("id"), EncodableValue(id)},
                                 {EncodableValue("state"), EncodableValue(state)}});
  };
  const auto loading = [this](int state) {
    host_.emitEvent(QStringLiteral("loadingStateChanged"), EncodableValue(state));
  };
  // The steps share one tab and build on each other, so their order cannot be changed. For
  // example, file 1 ends the first load, and its later events leave the second load alone because
  // that file is already known. The failed file 3 leaves its load running, so file 4 completes
  // during a load and still ends nothing.
  const struct {
    const char* name;
    std::function<void()> happen;
    // The exact values onLoadingChanged receives during this step; empty means that it is not
    // called.
    std::vector<bool> told;
  } steps[] = {
      {"a load starts", [&] { loading(1); }, {true}},
      {"it turns into a file", [&] { download("1", 0); }, {false}},
      {"the file's progress", [&] { download("1", 0), download("1", 0); }, {}},
      {"the next load starts", [&] { loading(1); }, {true}},
      {"the file's progress meanwhile", [&] { download("1", 0); }, {}},
      {"the file is complete", [&] { download("1", 2); }, {}},
      {"the load ends", [&] { loading(2); }, {false}},
      {"a page starts a file while nothing loads", [&] { download("2", 0), download("2", 0); }, {}},
      {"a load turns into a file that fails at once", [&] { loading(1), download("3", 1); }, {true}},
      {"a file that fails or completes at once ends no load", [&] { download("4", 2); }, {}},
  };
  for (const auto& step : steps) {
    // Cleared for every step, so a notification is charged to the step that caused it.
    record_.loading.clear();
    step.happen();
    EXPECT_EQ(record_.loading, step.told) << step.name;
  }
}

TEST_F(TabWebViewTest, WebMessagesReachTheBrowserAsTheViewParsedThem) {
  auto tab = readyTab(QStringLiteral("https://a.test/"));
  host_.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(R"({"type":"menu","x":1})"));
  host_.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(R"("plain text")"));
  // The outer quotes make this a JSON string whose content happens to be JSON. It is decoded once,
  // to a string, and not a second time into an object.
  host_.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(R"("{\"type\":\"link\"}")"));
  // Checked without waiting: short messages are delivered before emitEvent returns.
  ASSERT_EQ(record_.messages.size(), 3u);
  EXPECT_EQ(record_.messages[0], nlohmann::ordered_json({{"type", "menu"}, {"x", 1}}));
  EXPECT_EQ(record_.messages[1], "plain text");
  EXPECT_EQ(record_.messages[2], R"({"type":"link"})") << "JSON text posted as a string stays that string";
}

// A page's file is megabytes of base64: the view reads it once, on a worker, and the browser gets the
// value itself, in order with the short messages around it.
TEST_F(TabWebViewTest, ALongObjectMessageArrivesAsTheValueInOrder) {
  auto tab = readyTab(QStringLiteral("https://a.test/"));
  // The 16 characters of the prefix plus 4,194,304 of data, 4,194,320 in all. The data length is a
  // multiple of four, so it is valid base64 without padding.
  const std::string dataUrl = "data:a/b;base64," + std::string(4 * 1024 * 1024, 'A');
  const nlohmann::ordered_json file = {{"type", "blob_download"}, {"dataUrl", dataUrl}};
  host_.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(R"("before")"));
  host_.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(QString::fromStdString(file.dump())));
  // A short message sent right behind the long one, which would overtake it if it were delivered
  // at once.
  host_.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(R"("after")"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return record_.messages.size() == 3; }, test::kEventWaitMs));
  EXPECT_EQ(record_.messages[0], "before");
  // Fatal, because value() throws on anything but an object.
  ASSERT_TRUE(record_.messages[1].is_object());
  EXPECT_EQ(record_.messages[1].value("type", ""), "blob_download");
  // Comparing sizes keeps a failure readable; comparing the texts would print megabytes.
  EXPECT_EQ(record_.messages[1].value("dataUrl", "").size(), dataUrl.size());
  EXPECT_EQ(record_.messages[2], "after");
}

// A callback of the browser that gives its own view a new configuration while it runs, as a tab's state
// change does, and needs its capture afterwards. The capture is watched through a weak pointer, copied
// out before the call, so the test reads no freed memory when the capture dies.
struct ReconfiguringCallback {
  std::shared_ptr<QString> capture = std::make_shared<QString>(QStringLiteral("tab-1"));
  // A pointer to the test's pointer, because the callback is built before the tab exists. readyTab
  // fills it in.
  TabWebView** view;
  // Empty until the callback has run, which lets the test tell a callback that was not called from
  // one that was.
  std::optional<bool>* captureAlive;

  // Accepts any arguments and ignores them, so one type fits callbacks with different signatures.
  template <typename... Args>
  void operator()(Args&&...) const {
    const std::weak_ptr<QString> watch = capture;
    std::optional<bool>* const alive = captureAlive;
    (*view)->setConfig(TabWebViewConfig{});
    *alive = !watch.expired();
  }
};

struct ReconfiguringCase {
  // Also becomes the test's name, so it must be unique and made of letters and digits; hence the
  // longer names where one callback has several cases.
  const char* callback;
  // The host's event that makes the view call it; none for a callback of the view's start.
  QString event;
  EncodableValue value;
  // Puts the callback into one member of the configuration. A plain function pointer is enough
  // because the lambdas below capture nothing.
  void (*install)(TabWebViewConfig&, const ReconfiguringCallback&);
  // Whether the event comes while a load runs; the callback is then given after the load began.
  bool whileLoading = false;
};

// Found by GoogleTest through the type's namespace, so a failure names the callback instead of
// dumping the bytes of the case.
void PrintTo(const ReconfiguringCase& c, std::ostream* out) { *out << c.callback; }

// Builds on the recording fixture, so a case starts from its filled configuration and replaces a
// single callback.
class TabWebViewReconfiguredInACallback : public TabWebViewTest,
                                          public ::testing::WithParamInterface<ReconfiguringCase> {};

TEST_P(TabWebViewReconfiguredInACallback, KeepsTheRunningCallbackAlive) {
  TabWebView* view = nullptr;
  std::optional<bool> captureAlive;
  auto config = this->config(QStringLiteral("https://a.test/"));
  const ReconfiguringCallback callback{.view = &view, .captureAlive = &captureAlive};
  // Installed before the tab exists, which onCreated needs: it is called during the start and has
  // no event to trigger it later.
  if (!GetParam().whileLoading) GetParam().install(config, callback);
  auto tab = readyTab(config, &view);
  if (GetParam().whileLoading) {
    // The load starts while the recording callback is still installed. With the reconfiguring one
    // in place, this event would already use it up, and the download would find an empty
    // configuration.
    host_.emitEvent(QStringLiteral("loadingStateChanged"), EncodableValue(1));
    GetParam().install(config, callback);
    // The address is unchanged, so this swaps the callback without starting another load.
    view->setConfig(config);
  }
  // Skipped for onCreated, which has already run inside readyTab.
  if (!GetParam().event.isEmpty()) host_.emitEvent(GetParam().event, GetParam().value);
  ASSERT_TRUE(captureAlive.has_value()) << "the callback was not called";
  EXPECT_TRUE(*captureAlive) << "the callback's capture died while it ran";
}

EncodableValue browserEvent(const char* kind, std::optional<int> state = std::nullopt) {
  EncodableMap event{{EncodableValue("kind"), EncodableValue(kind)},
                     {EncodableValue("id"), EncodableValue("1")}};
  // Without a state the key is left out altogether, as in the userInput case.
  if (state) event.insert(EncodableValue("state"), EncodableValue(*state));
  return EncodableValue(std::move(event));
}

// onLoadingChanged appears three times because the view calls it from three places: a loading
// state, a download and a load error. Only the download case needs a running load, since a
// download reports nothing to the tab otherwise. Event onLoadError also appears twice, because it
// leads to two callbacks and each is replaced in its own case.
INSTANTIATE_TEST_SUITE_P(
    EveryCallback, TabWebViewReconfiguredInACallback,
    ::testing::Values(
        ReconfiguringCase{"onCreated",
                          {},
                          {},
                          [](TabWebViewConfig& c, const ReconfiguringCallback& f) { c.onCreated = f; }},
        ReconfiguringCase{"onUrlChanged", "urlChanged", EncodableValue("https://a.test/next"),
                          [](TabWebViewConfig& c, const ReconfiguringCallback& f) { c.onUrlChanged = f; }},
        ReconfiguringCase{"onTitleChanged", "titleChanged", EncodableValue("A page"),
                          [](TabWebViewConfig& c, const ReconfiguringCallback& f) { c.onTitleChanged = f; }},
        ReconfiguringCase{
            "onLoadingChanged", "loadingStateChanged", EncodableValue(1),
            [](TabWebViewConfig& c, const ReconfiguringCallback& f) { c.onLoadingChanged = f; }},
        ReconfiguringCase{"onLoadingChangedOnADownload", "browserEvent", browserEvent("download", 0),
                          [](TabWebViewConfig& c, const ReconfiguringCallback& f) { c.onLoadingChanged = f; },
                          true},
        ReconfiguringCase{
            "onLoadingChangedOnALoadError", "onLoadError", EncodableValue(13),
            [](TabWebViewConfig& c, const ReconfiguringCallback& f) { c.onLoadingChanged = f; }},
        ReconfiguringCase{"onLoadError", "onLoadError", EncodableValue(13),
                          [](TabWebViewConfig& c, const ReconfiguringCallback& f) { c.onLoadError = f; }},
        ReconfiguringCase{
            "onHistoryChanged", "historyChanged",
            EncodableValue(EncodableMap{{EncodableValue("canGoBack"), EncodableValue(true)},
                                        {EncodableValue("canGoForward"), EncodableValue(false)}}),
            [](TabWebViewConfig& c, const ReconfiguringCallback& f) { c.onHistoryChanged = f; }},
        ReconfiguringCase{"onWebMessage", "webMessageReceived", EncodableValue(R"({"type":"menu"})"),
                          [](TabWebViewConfig& c, const ReconfiguringCallback& f) { c.onWebMessage = f; }},
        ReconfiguringCase{"onBrowserEvent", "browserEvent", browserEvent("userInput"),
                          [](TabWebViewConfig& c, const ReconfiguringCallback& f) { c.onBrowserEvent = f; }}),
    [](const ::testing::TestParamInfo<ReconfiguringCase>& info) { return std::string(info.param.callback); });

}  // namespace
