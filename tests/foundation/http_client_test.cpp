/*
 * Exercises an HTTP client against servers on the loopback interface: what is sent, what comes
 * back, and which failure kind ends an exchange that goes wrong. Tests register a route, build a
 * request, and drive the client's coroutine to its end with a helper that returns the result or
 * rethrows the failure. Whole responses come from one call; streamed ones are opened first and
 * then read piece by piece. Deadline tests replace the timer source before they open a request and
 * then move time by hand, so their limits do not depend on the machine's speed.
 */
#include "foundation/http/http_client.h"
#include "foundation/http/http_error.h"

#include "event_wait.h"
#include "fake_http_server.h"
#include "foundation/async/timer_source.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QCoroAsyncGenerator>
#include <QCoroTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using foundation::async::FakeTimerSource;
using foundation::async::TimerSourceOverride;
using foundation::http::FailureKind;
using foundation::http::HttpClient;
using foundation::http::HttpError;
using foundation::http::HttpRequest;
using foundation::http::HttpResponse;
using foundation::http::HttpStream;
using test::FakeReply;

namespace {

// Members are destroyed in reverse order, so the client goes first, while the server its
// connections lead to still exists.
class HttpClientTest : public ::testing::Test {
 protected:
  HttpRequest get(const QString& path) {
    HttpRequest request;
    request.url = server_.url(path);
    return request;
  }

  // Turns an expected failure into a value that can be compared. An exception of another type
  // passes through and fails the test by itself.
  FailureKind failureOf(HttpRequest request) {
    try {
      test::runTask(client_.send(std::move(request)));
    } catch (const HttpError& error) {
      return error.kind();
    }
    // A request that succeeds is recorded as a failure here, so the value returned next cannot let
    // a test pass, even one that expects that same kind. FAIL() would not compile in a function
    // that returns a value.
    ADD_FAILURE() << "the request did not fail";
    return FailureKind::NetworkOther;
  }

  test::FakeHttpServer server_;
  HttpClient client_;
};

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyAndReturnsTheWholeResponse) {
  FakeReply reply = FakeReply::json(R"({"ok":true})", 201);
  reply.headers.emplaceBack("X-Answer", "42");
  server_.route("POST", "/v1/items", reply);
  HttpRequest request;
  request.method = "POST";
  request.url = server_.url("/v1/items?x=1");
  request.headers = {{"Content-Type", "application/json"}, {"X-Olvek-Product", "varnel-browser"}};
  request.body = R"({"name":"a"})";

  const HttpResponse response = test::runTask(client_.send(request));

  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, R"({"ok":true})");
  // The header was set as "X-Answer" and is looked up in lower case: names match without regard to
  // case.
  EXPECT_EQ(response.headers.value("x-answer"), QByteArray("42"));
  EXPECT_EQ(response.headers.value("Content-Type"), QByteArray("application/json"));
  ASSERT_EQ(server_.requests().size(), 1);
  const test::FakeRequest& seen = server_.requests().front();
  EXPECT_EQ(seen.method, "POST");
  // The query belongs to the target but not to the path, so a route registered for "/v1/items"
  // also answers "/v1/items?x=1".
  EXPECT_EQ(seen.path, "/v1/items");
  EXPECT_EQ(seen.target, "/v1/items?x=1");
  EXPECT_EQ(seen.header("x-olvek-product"), QByteArray("varnel-browser"));
  EXPECT_EQ(seen.body, R"({"name":"a"})");
}

TEST_F(HttpClientTest, ErrorStatusesAreResponsesNotFailures) {
  for (const int status : {400, 401, 403, 404, 429, 500, 503}) {
    // Each round registers the same path again, and the newest reply has to be the one served. The
    // body carries the status too, which shows that error bodies are delivered.
    server_.route("GET", "/status", FakeReply::text("why " + QByteArray::number(status), status));
    const HttpResponse response = test::runTask(client_.send(get("/status")));
    EXPECT_EQ(response.status, status);
    EXPECT_EQ(response.body, "why " + QByteArray::number(status));
  }
}

TEST_F(HttpClientTest, RedirectsComeBackUnfollowed) {
  server_.route("GET", "/target", FakeReply::text("target"));
  for (const int status : {301, 302, 303, 307, 308}) {
    // Clearing the record makes the count below apply to this status alone; a followed redirect
    // would show up as a second request, for "/target".
    server_.clearRequests();
    server_.route("GET", "/moved", FakeReply::redirect(status, server_.url("/target").toEncoded()));
    const HttpResponse response = test::runTask(client_.send(get("/moved")));
    EXPECT_EQ(response.status, status);
    EXPECT_EQ(response.headers.value("location"), server_.url("/target").toEncoded());
    ASSERT_EQ(server_.requests().size(), 1);
    EXPECT_EQ(server_.requests().front().path, "/moved");
  }
}

TEST_F(HttpClientTest, CookiesAreNeitherStoredNorSent) {
  FakeReply setter = FakeReply::text("set");
  setter.headers.emplaceBack("Set-Cookie", "a=1; Path=/");
  // The comma inside this value matters: if the two headers were joined into one comma-separated
  // line, they could no longer be told apart reliably.
  setter.headers.emplaceBack("Set-Cookie", "b=2, with comma; Path=/");
  server_.route("GET", "/set", setter);
  server_.route("GET", "/echo", FakeReply::text("echo"));

  const HttpResponse response = test::runTask(client_.send(get("/set")));
  test::runTask(client_.send(get("/echo")));

  EXPECT_EQ(response.headers.values("set-cookie"),
            (QList<QByteArray>{"a=1; Path=/", "b=2, with comma; Path=/"}));
  ASSERT_EQ(server_.requests().size(), 2);
  EXPECT_FALSE(server_.requests()[1].header("cookie").has_value());
}

// The kind of failure that ended the exchange, or nothing when it succeeded.
QCoro::Task<std::optional<FailureKind>> failureKindOf(HttpClient& client, HttpRequest request) {
  // The request is a by-value parameter and so lives in the coroutine frame across suspensions.
  // The client is only referenced and must outlive the task.
  try {
    co_await client.send(std::move(request));
  } catch (const HttpError& error) {
    co_return error.kind();
  }
  co_return std::nullopt;
}

// The limits run on the process's timer source: each one ends the exchange exactly at its length, not a
// millisecond before, with its own kind.
TEST_F(HttpClientTest, EachDeadlineEndsTheExchangeWithItsOwnKind) {
  // The source is declared before the override that is given it, so it is destroyed after it.
  FakeTimerSource timers;
  const TimerSourceOverride useTimers(timers);
  FakeReply heldHead = FakeReply::text("late");
  // Nothing in this test opens the gate, so only the header limit can end this exchange.
  heldHead.gate = std::make_shared<test::FakeReplyGate>();
  server_.route("GET", "/held-head", heldHead);
  FakeReply stalled = FakeReply::text("never");
  stalled.stallAfterHead = true;
  server_.route("GET", "/stalled", stalled);
  // Forty pieces with 40 ms between them would take about 1.6 s, far beyond the 300 ms allowed for
  // the whole exchange.
  server_.route("GET", "/dribble", FakeReply::chunkedBody(QList<QByteArray>(40, "x"), 40ms));

  HttpRequest headers = get("/held-head");
  headers.headerTimeout = 150ms;
  HttpRequest idle = get("/stalled");
  // Longer than the idle limit, so that the header limit cannot be the one that fires first.
  idle.headerTimeout = 2s;
  idle.idleTimeout = 150ms;
  // Bytes keep arriving, so neither the head nor the idle limit is reached; the whole is too slow.
  HttpRequest total = get("/dribble");
  total.headerTimeout = 1s;
  total.idleTimeout = 1s;
  total.totalTimeout = 300ms;
  const struct {
    HttpRequest request;
    std::chrono::milliseconds limit;
    FailureKind kind;
  } cases[] = {
      {headers, 150ms, FailureKind::TimeoutHeaders},
      {idle, 150ms, FailureKind::TimeoutIdle},
      {total, 300ms, FailureKind::TimeoutTotal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.url.path().toStdString());
    server_.clearRequests();
    // A QCoro task starts running when it is called, so the exchange is already under way while
    // the test waits for the server to see it.
    auto outcome = failureKindOf(client_, c.request);
    ASSERT_TRUE(server_.waitForRequests(1));
    // Stops one millisecond short of the limit: with 150 ms the clock moves 149 ms, the task must
    // still be pending once events are handled, and the last 1 ms must finish it.
    timers.advance(c.limit - 1ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome.isReady());
    timers.advance(1ms);
    EXPECT_EQ(test::runTask(std::move(outcome)), c.kind);
  }
}

// Every arrival of bytes starts the silence over: a body whose pieces are never further apart than the
// idle limit is read to its end, however long it takes altogether.
TEST_F(HttpClientTest, EachArrivalRestartsTheIdleLimit) {
  FakeTimerSource timers;
  const TimerSourceOverride useTimers(timers);
  // Writes only what the test hands it, so each piece arrives on its own.
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
  HttpRequest request;
  request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(listener.serverPort()));
  request.idleTimeout = 500ms;
  // Only started here, not waited for: the head it needs is written by this same thread a few
  // lines below, so running it to its end now would never return.
  auto opening = client_.open(request);
  ASSERT_TRUE(QTest::qWaitFor([&] { return listener.hasPendingConnections(); }, test::kEventWaitMs));
  // The listener is the socket's parent. This pointer is declared later and so deletes the socket
  // first, which also takes it off the parent's list and prevents a second deletion.
  std::unique_ptr<QTcpSocket> socket(listener.nextPendingConnection());
  socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
  auto stream = test::runTask(std::move(opening));

  QByteArray body;
  for (int piece = 0; piece < 3; ++piece) {
    // One millisecond under the 500 ms limit each time. Without a restart, the second step would
    // bring the silence to 998 ms and end the read.
    timers.advance(499ms);
    // One chunk in chunked encoding: the size 1 in hexadecimal, then the single byte "y". The
    // zero-size chunk after the loop ends the body.
    socket->write("1\r\ny\r\n");
    // An early end would add nothing here and leave the body shorter than the "yyy" expected
    // below.
    body += test::runTask(stream->next()).value_or(QByteArray());
  }
  timers.advance(499ms);
  socket->write("0\r\n\r\n");
  EXPECT_EQ(test::runTask(stream->next()), std::nullopt);
  EXPECT_EQ(body, "yyy");
  // Altogether 1996 ms passed, nearly four times the idle limit, without a timeout.
  EXPECT_EQ(timers.elapsed(), 4 * 499ms);
}

TEST_F(HttpClientTest, ByteCapAllowsTheLimitAndRefusesOneByteMore) {
  server_.route("GET", "/exact", FakeReply::text(QByteArray(4096, 'a')));
  server_.route("GET", "/over", FakeReply::text(QByteArray(4097, 'a')));
  server_.route("GET", "/chunks", FakeReply::chunkedBody(QList<QByteArray>(10, QByteArray(1000, 'c')), 5ms));

  HttpRequest exact = get("/exact");
  exact.maxBodyBytes = 4096;
  EXPECT_EQ(test::runTask(client_.send(exact)).body.size(), 4096);

  HttpRequest over = get("/over");
  over.maxBodyBytes = 4096;
  EXPECT_EQ(failureOf(over), FailureKind::TooLarge);

  HttpRequest chunks = get("/chunks");
  // Ten pieces of 1000 bytes are on offer; the running sum passes 5500 with the sixth piece, at
  // 6000.
  chunks.maxBodyBytes = 5500;
  EXPECT_EQ(failureOf(chunks), FailureKind::TooLarge);
}

TEST_F(HttpClientTest, StreamsChunksAsTheyArrive) {
  server_.route("GET", "/events",
                FakeReply::events(
                    {test::sseEvent("one"), test::sseEvent("two", "stage"), test::sseEvent("three")}, 40ms));

  // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame. It is
  // therefore a named local that stays alive until the task has finished; calling a temporary and
  // waiting later would leave dangling references.
  auto collect = [&]() -> QCoro::Task<QList<QByteArray>> {
    auto stream = co_await client_.open(get("/events"));
    // EXPECT rather than ASSERT, because the ASSERT macros contain a plain return, which a
    // coroutine may not have.
    EXPECT_EQ(stream->status(), 200);
    EXPECT_EQ(stream->headers().value("content-type"), QByteArray("text/event-stream"));
    QList<QByteArray> chunks;
    // The stream is moved into the generator, so status and headers have to be read before this
    // line.
    auto body = HttpStream::chunks(std::move(stream));
    QCORO_FOREACH(const QByteArray& chunk, body) { chunks.append(chunk); }
    co_return chunks;
  };
  const QList<QByteArray> chunks = test::runTask(collect());

  // The pieces are joined before comparing, since their boundaries need not match those of the
  // events.
  EXPECT_EQ(chunks.join(), "data: one\n\nevent: stage\ndata: two\n\ndata: three\n\n");
  // The pauses between events are far longer than a loopback round trip, so the body arrives in pieces.
  EXPECT_GE(chunks.size(), 2);
}

TEST_F(HttpClientTest, APausedReaderLeavesTheRestOfALargeBodyUnread) {
  server_.route("GET", "/large", FakeReply::text(QByteArray(16 * 1024 * 1024, 'L')));

  auto readPaused = [&]() -> QCoro::Task<qsizetype> {
    auto stream = co_await client_.open(get("/large"));
    co_await stream->next();
    // Suspends this coroutine only. The event loop keeps running, so the network could go on
    // delivering data if the client did not hold it back.
    co_await QCoro::sleepFor(300ms);
    // Everything that arrived during the pause comes out in one piece: it stays bounded.
    const auto afterPause = co_await stream->next();
    co_return afterPause ? afterPause->size() : 0;
  };

  EXPECT_LE(test::runTask(readPaused()), 1024 * 1024);
}

TEST_F(HttpClientTest, OpenReturnsAtTheHeadBeforeTheBodyIsComplete) {
  FakeReply stalled = FakeReply::text("never");
  stalled.stallAfterHead = true;
  server_.route("GET", "/stalled", stalled);

  auto stream = test::runTask(client_.open(get("/stalled")));

  EXPECT_EQ(stream->status(), 200);
  // Five is the length of "never": the head announces a body that the server then withholds.
  EXPECT_EQ(stream->headers().contentLength(), 5);
}

TEST_F(HttpClientTest, CallerAbortEndsAReadInProgressAndClosesTheConnection) {
  FakeReply stalled = FakeReply::text("never");
  stalled.stallAfterHead = true;
  server_.route("GET", "/stalled", stalled);
  auto stream = test::runTask(client_.open(get("/stalled")));

  // The abort has to come from a timer because the read below occupies the test until it ends. The
  // stalled body would never end it, so the timer fires while the stream still exists.
  QTimer::singleShot(50ms, [&] { stream->abort(); });
  try {
    test::runTask(stream->next());
    ADD_FAILURE() << "the read did not fail";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), FailureKind::Cancelled);
    EXPECT_EQ(error.message(), QStringLiteral("The request was cancelled."));
  }
  EXPECT_TRUE(server_.waitForClosedByClient(1));
}

TEST_F(HttpClientTest, AbortAllCancelsEveryExchangeButLaterRequestsRun) {
  FakeReply slow = FakeReply::text("late");
  slow.headDelay = 5s;
  server_.route("GET", "/slow", slow);
  server_.route("GET", "/fast", FakeReply::text("fast"));

  // The reply is held for 5 s, so the abort after 50 ms finds the exchange still waiting for its
  // head.
  QTimer::singleShot(50ms, &client_, [&] { client_.abortAll(); });
  EXPECT_EQ(failureOf(get("/slow")), FailureKind::Cancelled);
  EXPECT_EQ(test::runTask(client_.send(get("/fast"))).body, "fast");

  // Unlike abortAll(), close() is lasting: the route that has just answered is still registered,
  // yet the next request ends as cancelled.
  client_.close();
  EXPECT_EQ(failureOf(get("/fast")), FailureKind::Cancelled);
}

TEST_F(HttpClientTest, ABodyDeadlineSetAfterTheHeadEndsAStalledBody) {
  FakeReply stalled = FakeReply::text("never");
  stalled.stallAfterHead = true;
  server_.route("GET", "/stalled", stalled);
  server_.route("GET", "/chunks", FakeReply::chunkedBody(QList<QByteArray>(5, QByteArray(1000, 'c')), 10ms));

  FakeTimerSource timers;
  const TimerSourceOverride useTimers(timers);
  auto stream = test::runTask(client_.open(get("/stalled")));
  // Set once the head is there, so the 100 ms cover the body alone. Running out is reported as the
  // total limit, not as the idle one.
  stream->setBodyDeadline(100ms);
  // Reading begins before the clock moves, so that a read is in progress when the deadline falls
  // due.
  auto reading = stream->readAll();
  timers.advance(99ms);
  QCoreApplication::processEvents();
  EXPECT_FALSE(reading.isReady());
  timers.advance(1ms);
  try {
    test::runTask(std::move(reading));
    ADD_FAILURE() << "the stalled body was read";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), FailureKind::TimeoutTotal);
  }

  // A body that arrives in time is read to its end and dropped.
  auto moving = test::runTask(client_.open(get("/chunks")));
  // The fake clock is not moved again, so these 5 s cannot run out however long the pieces take to
  // arrive.
  moving->setBodyDeadline(5s);
  test::runTask(moving->discard());
  // Asking again after the end gives the end again, not an error.
  EXPECT_EQ(test::runTask(moving->next()), std::nullopt);
}

TEST_F(HttpClientTest, LeavingTheChunkLoopEarlyClosesTheConnection) {
  server_.route("GET", "/long", FakeReply::chunkedBody(QList<QByteArray>(50, "z"), 20ms));

  auto firstOnly = [&]() -> QCoro::Task<QByteArray> {
    // The generator owns the stream. Leaving this coroutine after the first piece destroys both,
    // which has to close the connection although most of the body is still to come.
    auto body = HttpStream::chunks(co_await client_.open(get("/long")));
    auto it = co_await body.begin();
    co_return *it;
  };

  EXPECT_EQ(test::runTask(firstOnly()), "z");
  EXPECT_TRUE(server_.waitForClosedByClient(1));
}

TEST_F(HttpClientTest, BodyEndingBeforeItsDeclaredLengthFails) {
  FakeReply truncated = FakeReply::text(QByteArray(600, 'p'));
  // The head promises 1000 bytes and the server sends 600, so the end of the connection must count
  // as a failure and not as the end of the body.
  truncated.declaredLength = 1000;
  server_.route("GET", "/short", truncated);

  auto read = [&]() -> QCoro::Task<qint64> {
    auto stream = co_await client_.open(get("/short"));
    qint64 received = 0;
    try {
      while (auto chunk = co_await stream->next()) {
        received += chunk->size();
      }
    } catch (const HttpError& error) {
      EXPECT_EQ(error.kind(), FailureKind::NetworkOther);
      co_return received;
    }
    ADD_FAILURE() << "the short body was accepted";
    co_return received;
  };

  // An upper bound only: the test does not require that every byte sent was handed out before the
  // failure.
  EXPECT_LE(test::runTask(read()), 600);
}

TEST_F(HttpClientTest, ConnectionFailuresHaveTheirKinds) {
  QTcpServer closed;
  // Port 0 lets the system pick a free port. Closing the listener straight away leaves a port
  // number at which nothing is expected to listen.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();

  HttpRequest refused;
  refused.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
  EXPECT_EQ(failureOf(refused), FailureKind::ConnectionRefused);

  HttpRequest unknown;
  // The top-level domain "invalid" is reserved and never resolves. The 20 s limit keeps a slow
  // resolver from holding up the run, but would be reported as a timeout and fail the test.
  unknown.url = QUrl(QStringLiteral("http://no-such-host.invalid/"));
  unknown.totalTimeout = 20s;
  EXPECT_EQ(failureOf(unknown), FailureKind::HostNotFound);
}

TEST_F(HttpClientTest, FailuresCarryASentenceForTheUser) {
  EXPECT_EQ(HttpError(FailureKind::TimeoutHeaders).message(),
            QStringLiteral("The server did not answer in time."));
  EXPECT_EQ(HttpError(FailureKind::TooLarge).message(),
            QStringLiteral("The server's response is too large."));
  EXPECT_TRUE(HttpError(FailureKind::TimeoutIdle).isTimeout());
  EXPECT_FALSE(HttpError(FailureKind::Cancelled).isTimeout());
}

}  // namespace
