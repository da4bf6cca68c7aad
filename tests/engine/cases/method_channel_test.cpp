/*
 * Exercises method calls between the two ends of a messenger pair, in both directions. The event
 * loop carries a call to the handler set for the channel name at the other end, and the handler's
 * MethodResult sends the reply back. Callers use either a callback that receives a MethodReply or
 * a coroutine that returns the value and throws on failure. A typical test sets a handler, makes a
 * call and keeps the event loop turning with runTask or waitUntil until the outcome arrives.
 */
#include "channel_fixture.h"

#include "engine/channel_exceptions.h"
#include "engine/method_channel.h"
#include "run_task.h"

#include <QCoroTimer>
#include <QTimer>

#include <optional>
#include <stdexcept>

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodReply;
using engine::MethodResult;

namespace {

class MethodChannelTest : public engine_test::ChannelTest {
 protected:
  // Name and messenger together identify a channel, so these short-lived objects refer to the same
  // one each time, and a handler set through one stays in place after it is gone.
  MethodChannel appChannel() const { return MethodChannel("test/channel", app_.get()); }
  MethodChannel hostChannel() const { return MethodChannel("test/channel", host_.get()); }

  // The outcome of one call through the callback form, after the event loop delivered it.
  MethodReply call(const QString& method, const EncodableValue& arguments = {}) {
    std::optional<MethodReply> outcome;
    appChannel().invokeMethod(method, arguments,
                              [&outcome](MethodReply reply) { outcome = std::move(reply); });
    EXPECT_TRUE(waitUntil([&outcome] { return outcome.has_value(); }));
    // The expectation above does not stop the test, so after a timeout there is still a value to
    // return; the fallback avoids reading an empty optional.
    return outcome.value_or(MethodReply::missingHandler());
  }
};

TEST_F(MethodChannelTest, CallAndReplyTravelBothWays) {
  hostChannel().setMethodCallHandler([](const MethodCall& call, const MethodResult& result) {
    result.success(EncodableMap{{"method", call.method}, {"echo", call.arguments}});
  });
  const EncodableValue arguments = EncodableMap{{"inPrivate", true}, {"n", 3}};

  const EncodableValue reply = test::runTask(appChannel().invokeMethod("initialize", arguments));

  EXPECT_EQ(*reply.lookup("method"), EncodableValue("initialize"));
  EXPECT_EQ(*reply.lookup("echo"), arguments);
}

TEST_F(MethodChannelTest, TheHostCanCallTheAppOnTheSameChannelName) {
  appChannel().setMethodCallHandler(
      [](const MethodCall& call, const MethodResult& result) { result.success(call.arguments); });
  // Each end has its own handler under the shared name. The host's call must reach the app's echo
  // and the app's call this one, never the caller's own handler.
  hostChannel().setMethodCallHandler(
      [](const MethodCall&, const MethodResult& result) { result.success("from host"); });

  EXPECT_EQ(test::runTask(hostChannel().invokeMethod("open", "https://a.example/")),
            EncodableValue("https://a.example/"));
  EXPECT_EQ(test::runTask(appChannel().invokeMethod("setReady", true)), EncodableValue("from host"));
}

TEST_F(MethodChannelTest, AnErrorReplyCarriesCodeMessageAndDetails) {
  hostChannel().setMethodCallHandler([](const MethodCall&, const MethodResult& result) {
    result.error("invalid_regions", "Window regions must be a map.", EncodableList{1, "x"});
  });
  try {
    test::runTask(appChannel().invokeMethod("setRegions", 5));
    // Without this line a call that wrongly succeeded would skip the catch block and pass.
    FAIL() << "expected an error";
  } catch (const engine::PlatformException& error) {
    EXPECT_EQ(error.code(), "invalid_regions");
    EXPECT_EQ(error.message(), "Window regions must be a map.");
    EXPECT_EQ(error.details(), EncodableValue(EncodableList{1, "x"}));
  }
}

TEST_F(MethodChannelTest, NotImplementedAndMissingHandlerAreDistinctFailures) {
  // Nothing serves the channel yet, and the call must fail with its own exception type instead of
  // waiting without end.
  EXPECT_THROW(test::runTask(appChannel().invokeMethod("anything")), engine::MissingPluginException);

  hostChannel().setMethodCallHandler(
      [](const MethodCall&, const MethodResult& result) { result.notImplemented(); });
  EXPECT_THROW(test::runTask(appChannel().invokeMethod("unknown")), engine::NotImplementedException);

  // Setting an empty handler removes the previous one, so the outcome goes back from not
  // implemented to missing.
  hostChannel().setMethodCallHandler({});
  EXPECT_THROW(test::runTask(appChannel().invokeMethod("anything")), engine::MissingPluginException);
}

// One way for a handler to end, with the reply kind and code the caller must see. The code is
// empty when the outcome is not an error.
struct HandlerCase {
  const char* name;
  std::function<void(const MethodResult&)> handle;
  MethodReply::Kind kind;
  const char* code;
};

// How the handler ends decides the caller's outcome.
TEST_F(MethodChannelTest, EveryWayAHandlerEndsGivesOneOutcome) {
  // A result dropped without an answer becomes the error "unanswered", so the caller is not left
  // waiting. A PlatformException keeps its own code, while another standard exception is reported
  // under the general code "error".
  const std::vector<HandlerCase> cases{
      {"success", [](const MethodResult& r) { r.success(1); }, MethodReply::Kind::Success, ""},
      {"error", [](const MethodResult& r) { r.error("bad", "Bad."); }, MethodReply::Kind::Error, "bad"},
      {"not implemented", [](const MethodResult& r) { r.notImplemented(); },
       MethodReply::Kind::NotImplemented, ""},
      {"dropped unanswered", [](const MethodResult&) {}, MethodReply::Kind::Error, "unanswered"},
      {"throws a platform error",
       [](const MethodResult&) { throw engine::PlatformException("denied", "Denied."); },
       MethodReply::Kind::Error, "denied"},
      {"throws something else", [](const MethodResult&) { throw std::runtime_error("boom"); },
       MethodReply::Kind::Error, "error"},
      {"answers twice",
       [](const MethodResult& r) {
         r.success("first");
         // The first answer stands: the caller sees Success, and this second one has no effect.
         r.error("late", "Late.");
       },
       MethodReply::Kind::Success, ""},
  };
  for (const HandlerCase& handlerCase : cases) {
    SCOPED_TRACE(handlerCase.name);
    hostChannel().setMethodCallHandler(
        [&handlerCase](const MethodCall&, const MethodResult& result) { handlerCase.handle(result); });
    const MethodReply reply = call("m");
    EXPECT_EQ(reply.kind, handlerCase.kind);
    EXPECT_EQ(reply.code, QString::fromUtf8(handlerCase.code));
  }
}

TEST_F(MethodChannelTest, AHandlerMayAnswerLater) {
  std::optional<MethodResult> kept;
  // The result is taken by value and moved out so that it outlives the handler. As long as it is
  // kept, the call stays open and is not reported as unanswered.
  hostChannel().setMethodCallHandler(
      [&kept](const MethodCall&, MethodResult result) { kept = std::move(result); });
  // The timer fires while runTask below keeps the event loop turning, well after the handler has
  // returned.
  QTimer::singleShot(20, [&kept] {
    ASSERT_TRUE(kept.has_value());
    kept->success("later");
  });

  EXPECT_EQ(test::runTask(appChannel().invokeMethod("slow")), EncodableValue("later"));
}

TEST_F(MethodChannelTest, AnAsyncHandlerMapsItsExceptionsToReplies) {
  // The call is taken by value because the coroutine goes on after a pause, when a reference to
  // the caller's object might no longer be valid. A returned value becomes a success reply.
  hostChannel().setAsyncMethodCallHandler([](MethodCall call) -> QCoro::Task<EncodableValue> {
    QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(1));
    co_await pause;
    if (call.method == "fail") {
      throw engine::PlatformException("failed", "It failed.");
    }
    if (call.method == "unknown") {
      // This exception type is turned into a NotImplemented reply, not into an error with a code.
      throw engine::NotImplementedException("test/channel", call.method);
    }
    co_return call.arguments;
  });

  EXPECT_EQ(call("echo", 4).value, EncodableValue(4));
  EXPECT_EQ(call("fail").code, "failed");
  EXPECT_EQ(call("unknown").kind, MethodReply::Kind::NotImplemented);
}

TEST_F(MethodChannelTest, NeitherDeliveryNorReplyHappenInsideTheCall) {
  std::vector<QString> events;
  hostChannel().setMethodCallHandler([&events](const MethodCall&, const MethodResult& result) {
    events.push_back("handled");
    result.success();
  });
  bool replied = false;

  appChannel().invokeMethod("m", {}, [&](const MethodReply&) {
    events.push_back("replied");
    replied = true;
  });
  events.push_back("returned");

  ASSERT_TRUE(waitUntil([&replied] { return replied; }));
  // The call returns before the handler runs, and the reply comes after the handler. Code
  // following invokeMethod can therefore rely on running before its callback.
  EXPECT_EQ(events, (std::vector<QString>{"returned", "handled", "replied"}));
}

TEST_F(MethodChannelTest, TheCoroutineCallIsNotResumedInsideTheReply) {
  // A handler that answers at once still lets the caller's stack unwind before the value arrives.
  bool handled = false;
  hostChannel().setMethodCallHandler([&handled](const MethodCall&, const MethodResult& result) {
    result.success(1);
    handled = true;
  });
  bool resumed = false;
  // Named, so that the coroutine's captures outlive its suspension.
  auto caller = [&]() -> QCoro::Task<> {
    QCoro::Task<EncodableValue> reply = appChannel().invokeMethod("m");
    co_await reply;
    resumed = true;
  };
  QCoro::Task<> task = caller();
  // A QCoro task starts running as soon as it is created, so the call has already been sent here.
  // Without an event loop turn neither the handler nor the rest of the coroutine may have run.
  EXPECT_FALSE(handled);
  EXPECT_FALSE(resumed);
  test::runTask(std::move(task));
  EXPECT_TRUE(resumed);
}

TEST_F(MethodChannelTest, ACallCanBeAwaitedWithTemporaryArguments) {
  hostChannel().setMethodCallHandler(
      [](const MethodCall& call, const MethodResult& result) { result.success(call.arguments); });
  auto caller = [this]() -> QCoro::Task<EncodableValue> {
    const EncodableMap arguments{{"text", "a longer text value"}};
    // The channel is a temporary, which lives in the coroutine frame until the whole awaited
    // expression is complete.
    co_return co_await appChannel().invokeMethod("echo", arguments);
  };
  const EncodableValue reply = test::runTask(caller());
  EXPECT_EQ(*reply.lookup("text"), EncodableValue("a longer text value"));
}

TEST_F(MethodChannelTest, CallsArriveInTheOrderTheyWereSent) {
  std::vector<EncodableValue> received;
  hostChannel().setMethodCallHandler([&received](const MethodCall& call, const MethodResult& result) {
    received.push_back(call.arguments);
    result.success();
  });
  for (int i = 0; i < 20; ++i) {
    // The third argument selects the callback form; left empty, it means that nobody looks at the
    // reply.
    appChannel().invokeMethod("n", i, {});
  }
  ASSERT_TRUE(waitUntil([&received] { return received.size() == 20; }));
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(received[static_cast<std::size_t>(i)], EncodableValue(i));
  }
}

TEST_F(MethodChannelTest, AReplyAfterTheCallerWentAwayIsDropped) {
  std::optional<MethodResult> kept;
  hostChannel().setMethodCallHandler(
      [&kept](const MethodCall&, MethodResult result) { kept = std::move(result); });
  bool replied = false;
  appChannel().invokeMethod("m", {}, [&replied](const MethodReply&) { replied = true; });
  // The host must hold the result before the app end goes away, so that the reply and not the call
  // is what gets lost.
  ASSERT_TRUE(waitUntil([&kept] { return kept.has_value(); }));

  app_.reset();
  kept->success("too late");
  // A reply that was wrongly delivered would set the flag during these turns.
  drain();

  EXPECT_FALSE(replied);
}

TEST_F(MethodChannelTest, AChannelWhoseMessengerIsGoneReportsAMissingHandler) {
  // Made while its messenger was alive, the channel must notice that it has gone and fail as if no
  // handler were set.
  const MethodChannel orphan("test/channel", app_.get());
  app_.reset();
  EXPECT_THROW(test::runTask(orphan.invokeMethod("m")), engine::MissingPluginException);
}

TEST_F(MethodChannelTest, AMessageThatIsNoCallIsAnsweredWithAnError) {
  hostChannel().setMethodCallHandler([](const MethodCall&, const MethodResult& result) { result.success(); });
  std::optional<EncodableValue> envelope;
  // Sent through the messenger itself, so no MethodChannel has wrapped the text as a call.
  app_->send("test/channel", "not a call",
             [&envelope](std::optional<EncodableValue> reply) { envelope = reply; });
  ASSERT_TRUE(waitUntil([&envelope] { return envelope.has_value(); }));
  // The handler would have answered with success, so this code also shows that it was not asked.
  EXPECT_EQ(MethodReply::fromEnvelope(envelope).code, "malformed_call");
}

}  // namespace
