/*
 * Drives the web-view controller against the scripted host and checks both directions: what each
 * command sends, and how replies, events and questions from the host reach the app. Most tests
 * take an initialised controller from created(), then either call it and look at the host's
 * recorded calls, or emit events and look at what a listener collected. Much of it concerns order:
 * commands before creation or after disposal, events that come before a listener, and slow
 * messages that must keep their place. The checks that recognise PDF and PNG bytes are also tested
 * directly.
 */
#include "webview_windows/webview_controller.h"
#include "event_wait.h"
#include "fake_webview_host.h"
#include "foundation/errors.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QTest>
#include <QThreadPool>

#include <functional>

namespace webview_windows {

// Reaches the parts of the controller that only the view element uses.
class WebviewControllerTestPeer {
 public:
  static EventStream<Qt::CursorShape> cursor(const WebviewController& controller) {
    return controller.cursor();
  }
  static QCoro::Task<> setSize(WebviewController& controller, QSizeF size, double ratio) {
    return controller.setSize(size, ratio);
  }
};

}  // namespace webview_windows

namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using test::FakeWebviewHost;
using webview_windows::WebviewController;

// Returns the message of the StateError that run throws, or a marker text if it throws nothing, so
// a plain comparison covers both. Other exceptions pass through and fail the test.
template <typename F>
QString stateErrorOf(F&& run) {
  try {
    run();
  } catch (const foundation::StateError& error) {
    return error.message();
  }
  return QStringLiteral("(no state error)");
}

class WebviewControllerTest : public ::testing::Test {
 protected:
  std::shared_ptr<WebviewController> created(bool inPrivate = false) {
    auto controller = std::make_shared<WebviewController>(host.appMessenger());
    test::runTask(controller->initialize(inPrivate));
    // Gives the controller's event subscription time to reach the host; without it emitEvent()
    // could find no sink.
    FakeWebviewHost::settle();
    return controller;
  }

  // The controller gets a bare pointer to this host's messenger. As a fixture member, the host
  // outlives the controllers that the test bodies create.
  FakeWebviewHost host;
};

TEST_F(WebviewControllerTest, InitializeCreatesTheViewAndOpensItsChannels) {
  auto controller = std::make_shared<WebviewController>(host.appMessenger());
  bool told = false;
  auto subscription =
      controller->listen([&told](const webview_windows::WebviewValue& v) { told = v.isInitialized; });
  // Uses a private profile with a name, so that both arguments can be checked in the recorded
  // call.
  test::runTask(controller->initialize(true, QStringLiteral("VarnelAuth_abc")));
  test::runTask(controller->ready());

  ASSERT_EQ(host.globalCalls.size(), 1u);
  const auto& arguments = host.globalCalls[0].arguments;
  EXPECT_EQ(arguments.lookup("inPrivate")->toBool(), true);
  EXPECT_EQ(*arguments.lookup("privateProfileName")->asString(), "VarnelAuth_abc");
  EXPECT_EQ(controller->textureId(), FakeWebviewHost::kViewId);
  EXPECT_TRUE(controller->state().isInitialized);
  EXPECT_TRUE(told);

  test::runTask(controller->loadUrl(QStringLiteral("https://example.com/")));
  // loadUrl is the sole call on the view's channel, so creating the view sends nothing there.
  ASSERT_EQ(host.viewMethods(), std::vector<QString>{"loadUrl"});
  EXPECT_EQ(*host.viewCalls[0].arguments.asString(), "https://example.com/");
}

TEST_F(WebviewControllerTest, ProfileNameIsSentOnlyWhenGiven) {
  auto controller = created();
  // The key is absent altogether, not present with a null value.
  EXPECT_FALSE(host.globalCalls[0].arguments.asMap()->contains("privateProfileName"));
}

TEST_F(WebviewControllerTest, FailedCreationFailsReadinessAndLeavesNoChannel) {
  struct Case {
    const char* name;
    std::function<void(FakeWebviewHost&)> arrange;
  };
  const std::vector<Case> cases = {
      {"host error", [](FakeWebviewHost& h) { h.initializeError = QStringLiteral("no engine"); }},
      {"null reply", [](FakeWebviewHost& h) { h.initializeReply = EncodableValue(); }},
      {"id not an integer",
       [](FakeWebviewHost& h) {
         // The text "7" is refused although it looks like the right id: the type must be an
         // integer.
         h.initializeReply = EncodableMap{{EncodableValue("textureId"), EncodableValue("7")}};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a host of its own, so a scripted failure does not carry over to the next one.
    FakeWebviewHost failing;
    c.arrange(failing);
    auto controller = std::make_shared<WebviewController>(failing.appMessenger());
    EXPECT_ANY_THROW(test::runTask(controller->initialize(false)));
    // After a failed creation, waiting for readiness must fail too instead of waiting for ever,
    // and so must disposing.
    EXPECT_ANY_THROW(test::runTask(controller->ready()));
    EXPECT_ANY_THROW(test::runTask(controller->dispose()));
    EXPECT_FALSE(controller->state().isInitialized);
    EXPECT_EQ(stateErrorOf([&] { test::runTask(controller->clearSiteStorage()); }),
              "Open a browser profile before clearing storage.");
    EXPECT_ANY_THROW(test::runTask(controller->loadUrl(QStringLiteral("https://example.com/"))));
  }
}

TEST_F(WebviewControllerTest, CommandsBeforeCreationFailWithAStateError) {
  // initialize() is not called at all here, so there is neither a view nor a creation to wait for,
  // and commands fail at once with a fixed sentence.
  auto controller = std::make_shared<WebviewController>(host.appMessenger());
  EXPECT_EQ(stateErrorOf([&] { test::runTask(controller->loadUrl(QStringLiteral("https://a.test/"))); }),
            "The web view has not been created.");
  EXPECT_EQ(stateErrorOf([&] { test::runTask(controller->dispose()); }),
            "The web view has not been created.");
}

TEST_F(WebviewControllerTest, DisposedControllerFollowsTheDisposedColumn) {
  auto controller = created();
  test::runTask(controller->dispose());
  // One call for initialize and one for dispose; the second carries the bare view id as its
  // argument.
  ASSERT_EQ(host.globalCalls.size(), 2u);
  EXPECT_EQ(host.globalCalls[1].method, "dispose");
  EXPECT_EQ(host.globalCalls[1].arguments.toInt(), FakeWebviewHost::kViewId);
  // Forgets earlier calls, so the checks below count just what is sent after disposal.
  host.viewCalls.clear();

  // Commands that send nothing once disposed.
  test::runTask(controller->loadUrl(QStringLiteral("https://a.test/")));
  test::runTask(controller->stop());
  test::runTask(controller->reload());
  test::runTask(controller->goBack());
  test::runTask(controller->goForward());
  test::runTask(controller->setBackgroundColor(0));
  test::runTask(controller->setPopupWindowPolicy());
  test::runTask(webview_windows::WebviewControllerTestPeer::setSize(*controller, QSizeF(10, 10), 1.0));
  // Commands that return something give an empty result here: a null JSON value, or no script id.
  EXPECT_TRUE(test::runTask(controller->executeScript(QStringLiteral("1"))).is_null());
  EXPECT_FALSE(
      test::runTask(controller->addScriptToExecuteOnDocumentCreated(QStringLiteral("1"))).has_value());
  EXPECT_TRUE(host.viewCalls.empty());

  // Operations that fail with their own sentence.
  EXPECT_EQ(stateErrorOf([&] { test::runTask(controller->clearCache()); }), "The browser profile is closed.");
  EXPECT_EQ(stateErrorOf([&] { test::runTask(controller->clearCookies()); }),
            "The browser profile is closed.");
  EXPECT_EQ(stateErrorOf([&] { test::runTask(controller->clearSiteStorage()); }),
            "Open a browser profile before clearing storage.");
  EXPECT_EQ(stateErrorOf([&] { test::runTask(controller->printToPdf()); }), "The page has been closed.");
  EXPECT_EQ(stateErrorOf([&] { test::runTask(controller->capturePng()); }), "The page has been closed.");

  // Download commands still reach the host, whose downloads outlive the page.
  test::runTask(controller->cancelDownload(QStringLiteral("3")));
  test::runTask(controller->setDownloadDirectory(QStringLiteral("/tmp/d")));
  EXPECT_EQ(host.viewMethods(), (std::vector<QString>{"cancelDownload", "setDownloadDirectory"}));
}

TEST_F(WebviewControllerTest, SecondDisposeSendsNothingAndInitializeAfterDisposeDoesNothing) {
  auto controller = created();
  test::runTask(controller->dispose());
  test::runTask(controller->dispose());
  // Disposal is final: initialising again neither fails nor creates a second view, so the host
  // still has two calls on record.
  test::runTask(controller->initialize(false));
  ASSERT_EQ(host.globalCalls.size(), 2u);
  EXPECT_EQ(host.globalCalls[0].method, "initialize");
  EXPECT_EQ(host.globalCalls[1].method, "dispose");
  EXPECT_TRUE(host.cancelled);
}

TEST_F(WebviewControllerTest, DisposeWhileCreatingWaitsForTheCreation) {
  auto controller = std::make_shared<WebviewController>(host.appMessenger());
  // The task starts at once and is then left waiting for the host's reply, so dispose() below
  // arrives before the view id is known.
  auto creating = controller->initialize(false);
  auto disposing = controller->dispose();
  // Waiting for the disposal also carries the creation through. Had dispose() not waited, it would
  // have had no id to send and the host would have kept the view.
  test::runTask(std::move(disposing));
  EXPECT_EQ(host.globalCalls.size(), 2u);
  EXPECT_EQ(host.globalCalls[1].method, "dispose");
  test::runTask(std::move(creating));
}

TEST_F(WebviewControllerTest, SingleSubscriptionStreamsHoldEventsBroadcastStreamsDoNot) {
  auto controller = created();
  // Both events arrive before anyone listens. The address is held for the first listener, while
  // the loading state is lost.
  host.emitEvent(QStringLiteral("urlChanged"), EncodableValue("https://early.test/"));
  host.emitEvent(QStringLiteral("loadingStateChanged"), EncodableValue(1));

  std::vector<QString> urls;
  std::vector<webview_windows::LoadingState> states;
  auto urlSubscription = controller->url().listen([&urls](const QString& url) { urls.push_back(url); });
  auto stateSubscription =
      controller->loadingState().listen([&states](webview_windows::LoadingState s) { states.push_back(s); });
  EXPECT_EQ(urls, std::vector<QString>{"https://early.test/"});
  EXPECT_TRUE(states.empty());

  host.emitEvent(QStringLiteral("loadingStateChanged"), EncodableValue(2));
  host.emitEvent(QStringLiteral("loadingStateChanged"), EncodableValue(3));
  // Two numbers were sent and one state arrived: a number that matches no state is dropped without
  // an error.
  EXPECT_EQ(states,
            std::vector<webview_windows::LoadingState>{webview_windows::LoadingState::navigationCompleted});
  // The first subscription is still held, and a single-subscription stream refuses a second
  // listener.
  EXPECT_THROW(static_cast<void>(controller->url().listen([](const QString&) {})), foundation::StateError);
}

TEST_F(WebviewControllerTest, EventsAreDecodedAndOutOfRangeNumbersDropped) {
  auto controller = created();
  // Valid statuses run from 0 to 18, so 19 is dropped and 13 gets through. That is why one name is
  // expected below.
  host.emitEvent(QStringLiteral("onLoadError"), EncodableValue(19));
  host.emitEvent(QStringLiteral("onLoadError"), EncodableValue(13));
  host.emitEvent(QStringLiteral("historyChanged"),
                 EncodableMap{{EncodableValue("canGoBack"), EncodableValue(true)},
                              {EncodableValue("canGoForward"), EncodableValue(false)}});
  host.emitEvent(QStringLiteral("titleChanged"), EncodableValue("Title"));
  // An event type the controller does not know is ignored and does not disturb the others.
  host.emitEvent(QStringLiteral("somethingElse"), EncodableValue(1));

  std::vector<QString> errors;
  // The listeners in this test attach after the events were sent, so they also rely on these
  // streams holding early events.
  auto errorSubscription = controller->onLoadError().listen([&errors](webview_windows::WebErrorStatus s) {
    errors.push_back(webview_windows::webErrorStatusName(s));
  });
  EXPECT_EQ(errors, std::vector<QString>{"WebErrorStatusHostNameNotResolved"});

  std::vector<std::pair<bool, bool>> history;
  auto historySubscription =
      controller->historyChanged().listen([&history](const webview_windows::HistoryChanged& h) {
        history.emplace_back(h.canGoBack, h.canGoForward);
      });
  EXPECT_EQ(history, (std::vector<std::pair<bool, bool>>{{true, false}}));

  QString title;
  auto titleSubscription = controller->title().listen([&title](const QString& t) { title = t; });
  EXPECT_EQ(title, "Title");
}

TEST_F(WebviewControllerTest, WebMessagesAreDecodedAndBadJsonBecomesAnError) {
  auto controller = created();
  host.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(R"({"kind":"menu","n":2})"));
  host.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue("{not json"));
  // A bare JSON string is a valid message, not just an object, and it still arrives after the
  // broken one before it.
  host.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(R"("text")"));

  std::vector<std::string> messages;
  int failures = 0;
  auto subscription = controller->webMessage().listen(
      [&messages](const nlohmann::ordered_json& m) { messages.push_back(m.dump()); },
      [&failures](const QString&) { ++failures; });
  EXPECT_EQ(messages, (std::vector<std::string>{R"({"kind":"menu","n":2})", R"("text")"}));
  // The broken text reaches the error callback once and does not end the stream.
  EXPECT_EQ(failures, 1);
}

// The JSON text of an object with `count` keys, as a page might post it.
QString objectOfKeys(int count) {
  // Builds, for a count of 2, {"k0":0,"k1":0}. A count of 0 gives an empty object.
  QString text = QStringLiteral("{");
  for (int i = 0; i < count; ++i)
    text +=
        (i ? QStringLiteral(",\"k") : QStringLiteral("\"k")) + QString::number(i) + QStringLiteral("\":0");
  return text + u'}';
}

// A long message is read on a worker thread; what the page posted after it waits for it, refused
// messages included, so listeners see every message whole and in the page's order.
TEST_F(WebviewControllerTest, ALongMessageIsReadApartAndEveryMessageKeepsItsPlace) {
  auto controller = created();
  std::vector<std::string> seen;
  auto subscription = controller->webMessage().listen(
      [&seen](const nlohmann::ordered_json& m) {
        // Records long texts and lists by size, which keeps the expected values short while still
        // showing that nothing was cut off.
        seen.push_back(m.is_string()  ? "text of " + std::to_string(m.get_ref<const std::string&>().size())
                       : m.is_array() ? "list of " + std::to_string(m.size())
                                      : m.dump());
      },
      [&seen](const QString& error) { seen.push_back("error: " + error.toStdString()); });
  // Four times the length that is still read at once, so the text and the list below take the
  // slower path.
  const qsizetype longLength = 4 * webview_windows::PageMessageReader::kReadAtOnceLength;
  const QString longText = u'"' + QString(longLength, u'x') + u'"';
  // Half of longLength times "0," and one closing 0, which makes longLength / 2 + 1 items.
  const QString longList = u'[' + QStringLiteral("0,").repeated(longLength / 2) + QStringLiteral("0]");

  host.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(R"({"n":1})"));
  host.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(longText));
  host.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(R"({"n":2})"));
  // One key above the limit of 1000, so this message is refused. Its error must still take the
  // fourth place.
  host.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(objectOfKeys(1001)));
  host.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(longList));
  host.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(R"({"n":3})"));
  // Six messages give six records, since the refused one counts through the error callback. The
  // wait is needed because worker threads finish in their own time.
  ASSERT_TRUE(QTest::qWaitFor([&seen] { return seen.size() == 6; }, test::kEventWaitMs));

  EXPECT_EQ(seen,
            (std::vector<std::string>{R"({"n":1})", "text of " + std::to_string(longLength), R"({"n":2})",
                                      "error: The data holds an object of more than 1000 keys.",
                                      "list of " + std::to_string(longLength / 2 + 1), R"({"n":3})"}));
}

// A message still being read when its view is disposed, or its controller let go, is never handed on.
TEST_F(WebviewControllerTest, AMessageReadAfterTheViewWentAwayIsDropped) {
  // Eight million characters and more, so that reading is likely to be still under way when the
  // view goes.
  const QString longText = u'"' + QString(8 * 1024 * 1024, u'x') + u'"';
  for (const bool letGo : {false, true}) {
    SCOPED_TRACE(letGo ? "let go" : "disposed");
    auto controller = created();
    int messages = 0;
    auto subscription =
        controller->webMessage().listen([&messages](const nlohmann::ordered_json&) { ++messages; });
    host.emitEvent(QStringLiteral("webMessageReceived"), EncodableValue(longText));
    if (letGo) {
      // Drops the test's own reference to the controller without disposing it; the subscription
      // stays alive, so a late message would still be counted.
      controller.reset();
    } else {
      test::runTask(controller->dispose());
    }
    // First the worker has to finish, then the event loop has to run whatever it queued for this
    // thread. With either step left out, a message handed on late would go unnoticed.
    QThreadPool::globalInstance()->waitForDone();
    FakeWebviewHost::settle();
    EXPECT_EQ(messages, 0);
  }
}

TEST_F(WebviewControllerTest, CursorNamesMapToShapesAndUnknownNamesToTheArrow) {
  auto controller = created();
  std::vector<Qt::CursorShape> shapes;
  auto subscription =
      webview_windows::WebviewControllerTestPeer::cursor(*controller).listen([&shapes](Qt::CursorShape s) {
        shapes.push_back(s);
      });
  host.emitEvent(QStringLiteral("cursorChanged"), EncodableValue("click"));
  // Unlike an unknown number, an unknown cursor name is not dropped: it resets the pointer to the
  // arrow.
  host.emitEvent(QStringLiteral("cursorChanged"), EncodableValue("sparkles"));
  EXPECT_EQ(shapes, (std::vector<Qt::CursorShape>{Qt::PointingHandCursor, Qt::ArrowCursor}));
}

TEST_F(WebviewControllerTest, BrowserEventsAreCopiedAndTheStreamEndsOnDispose) {
  auto controller = created();
  std::vector<std::string> events;
  bool done = false;
  auto subscription = controller->browserEvents().listen(
      [&events](const nlohmann::ordered_json& e) { events.push_back(e.dump()); }, {},
      [&done] { done = true; });
  host.emitEvent(QStringLiteral("browserEvent"),
                 EncodableMap{{EncodableValue("kind"), EncodableValue("popup")},
                              {EncodableValue("url"), EncodableValue("https://p/")},
                              {EncodableValue("userGesture"), EncodableValue(true)}});
  // The JSON type keeps insertion order, so the keys appear in the order in which the host sent
  // them.
  EXPECT_EQ(events, std::vector<std::string>{R"({"kind":"popup","url":"https://p/","userGesture":true})"});
  test::runTask(controller->dispose());
  // No download was running, so the stream ends together with the disposal.
  EXPECT_TRUE(done);
}

// A view's downloads outlive it: after dispose the controller keeps passing on their events, and only
// theirs, until the last one it knew to run has ended; then it stops listening.
TEST_F(WebviewControllerTest, DisposeKeepsFollowingRunningDownloadsUntilTheLastEnds) {
  // Builds a download event. In this test state 0 means still running, while 1 and 2 both end the
  // download.
  const auto download = [](const char* id, int state) {
    return EncodableMap{{EncodableValue("kind"), EncodableValue("download")},
                        {EncodableValue("id"), EncodableValue(id)},
                        {EncodableValue("state"), EncodableValue(state)}};
  };
  auto controller = created();
  std::vector<std::string> events;
  bool done = false;
  auto subscription = controller->browserEvents().listen(
      [&events](const nlohmann::ordered_json& e) {
        events.push_back(e["id"].get<std::string>() + ":" + e["state"].dump());
      },
      {}, [&done] { done = true; });
  host.emitEvent(QStringLiteral("browserEvent"), download("1", 0));
  host.emitEvent(QStringLiteral("browserEvent"), download("2", 0));
  // Download 2 ends before the disposal, which leaves download 1 as the only one to wait for.
  host.emitEvent(QStringLiteral("browserEvent"), download("2", 2));
  test::runTask(controller->dispose());
  EXPECT_FALSE(done);
  // The event subscription must stay open on the host's side too, or the end of download 1 would
  // not arrive.
  EXPECT_FALSE(host.cancelled);

  // A popup is not a download, so it is withheld after disposal and is missing from the list
  // below.
  host.emitEvent(QStringLiteral("browserEvent"),
                 EncodableMap{{EncodableValue("kind"), EncodableValue("popup")},
                              {EncodableValue("url"), EncodableValue("https://p/")},
                              {EncodableValue("userGesture"), EncodableValue(true)}});
  // Another event with state 0 is passed on but does not count as an end.
  host.emitEvent(QStringLiteral("browserEvent"), download("1", 0));
  EXPECT_FALSE(done);
  host.emitEvent(QStringLiteral("browserEvent"), download("1", 1));
  FakeWebviewHost::settle();
  // The final "1:1" is delivered before the stream closes, so a listener sees how the last
  // download ended.
  EXPECT_EQ(events, (std::vector<std::string>{"1:0", "2:0", "2:2", "1:0", "1:1"}));
  EXPECT_TRUE(done);
  EXPECT_TRUE(host.cancelled);
}

TEST_F(WebviewControllerTest, ExecuteScriptDecodesTheJsonReply) {
  auto controller = created();
  // The host answers with JSON text, which the controller decodes. A null reply gives a null
  // value, and a reply that is not text, such as 3, is an error.
  host.replies["executeScript"] = EncodableValue(R"({"a":[1,2.5,"x"]})");
  EXPECT_EQ(test::runTask(controller->executeScript(QStringLiteral("f()"))).dump(), R"({"a":[1,2.5,"x"]})");
  host.replies["executeScript"] = EncodableValue();
  EXPECT_TRUE(test::runTask(controller->executeScript(QStringLiteral("f()"))).is_null());
  host.replies["executeScript"] = EncodableValue(3);
  EXPECT_ANY_THROW(test::runTask(controller->executeScript(QStringLiteral("f()"))));
}

// Pads with 'x' between head and tail to exactly size bytes, which must be at least their combined
// length. For instance, an 8-byte head and a size of 24 give 16 bytes of padding.
QByteArray bytesOf(const QByteArray& head, qsizetype size, const QByteArray& tail = {}) {
  QByteArray bytes = head;
  bytes.append(QByteArray(size - head.size() - tail.size(), 'x'));
  bytes.append(tail);
  return bytes;
}

TEST(WebviewByteChecks, PdfAndPngChecks) {
  const QByteArray png("\x89PNG\r\n\x1a\n", 8);
  struct Case {
    const char* name;
    QByteArray bytes;
    bool pdf;
    bool png;
  };
  // Pairs on either side of each limit. A PDF needs 16 bytes and a PNG 24. The end marker must
  // start within the last 1024 bytes: its 5 characters and 1019 spaces make exactly 1024, while
  // the marker near the start of 5000 bytes comes too early.
  const std::vector<Case> cases = {
      {"16-byte pdf", QByteArray("%PDF-1.4 %%EOF\n\n"), true, false},
      {"15-byte pdf", QByteArray("%PDF-1.4 %%EOF\n"), false, false},
      {"eof too early", bytesOf("%PDF-1.4 %%EOF", 5000), false, false},
      {"eof within the last 1024", bytesOf("%PDF-1.4", 5000, "%%EOF" + QByteArray(1019, ' ')), true, false},
      {"not a pdf header", bytesOf("%PDX-1.4", 100, "%%EOF"), false, false},
      {"23-byte png", bytesOf(png, 23), false, false},
      {"24-byte png", bytesOf(png, 24), false, true},
      {"empty", QByteArray(), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(webview_windows::looksLikePdf(c.bytes), c.pdf);
    EXPECT_EQ(webview_windows::looksLikePng(c.bytes), c.png);
  }
}

TEST_F(WebviewControllerTest, PrintAndCaptureRefuseWhatIsNotAPdfOrPng) {
  auto controller = created();
  // 15 bytes, one short of the smallest accepted PDF; the extra line break in the next reply makes
  // it 16.
  host.replies["printToPdf"] = EncodableValue(QByteArray("%PDF-1.4 %%EOF\n"));
  EXPECT_EQ(stateErrorOf([&] { test::runTask(controller->printToPdf()); }),
            "The page produced no valid PDF.");
  host.replies["printToPdf"] = EncodableValue(QByteArray("%PDF-1.4 %%EOF\n\n"));
  EXPECT_EQ(test::runTask(controller->printToPdf()).size(), 16);
  // A null reply gives the same sentence as bytes that are not an image, so callers have one
  // failure to handle.
  host.replies["capturePng"] = EncodableValue();
  EXPECT_EQ(stateErrorOf([&] { test::runTask(controller->capturePng()); }),
            "The page produced no valid PNG image.");
  host.replies["capturePng"] = EncodableValue(bytesOf(QByteArray("\x89PNG\r\n\x1a\n", 8), 24));
  EXPECT_EQ(test::runTask(controller->capturePng()).size(), 24);
}

// Here the host asks and the app answers, the opposite direction to the tests above, on the same
// per-view channel.
class PermissionAnswerTest : public WebviewControllerTest {
 protected:
  // What the app answers to one "permissionRequested" call.
  engine::MethodReply ask(EncodableValue arguments) {
    std::optional<engine::MethodReply> answer;
    host.viewChannel().invokeMethod(QStringLiteral("permissionRequested"), std::move(arguments),
                                    [&answer](engine::MethodReply reply) { answer = std::move(reply); });
    // EXPECT and not ASSERT, because this function returns a value. If no answer comes in time,
    // the reply below stands in and the test still fails.
    EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, test::kEventWaitMs));
    return answer.value_or(engine::MethodReply::missingHandler());
  }

  // Builds the arguments of a permission question. A value that is not given leaves its key out,
  // which is how the malformed questions are made.
  static EncodableValue question(std::optional<std::int64_t> kind, std::optional<bool> userInitiated) {
    EncodableMap map{{EncodableValue("url"), EncodableValue("https://site.test")}};
    if (kind) {
      map.insert(EncodableValue("permissionKind"), EncodableValue(*kind));
    }
    if (userInitiated) {
      map.insert(EncodableValue("isUserInitiated"), EncodableValue(*userInitiated));
    }
    return map;
  }
};

TEST_F(PermissionAnswerTest, AnswersFollowTheDecision) {
  auto controller = created();
  EXPECT_TRUE(ask(question(3, true)).value.isNull());  // no callback installed

  // The callback captures this by reference, so changing it between questions changes the next
  // answer without installing a new callback.
  webview_windows::WebviewPermissionDecision decision = webview_windows::WebviewPermissionDecision::allow;
  std::vector<QString> asked;
  controller->setPermissionRequested(
      [&](QString url, webview_windows::WebviewPermissionKind kind,
          bool userInitiated) -> QCoro::Task<webview_windows::WebviewPermissionDecision> {
        asked.push_back(url + u' ' + webview_windows::permissionKindName(kind) +
                        (userInitiated ? " user" : " page"));
        co_return decision;
      });
  // Allow is sent as true and deny as false. None is sent as null, the same answer as with no
  // callback at all.
  EXPECT_EQ(ask(question(3, true)).value.toBool(), true);
  decision = webview_windows::WebviewPermissionDecision::deny;
  EXPECT_EQ(ask(question(2, false)).value.toBool(), false);
  decision = webview_windows::WebviewPermissionDecision::none;
  EXPECT_TRUE(ask(question(1, true)).value.isNull());
  EXPECT_EQ(asked,
            (std::vector<QString>{"https://site.test geoLocation user", "https://site.test camera page",
                                  "https://site.test microphone user"}));

  // Malformed questions get no decision and never reach the callback.
  EXPECT_TRUE(ask(question(9, true)).value.isNull());
  EXPECT_TRUE(ask(question(3, std::nullopt)).value.isNull());
  EXPECT_TRUE(ask(question(std::nullopt, true)).value.isNull());
  // Still three: the unknown kind 9 and the two questions with a missing key were answered without
  // asking the app.
  EXPECT_EQ(asked.size(), 3u);
}

// A page's alert, confirm or prompt reaches the installed callback; its answer goes back as
// {"accepted", "text", "stopAsking"}; without a callback, or for a malformed question, the answer is null
// (dismissed).
TEST_F(PermissionAnswerTest, APagesQuestionsGetTheCallbacksAnswerOrNone) {
  auto controller = created();
  // Sends one dialog question as the host would and returns the value of the app's answer. Without
  // a message the key is left out, which makes the question malformed.
  const auto dialog = [this](const char* kind, std::optional<QString> message) {
    EncodableMap map{{EncodableValue("kind"), EncodableValue(kind)},
                     {EncodableValue("defaultText"), EncodableValue("Ada")},
                     {EncodableValue("url"), EncodableValue("https://site.test/")},
                     {EncodableValue("askedBefore"), EncodableValue(true)}};
    if (message) map.insert(EncodableValue("message"), EncodableValue(*message));
    std::optional<engine::MethodReply> answer;
    host.viewChannel().invokeMethod(QStringLiteral("scriptDialog"), EncodableValue(std::move(map)),
                                    [&answer](engine::MethodReply reply) { answer = std::move(reply); });
    EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, test::kEventWaitMs));
    return answer.value_or(engine::MethodReply::missingHandler()).value;
  };
  EXPECT_TRUE(dialog("prompt", QStringLiteral("Name?")).isNull()) << "no callback installed";
  std::vector<QString> asked;
  controller->setScriptDialogRequested([&asked](webview_windows::ScriptDialog question)
                                           -> QCoro::Task<webview_windows::ScriptDialogAnswer> {
    // Puts every decoded field into one line, so a field lost or swapped on the way shows in the
    // final comparison.
    asked.push_back(QString::number(static_cast<int>(question.kind)) + u' ' + question.message + u' ' +
                    question.defaultText + u' ' + question.url + u' ' + (question.askedBefore ? u'+' : u'-'));
    // The text is built from the question's default, "Ada" plus " L", which proves that the
    // default reached the callback and the answer came back.
    co_return webview_windows::ScriptDialogAnswer{true, question.defaultText + QStringLiteral(" L"), true};
  });
  const EncodableValue answered = dialog("prompt", QStringLiteral("Name?"));
  EXPECT_EQ(answered.lookup(QStringLiteral("accepted"))->toBool(), true);
  EXPECT_EQ(*answered.lookup(QStringLiteral("text"))->asString(), QStringLiteral("Ada L"));
  EXPECT_EQ(answered.lookup(QStringLiteral("stopAsking"))->toBool(), true);
  // An unknown kind and a missing message both give null even though a callback is now installed.
  EXPECT_TRUE(dialog("beep", QStringLiteral("Name?")).isNull());
  EXPECT_TRUE(dialog("alert", std::nullopt).isNull());
  // One line, so neither malformed question reached the callback. The 2 is the number of the
  // prompt kind, and the plus sign stands for askedBefore.
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("2 Name? Ada https://site.test/ +")});
}

TEST_F(PermissionAnswerTest, UnknownHostMethodIsNotImplemented) {
  auto controller = created();
  std::optional<engine::MethodReply> answer;
  host.viewChannel().invokeMethod(QStringLiteral("somethingNew"), EncodableValue(),
                                  [&answer](engine::MethodReply reply) { answer = std::move(reply); });
  ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, test::kEventWaitMs));
  // An unknown method gets its own kind of reply, so the host can tell it from a known question
  // answered with null.
  EXPECT_EQ(answer->kind, engine::MethodReply::Kind::NotImplemented);
}

}  // namespace
