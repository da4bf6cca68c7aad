/*
 * Runs an event stream between the two ends of a messenger pair, with the event loop carrying the
 * messages. serveStream keeps the sink that the host is given and logs listen and cancel in
 * nativeLog_, while recorder writes what the app receives to seen_. A typical test listens, waits
 * for the sink, sends through it and compares the two logs. The last tests read the same kind of
 * stream through an EventQueue from a coroutine.
 */
#include "channel_fixture.h"

#include "engine/event_channel.h"
#include "engine/event_queue.h"
#include "engine/method_channel.h"
#include "run_task.h"

#include <QTimer>

#include <optional>
#include <vector>

using engine::EncodableValue;
using engine::EventCallbacks;
using engine::EventChannel;
using engine::EventSink;
using engine::EventSubscription;
using engine::StreamHandler;

namespace {

// What the app saw, in order: "event:<value>", "error:<code>" and "done".
class EventChannelTest : public engine_test::ChannelTest {
 protected:
  // Each use builds a new channel and drops it at once, so subscriptions and stream handlers have
  // to outlive the channel object that made them.
  EventChannel appChannel() const { return EventChannel("test/events", app_.get()); }
  EventChannel hostChannel() const { return EventChannel("test/events", host_.get()); }

  EventCallbacks recorder() {
    return EventCallbacks{
        [this](const EncodableValue& event) { seen_.push_back("event:" + describe(event)); },
        [this](const engine::PlatformException& error) { seen_.push_back("error:" + error.code()); },
        [this] { seen_.push_back("done"); }};
  }

  // The native side of a stream: keeps the sink and records listen and cancel with their arguments.
  void serveStream() {
    hostChannel().setStreamHandler(StreamHandler{
        [this](const EncodableValue& arguments, const EventSink& sink) {
          // A later listen overwrites the sink, so a test that still needs the earlier one must
          // copy it first.
          sink_ = sink;
          nativeLog_.push_back("listen:" + describe(arguments));
        },
        [this](const EncodableValue& arguments) { nativeLog_.push_back("cancel:" + describe(arguments)); }});
  }

  // Text and integers print alike, so "7" and 7 look the same in a log; kinds other than these and
  // null show as a question mark.
  static QString describe(const EncodableValue& value) {
    if (const QString* text = value.asString()) {
      return *text;
    }
    if (const auto number = value.toInt()) {
      return QString::number(*number);
    }
    return value.isNull() ? QStringLiteral("null") : QStringLiteral("?");
  }

  std::vector<QString> seen_;
  std::vector<QString> nativeLog_;
  // Empty until a listen has reached the host. Tests wait for it because listen() returns before
  // that.
  std::optional<EventSink> sink_;
};

TEST_F(EventChannelTest, EventsErrorsAndTheEndArriveInOrder) {
  serveStream();
  EventSubscription subscription = appChannel().listen(recorder(), "args");
  ASSERT_TRUE(waitUntil([this] { return sink_.has_value(); }));

  sink_->success(1);
  sink_->success("two");
  sink_->error("oops", "Something failed.");
  sink_->success(3);
  sink_->endOfStream();
  // Sent after the end of the stream, so event:4 must not show up.
  sink_->success(4);

  ASSERT_TRUE(waitUntil([this] { return !seen_.empty() && seen_.back() == "done"; }));
  // Gives a wrongly sent extra event the chance to arrive before the logs are compared.
  drain();
  EXPECT_EQ(seen_, (std::vector<QString>{"event:1", "event:two", "error:oops", "event:3", "done"}));
  // A stream that the host ends is closed without a cancel, so the log holds just the listen.
  EXPECT_EQ(nativeLog_, (std::vector<QString>{"listen:args"}));
  EXPECT_FALSE(subscription.active());
  EXPECT_FALSE(sink_->active());
}

TEST_F(EventChannelTest, AnEventIsNeverDeliveredInsideTheSinkCall) {
  serveStream();
  EventSubscription subscription = appChannel().listen(recorder());
  ASSERT_TRUE(waitUntil([this] { return sink_.has_value(); }));

  sink_->success(1);
  // No event loop turn has run since the send, so nothing may have arrived yet.
  EXPECT_TRUE(seen_.empty());
  ASSERT_TRUE(waitUntil([this] { return seen_.size() == 1; }));
}

TEST_F(EventChannelTest, CancelStopsDeliveryAndTellsTheNativeSide) {
  serveStream();
  EventSubscription subscription = appChannel().listen(recorder(), 7);
  ASSERT_TRUE(waitUntil([this] { return sink_.has_value(); }));
  sink_->success(1);
  ASSERT_TRUE(waitUntil([this] { return seen_.size() == 1; }));

  // An event already on its way when the app cancels must not reach it.
  sink_->success(2);
  subscription.cancel();
  // Two entries mean that the host has handled both the listen and the cancel, so event 3 below
  // meets a closed stream, whereas event 2 was sent while it was still open.
  ASSERT_TRUE(waitUntil([this] { return nativeLog_.size() == 2; }));
  sink_->success(3);
  drain();

  EXPECT_EQ(seen_, (std::vector<QString>{"event:1"}));
  // The cancel repeats the argument that the stream was opened with, here 7.
  EXPECT_EQ(nativeLog_, (std::vector<QString>{"listen:7", "cancel:7"}));
  EXPECT_FALSE(sink_->active());
}

TEST_F(EventChannelTest, DestroyingAnActiveSubscriptionCancelsIt) {
  serveStream();
  {
    EventSubscription subscription = appChannel().listen(recorder());
    ASSERT_TRUE(waitUntil([this] { return sink_.has_value(); }));
  }
  ASSERT_TRUE(waitUntil([this] { return nativeLog_.size() == 2; }));
  // This listen had no arguments, so its cancel carries null.
  EXPECT_EQ(nativeLog_.back(), "cancel:null");
}

TEST_F(EventChannelTest, ListeningAgainClosesTheEarlierStream) {
  serveStream();
  EventSubscription first = appChannel().listen(recorder(), 1);
  ASSERT_TRUE(waitUntil([this] { return sink_.has_value(); }));
  const EventSink firstSink = *sink_;

  EventSubscription second = appChannel().listen(recorder(), 2);
  // serveStream stores the sink before it logs the listen, so with three entries sink_ already
  // belongs to the second stream.
  ASSERT_TRUE(waitUntil([this] { return nativeLog_.size() == 3; }));
  firstSink.success("stale");
  sink_->success("fresh");
  ASSERT_TRUE(waitUntil([this] { return !seen_.empty(); }));
  drain();

  // The replaced stream is cancelled before the new listen is handled, and with null rather than
  // its own argument 1.
  EXPECT_EQ(nativeLog_, (std::vector<QString>{"listen:1", "cancel:null", "listen:2"}));
  EXPECT_FALSE(firstSink.active());
  EXPECT_EQ(seen_, (std::vector<QString>{"event:fresh"}));
}

TEST_F(EventChannelTest, ARefusedOrUnservedStreamReportsOneError) {
  EventSubscription unserved = appChannel().listen(recorder());
  ASSERT_TRUE(waitUntil([this] { return seen_.size() == 1; }));
  EXPECT_EQ(seen_.front(), "error:channel_unavailable");
  EXPECT_FALSE(unserved.active());

  // Cleared so that a size of 1 below counts the second refusal alone.
  seen_.clear();
  hostChannel().setStreamHandler(StreamHandler{[](const EncodableValue&, const EventSink&) {
                                                 // An exception thrown while the host handles the
                                                 // listen refuses the stream, and its code reaches
                                                 // the app's error callback.
                                                 throw engine::PlatformException("denied", "No stream.");
                                               },
                                               {}});
  EventSubscription refused = appChannel().listen(recorder());
  ASSERT_TRUE(waitUntil([this] { return seen_.size() == 1; }));
  EXPECT_EQ(seen_.front(), "error:denied");
  EXPECT_FALSE(refused.active());
}

TEST_F(EventChannelTest, CancelWithoutAnOpenStreamIsAnError) {
  serveStream();
  std::optional<engine::MethodReply> reply;
  // A plain method call on the stream's name sends a cancel that no subscription would send. It
  // must get an error reply without reaching the cancel handler.
  engine::MethodChannel("test/events", app_.get())
      .invokeMethod("cancel", {}, [&reply](engine::MethodReply r) { reply = std::move(r); });
  ASSERT_TRUE(waitUntil([&reply] { return reply.has_value(); }));
  EXPECT_EQ(reply->kind, engine::MethodReply::Kind::Error);
  EXPECT_TRUE(nativeLog_.empty());
}

}  // namespace

namespace {

// Collects texts and error codes until next() gives an empty optional. An error event is thrown by
// next() but does not end the stream, so the catch sits inside the loop. The queue is held by
// reference and must outlive the task.
QCoro::Task<std::vector<QString>> drainQueue(engine::EventQueue& queue) {
  std::vector<QString> taken;
  while (true) {
    try {
      const std::optional<EncodableValue> event = co_await queue.next();
      if (!event) {
        break;
      }
      taken.push_back(*event->asString());
    } catch (const engine::PlatformException& error) {
      taken.push_back("error:" + error.code());
    }
  }
  co_return taken;
}

TEST_F(EventChannelTest, ACoroutineTakesEventsOneByOneUntilTheEnd) {
  serveStream();
  engine::EventQueue queue(appChannel());
  ASSERT_TRUE(waitUntil([this] { return sink_.has_value(); }));
  // Some events wait in the queue before anyone asks, the rest arrive while the coroutine waits.
  sink_->success("a");
  sink_->error("oops", "Failed.");
  // Moves the first event and the error into the queue before the coroutine starts to ask.
  drain();
  QTimer::singleShot(10, [this] {
    sink_->success("b");
    sink_->endOfStream();
  });

  EXPECT_EQ(test::runTask(drainQueue(queue)), (std::vector<QString>{"a", "error:oops", "b"}));
  EXPECT_FALSE(queue.subscription().active());
}

TEST_F(EventChannelTest, AQueueOnAnUnservedChannelGivesTheRefusalThenEnds) {
  engine::EventQueue queue(appChannel());
  // The refusal must be followed by an end, or the loop in drainQueue would go on waiting.
  EXPECT_EQ(test::runTask(drainQueue(queue)), (std::vector<QString>{"error:channel_unavailable"}));
}

}  // namespace
