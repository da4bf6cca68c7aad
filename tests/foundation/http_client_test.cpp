#include "foundation/http/http_client.h"
#include "foundation/http/http_error.h"

#include "fake_http_server.h"
#include "run_task.h"

#include <QCoroAsyncGenerator>
#include <QCoroTimer>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using foundation::http::FailureKind;
using foundation::http::HttpClient;
using foundation::http::HttpError;
using foundation::http::HttpRequest;
using foundation::http::HttpResponse;
using foundation::http::HttpStream;
using test::FakeReply;

namespace {

class HttpClientTest : public ::testing::Test {
 protected:
  HttpRequest get(const QString& path) {
    HttpRequest request;
    request.url = server_.url(path);
    return request;
  }

  FailureKind failureOf(HttpRequest request) {
    try {
      test::runTask(client_.send(std::move(request)));
    } catch (const HttpError& error) {
      return error.kind();
    }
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
  EXPECT_EQ(response.headers.value("x-answer"), QByteArray("42"));
  EXPECT_EQ(response.headers.value("Content-Type"), QByteArray("application/json"));
  ASSERT_EQ(server_.requests().size(), 1);
  const test::FakeRequest& seen = server_.requests().front();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path, "/v1/items");
  EXPECT_EQ(seen.target, "/v1/items?x=1");
  EXPECT_EQ(seen.header("x-olvek-product"), QByteArray("varnel-browser"));
  EXPECT_EQ(seen.body, R"({"name":"a"})");
}

TEST_F(HttpClientTest, ErrorStatusesAreResponsesNotFailures) {
  for (const int status : {400, 401, 403, 404, 429, 500, 503}) {
    server_.route("GET", "/status", FakeReply::text("why " + QByteArray::number(status), status));
    const HttpResponse response = test::runTask(client_.send(get("/status")));
    EXPECT_EQ(response.status, status);
    EXPECT_EQ(response.body, "why " + QByteArray::number(status));
  }
}

TEST_F(HttpClientTest, RedirectsComeBackUnfollowed) {
  server_.route("GET", "/target", FakeReply::text("target"));
  for (const int status : {301, 302, 303, 307, 308}) {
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

TEST_F(HttpClientTest, EachDeadlineEndsTheExchangeWithItsOwnKind) {
  FakeReply slowHead = FakeReply::text("late");
  slowHead.headDelay = 2s;
  server_.route("GET", "/slow-head", slowHead);
  FakeReply stalled = FakeReply::text("never");
  stalled.stallAfterHead = true;
  server_.route("GET", "/stalled", stalled);
  server_.route("GET", "/dribble", FakeReply::chunkedBody(QList<QByteArray>(40, "x"), 40ms));

  HttpRequest headers = get("/slow-head");
  headers.headerTimeout = 150ms;
  EXPECT_EQ(failureOf(headers), FailureKind::TimeoutHeaders);

  HttpRequest idle = get("/stalled");
  idle.headerTimeout = 2s;
  idle.idleTimeout = 150ms;
  EXPECT_EQ(failureOf(idle), FailureKind::TimeoutIdle);

  // Bytes keep arriving, so neither the head nor the idle limit is reached; the whole is too slow.
  HttpRequest total = get("/dribble");
  total.headerTimeout = 1s;
  total.idleTimeout = 1s;
  total.totalTimeout = 300ms;
  EXPECT_EQ(failureOf(total), FailureKind::TimeoutTotal);
}

TEST_F(HttpClientTest, DeadlinesDoNotFireForAnExchangeThatKeepsMoving) {
  server_.route("GET", "/dribble", FakeReply::chunkedBody(QList<QByteArray>(8, "y"), 30ms));
  HttpRequest request = get("/dribble");
  request.headerTimeout = 1s;
  request.idleTimeout = 500ms;
  request.totalTimeout = 3s;

  const HttpResponse response = test::runTask(client_.send(request));

  EXPECT_EQ(response.body, QByteArray(8, 'y'));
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
  chunks.maxBodyBytes = 5500;
  EXPECT_EQ(failureOf(chunks), FailureKind::TooLarge);
}

TEST_F(HttpClientTest, StreamsChunksAsTheyArrive) {
  server_.route("GET", "/events",
                FakeReply::events(
                    {test::sseEvent("one"), test::sseEvent("two", "stage"), test::sseEvent("three")}, 40ms));

  auto collect = [&]() -> QCoro::Task<QList<QByteArray>> {
    auto stream = co_await client_.open(get("/events"));
    EXPECT_EQ(stream->status(), 200);
    EXPECT_EQ(stream->headers().value("content-type"), QByteArray("text/event-stream"));
    QList<QByteArray> chunks;
    auto body = HttpStream::chunks(std::move(stream));
    QCORO_FOREACH(const QByteArray& chunk, body) { chunks.append(chunk); }
    co_return chunks;
  };
  const QList<QByteArray> chunks = test::runTask(collect());

  EXPECT_EQ(chunks.join(), "data: one\n\nevent: stage\ndata: two\n\ndata: three\n\n");
  // The pauses between events are far longer than a loopback round trip, so the body arrives in pieces.
  EXPECT_GE(chunks.size(), 2);
}

TEST_F(HttpClientTest, APausedReaderLeavesTheRestOfALargeBodyUnread) {
  server_.route("GET", "/large", FakeReply::text(QByteArray(16 * 1024 * 1024, 'L')));

  auto readPaused = [&]() -> QCoro::Task<qsizetype> {
    auto stream = co_await client_.open(get("/large"));
    co_await stream->next();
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
  EXPECT_EQ(stream->headers().contentLength(), 5);
}

TEST_F(HttpClientTest, CallerAbortEndsAReadInProgressAndClosesTheConnection) {
  FakeReply stalled = FakeReply::text("never");
  stalled.stallAfterHead = true;
  server_.route("GET", "/stalled", stalled);
  auto stream = test::runTask(client_.open(get("/stalled")));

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

  QTimer::singleShot(50ms, &client_, [&] { client_.abortAll(); });
  EXPECT_EQ(failureOf(get("/slow")), FailureKind::Cancelled);
  EXPECT_EQ(test::runTask(client_.send(get("/fast"))).body, "fast");

  client_.close();
  EXPECT_EQ(failureOf(get("/fast")), FailureKind::Cancelled);
}

TEST_F(HttpClientTest, ABodyDeadlineSetAfterTheHeadEndsAStalledBody) {
  FakeReply stalled = FakeReply::text("never");
  stalled.stallAfterHead = true;
  server_.route("GET", "/stalled", stalled);
  server_.route("GET", "/chunks", FakeReply::chunkedBody(QList<QByteArray>(5, QByteArray(1000, 'c')), 10ms));

  auto stream = test::runTask(client_.open(get("/stalled")));
  stream->setBodyDeadline(100ms);
  try {
    test::runTask(stream->readAll());
    ADD_FAILURE() << "the stalled body was read";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), FailureKind::TimeoutTotal);
  }

  // A body that arrives in time is read to its end and dropped.
  auto moving = test::runTask(client_.open(get("/chunks")));
  moving->setBodyDeadline(5s);
  test::runTask(moving->discard());
  EXPECT_EQ(test::runTask(moving->next()), std::nullopt);
}

TEST_F(HttpClientTest, LeavingTheChunkLoopEarlyClosesTheConnection) {
  server_.route("GET", "/long", FakeReply::chunkedBody(QList<QByteArray>(50, "z"), 20ms));

  auto firstOnly = [&]() -> QCoro::Task<QByteArray> {
    auto body = HttpStream::chunks(co_await client_.open(get("/long")));
    auto it = co_await body.begin();
    co_return *it;
  };

  EXPECT_EQ(test::runTask(firstOnly()), "z");
  EXPECT_TRUE(server_.waitForClosedByClient(1));
}

TEST_F(HttpClientTest, BodyEndingBeforeItsDeclaredLengthFails) {
  FakeReply truncated = FakeReply::text(QByteArray(600, 'p'));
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

  EXPECT_LE(test::runTask(read()), 600);
}

TEST_F(HttpClientTest, ConnectionFailuresHaveTheirKinds) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();

  HttpRequest refused;
  refused.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
  EXPECT_EQ(failureOf(refused), FailureKind::ConnectionRefused);

  HttpRequest unknown;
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
