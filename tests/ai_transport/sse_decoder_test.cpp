/*
 * Checks the decoding of server-sent events, first by feeding byte pieces straight to the decoder,
 * then through decodeSse, which turns an asynchronous body into an asynchronous sequence of
 * events. The decoder carries unfinished lines and characters from one feed to the next, so the
 * same input has to give the same events however it is cut, and finish must follow the last piece
 * to bring out what is still held. Further tests cover the size limits, the release of the body
 * and the turns left to the event loop.
 */
#include "varnel/services/sse_decoder.h"
#include "varnel/services/sse_stream.h"

#include "fake_http_server.h"
#include "foundation/errors.h"
#include "foundation/http/http_client.h"
#include "foundation/http/http_stream.h"
#include "run_task.h"

#include <QCoroAsyncGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <variant>

namespace {

using varnel::services::decodeSse;
using varnel::services::ServerSentEvent;
using varnel::services::SseDecoder;

using Events = QList<std::pair<QString, QString>>;

// The expected events are pairs of name and data, in the order they must come out.
struct Case {
  const char* name;
  QByteArray input;
  Events expected;
};

// Feeds the pieces in order and collects what comes out, or the failure's message.
std::variant<Events, QString> decode(const QList<QByteArray>& pieces) {
  // One decoder takes all the pieces, since what is left over from one piece belongs to the start
  // of the next.
  SseDecoder decoder;
  Events events;
  try {
    for (const QByteArray& piece : pieces) {
      for (const ServerSentEvent& event : decoder.feed(piece)) {
        events.append({event.event, event.data});
      }
    }
    // An event that no empty line has closed comes out only here, and so does a failure the
    // decoder has been holding back.
    if (const auto last = decoder.finish()) {
      events.append({last->event, last->data});
    }
  } catch (const foundation::FormatError& error) {
    // Events gathered before the failure are dropped, so a test that cares about them has to feed
    // the decoder itself.
    return error.message();
  }
  return events;
}

// Exactly one space after the colon is removed, and data lines are joined by line feeds: "data:a",
// "data: b", "data:  c" give "a\nb\n c". An empty line without data before it emits nothing but
// still resets the name, which is why "event: stage", an empty line and "data: z" give a "message"
// event.
const Case kCases[] = {
    {"one event", "data: hello\n\n", {{"message", "hello"}}},
    {"one space removed", "data:a\ndata: b\ndata:  c\n\n", {{"message", "a\nb\n c"}}},
    {"named then default", "event: stage\ndata: x\n\ndata: y\n\n", {{"stage", "x"}, {"message", "y"}}},
    {"empty name stays empty", "event:\ndata: x\n\n", {{"", "x"}}},
    {"comment and bare empty line", ": note\n\nevent: stage\n\ndata: z\n\n", {{"message", "z"}}},
    {"field without colon", "data\n\n", {{"message", ""}}},
    {"data and empty data", "data: a\ndata:\n\n", {{"message", "a\n"}}},
    {"crlf", "event: e\r\ndata: 1\r\n\r\n", {{"e", "1"}}},
    {"lone cr", "event: e\rdata: 1\r\rdata: 2\r\r", {{"e", "1"}, {"message", "2"}}},
    {"last line without end", "data: tail", {{"message", "tail"}}},
    {"unterminated event at end", "data: a\ndata: b\n", {{"message", "a\nb"}}},
    {"other fields ignored", "id: 7\nretry: 10\nDATA: no\nfoo: bar\ndata: yes\n\n", {{"message", "yes"}}},
    {"multibyte",
     "data: caf\xC3\xA9 \xF0\x9F\x98\x80\n\n",
     {{"message", QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80")}}},
    {"nothing", "", {}},
};

TEST(SseDecoder, DecodesEachCaseWholeAndSplitAtEveryByte) {
  for (const Case& c : kCases) {
    EXPECT_EQ(decode({c.input}), (std::variant<Events, QString>(c.expected))) << c.name << " whole";
    // Covers cuts between a CR and its LF and inside a character. With "event: e\r\ndata:
    // 1\r\n\r\n" cut after the first CR, taking the LF for an empty line would reset the name, and
    // the event would come out as "message" instead of "e".
    for (qsizetype at = 1; at < c.input.size(); ++at) {
      EXPECT_EQ(decode({c.input.left(at), c.input.mid(at)}), (std::variant<Events, QString>(c.expected)))
          << c.name << " split at " << at;
    }
    QList<QByteArray> bytes;
    for (const char byte : c.input) {
      bytes.append(QByteArray(1, byte));
    }
    EXPECT_EQ(decode(bytes), (std::variant<Events, QString>(c.expected))) << c.name << " byte by byte";
  }
}

TEST(SseDecoder, RefusesMalformedUtf8EvenInAComment) {
  // The inputs are a two-byte character with a wrong second byte, a byte that UTF-8 never uses,
  // inside a comment, and a three-byte character cut off by the end, which can be noticed only in
  // finish.
  for (const QByteArray& input :
       {QByteArray("data: a\xC3(\n\n"), QByteArray(": \xFF\n"), QByteArray("data: \xE2\x82")}) {
    const auto result = decode({input});
    ASSERT_TRUE(std::holds_alternative<QString>(result)) << input.toHex().toStdString();
    EXPECT_EQ(std::get<QString>(result), QStringLiteral("The event stream is not valid UTF-8."));
  }
}

// However the body's pieces fall, the events before a malformed line come out before the failure.
TEST(SseDecoder, EventsBeforeAMalformedLineInTheSamePieceComeOutFirst) {
  SseDecoder decoder;
  // feed returns the two good events instead of throwing, as an exception would lose them; the
  // failure waits for the next call, here finish.
  const QList<ServerSentEvent> events = decoder.feed("data: first\n\ndata: caf\xC3\xA9\n\ndata: \xFF\n\n");
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(events[1].data, QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_THROW(decoder.finish(), foundation::FormatError);
}

TEST(SseDecoder, EventDataLimitCountsValuesNotJoiningLineFeeds) {
  // Two halves add up to exactly the limit and pass. The joined data is one character longer than
  // the limit because of the line feed between them. One more character in the second line is
  // refused.
  const qsizetype half = SseDecoder::kMaxEventCharacters / 2;
  const QByteArray exact = "data: " + QByteArray(half, 'x') + "\ndata: " + QByteArray(half, 'y') + "\n\n";
  const auto passed = decode({exact});
  ASSERT_TRUE(std::holds_alternative<Events>(passed));
  EXPECT_EQ(std::get<Events>(passed).front().second.size(), SseDecoder::kMaxEventCharacters + 1);

  const QByteArray over = "data: " + QByteArray(half, 'x') + "\ndata: " + QByteArray(half + 1, 'y') + "\n\n";
  EXPECT_EQ(decode({over}),
            (std::variant<Events, QString>(QStringLiteral("Cloud stream event is too large."))));
}

// Empty data lines hold no characters but each adds a line feed to the event: a server that sends
// millions of them must meet the same limit, and early, instead of growing the event without bound.
TEST(SseDecoder, EveryDataLineCountsTowardTheLimitEvenWhenEmpty) {
  const qsizetype limit = SseDecoder::kMaxEventCharacters;
  QByteArray exact;
  // As many empty lines as the limit still pass, and joining them gives limit - 1 line feeds.
  for (qsizetype i = 0; i < limit; ++i) exact += "data:\n";
  const auto passed = decode({exact + "\n"});
  ASSERT_TRUE(std::holds_alternative<Events>(passed));
  EXPECT_EQ(std::get<Events>(passed).front().second.size(), limit - 1);

  SseDecoder decoder;
  const QByteArray piece = QByteArray("data:\n").repeated(64 * 1024);
  qsizetype lines = 0;
  try {
    // The bound ends the loop if the decoder does not refuse, so the test then fails instead of
    // running on.
    while (lines < 8 * limit) {
      decoder.feed(piece);
      lines += 64 * 1024;
    }
    ADD_FAILURE() << "the flood of empty data lines was accepted";
  } catch (const foundation::FormatError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Cloud stream event is too large."));
  }
  // lines grows only after a feed has returned, so the check leaves room for one piece of 65,536
  // lines beyond the limit.
  EXPECT_LE(lines, limit + 64 * 1024);
}

TEST(SseDecoder, OneLineOfTheLargestDataPassesWhileALineThatNeverEndsFailsEarly) {
  const QByteArray largest = "data: " + QByteArray(SseDecoder::kMaxEventCharacters, 'x') + "\n\n";
  // Cut at 500000, so the decoder has to hold a long unfinished line between two pieces without
  // refusing it.
  EXPECT_TRUE(std::holds_alternative<Events>(decode({largest.left(500000), largest.mid(500000)})));

  // A comment that never ends: the decoder fails as soon as the line passes its limit, long before
  // the body ends, instead of collecting it.
  SseDecoder decoder;
  const QByteArray piece(64 * 1024, 'c');
  decoder.feed(":");
  qsizetype fed = 1;
  try {
    while (fed < 8 * SseDecoder::kMaxLineCharacters) {
      decoder.feed(piece);
      fed += piece.size();
    }
    ADD_FAILURE() << "the endless line was accepted";
  } catch (const foundation::FormatError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Cloud stream event is too large."));
  }
  EXPECT_LE(fed, SseDecoder::kMaxLineCharacters + piece.size());
}

// The body as a generator of the given pieces, noting when the decoder lets go of it.
QCoro::AsyncGenerator<QByteArray> pieces(QList<QByteArray> chunks, std::shared_ptr<bool> released) {
  // Lives in the coroutine's frame, so its destructor runs both when the pieces run out and when
  // the generator is destroyed while waiting at a co_yield.
  struct Release {
    std::shared_ptr<bool> released;
    ~Release() { *released = true; }
  } release{released};
  // chunks is a by-value parameter and so is kept in the coroutine's frame; a reference to the
  // caller's temporary list would dangle after the first suspension.
  for (const QByteArray& chunk : chunks) {
    co_yield QByteArray(chunk);
  }
}

TEST(DecodeSse, ReleasesTheBodyWhenTheConsumerStopsAfterTheFirstEvent) {
  const auto released = std::make_shared<bool>(false);
  // The captures live in the lambda object and not in the coroutine's frame, so read must outlive
  // the task it returns. events is local to the coroutine and is destroyed when it returns, with
  // the second piece still unread.
  auto read = [&]() -> QCoro::Task<QString> {
    auto events = decodeSse(pieces({"data: one\n\n", "data: two\n\n"}, released));
    auto it = co_await events.begin();
    EXPECT_FALSE(*released);
    co_return (*it).data;
  };
  EXPECT_EQ(test::runTask(read()), QStringLiteral("one"));
  EXPECT_TRUE(*released);
}

// A server can send tens of thousands of events in one piece: while they are handed out, the event loop
// gets turns, so the window paints and takes input.
TEST(DecodeSse, OnePieceOfManyEventsLetsTheEventLoopRunWhileTheyAreHandedOut) {
  constexpr int kEvents = 30000;
  const auto released = std::make_shared<bool>(false);
  auto read = [&]() -> QCoro::Task<std::pair<int, int>> {
    auto events = decodeSse(pieces({QByteArray("data: x\n\n").repeated(kEvents)}, released));
    int count = 0;
    int beforeTheLoopRan = -1;
    // Shared with the timer's callback, which may run after the coroutine has returned.
    const auto loopRan = std::make_shared<bool>(false);
    auto it = co_await events.begin();
    // Started after the first event has arrived, so it shows a turn of the event loop taken while
    // the remaining events are handed out.
    QTimer::singleShot(0, [loopRan] { *loopRan = true; });
    while (it != events.end()) {
      ++count;
      if (*loopRan && beforeTheLoopRan < 0) beforeTheLoopRan = count;
      co_await ++it;
    }
    co_return std::pair(count, beforeTheLoopRan);
  };
  const auto [count, beforeTheLoopRan] = test::runTask(read());
  EXPECT_EQ(count, kEvents);
  // The value stays -1 if the loop got no turn. Otherwise it is the number of events seen when the
  // turn was first noticed, and below 15,000 the turn came early enough.
  EXPECT_GT(beforeTheLoopRan, 0);
  EXPECT_LT(beforeTheLoopRan, kEvents / 2);
}

TEST(DecodeSse, ReadsAServerStreamUntilMalformedUtf8) {
  test::FakeHttpServer server;
  // The second and third pieces cut one character in two, C3 at the end of one and A9 at the start
  // of the next. The last piece holds a byte that is never valid.
  server.route(
      "GET", "/events",
      test::FakeReply::events({test::sseEvent("first"), "data: caf\xC3", "\xA9\n\n", "data: \xFF\n\n"}));
  foundation::http::HttpClient client;
  foundation::http::HttpRequest request;
  request.url = server.url(QStringLiteral("/events"));

  auto read = [&]() -> QCoro::Task<QStringList> {
    QStringList seen;
    auto events = decodeSse(foundation::http::HttpStream::chunks(co_await client.open(request)));
    try {
      auto it = co_await events.begin();
      while (it != events.end()) {
        seen.append((*it).data);
        co_await ++it;
      }
    } catch (const foundation::FormatError& error) {
      // The failure goes into the same list as the events, so one comparison also checks that it
      // came after both of them.
      seen.append(QStringLiteral("failed: ") + error.message());
    }
    co_return seen;
  };
  EXPECT_EQ(test::runTask(read()), (QStringList{"first", QString::fromUtf8("caf\xC3\xA9"),
                                                "failed: The event stream is not valid UTF-8."}));
}

}  // namespace
