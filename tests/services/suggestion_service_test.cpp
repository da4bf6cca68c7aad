/*
 * Drives the suggestion service against two local HTTP servers, a primary and a fallback, and
 * checks what it returns, what it sends and what it caches. A query is first refused or let
 * through, then looked up in the cache, then sent to the primary, and to the fallback only if the
 * primary fails. Time comes from a fake clock, so deadlines are hit to the millisecond. The
 * permission flag is shared with the service's callback, so a test can change it between queries
 * or while a request is out.
 */
#include "varnel/services/suggestion_service.h"

#include "fake_http_server.h"
#include "foundation/async/timer_source.h"
#include "run_task.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using varnel::services::SearchSuggestionService;
using varnel::services::SuggestionEndpoints;

class SuggestionServiceTest : public ::testing::Test {
 protected:
  SearchSuggestionService make(std::size_t cacheLimit = SearchSuggestionService::kDefaultCacheLimit) {
    SuggestionEndpoints endpoints{server_.url("/"), fallback_.url("/")};
    return SearchSuggestionService([this]() -> QCoro::Task<bool> { co_return allowed_; }, endpoints,
                                   cacheLimit);
  }
  QStringList get(SearchSuggestionService& service, const QString& query) {
    return test::runTask(service.getSuggestions(query));
  }

  // The services' deadlines pass only when a test moves this clock, however slow the machine is.
  foundation::async::FakeTimerSource timers_;
  // Must follow timers_, which it refers to: members are built in this order and destroyed in
  // reverse, so the override is gone before the clock is.
  foundation::async::TimerSourceOverride useTimers_{timers_};
  bool allowed_ = true;
  test::FakeHttpServer server_;
  test::FakeHttpServer fallback_;
};

TEST_F(SuggestionServiceTest, AsksThePrimaryWithItsHeadersAndCachesByLowerCase) {
  server_.route("GET", "/complete/search", FakeReply::json(R"(["cats", ["Cats", "  ", 7, "cat toys"]])"));
  auto service = make();
  // The blank entry is dropped and the number 7 becomes the text "7". The query is trimmed before
  // it is sent, but its capitals stay, as the target below shows.
  EXPECT_EQ(get(service, "  Cats dogs "), QStringList({"Cats", "7", "cat toys"}));
  ASSERT_EQ(server_.requests().size(), 1);
  const FakeRequest& request = server_.requests().first();
  EXPECT_EQ(request.target, QByteArray("/complete/search?client=firefox&q=Cats%20dogs"));
  EXPECT_EQ(request.header("accept"), QByteArray("application/json"));
  EXPECT_TRUE(request.header("user-agent")->contains("Chrome/126.0.0.0"));
  EXPECT_EQ(get(service, "cats DOGS"), QStringList({"Cats", "7", "cat toys"}));
  EXPECT_EQ(server_.requests().size(), 1);
}

TEST_F(SuggestionServiceTest, DeeplyNestedReplyCountsAsBadAndTheFallbackAnswers) {
  // The brackets are balanced, so the reply is well formed but 100002 arrays deep. It must fail as
  // a reply and not exhaust the stack.
  server_.route("GET", "/complete/search",
                FakeReply::json("[\"q\", [" + QByteArray(100000, '[') + QByteArray(100000, ']') + "]]"));
  fallback_.route("GET", "/ac/", FakeReply::json(R"(["q", ["other"]])"));
  auto service = make();
  EXPECT_EQ(get(service, "q"), QStringList({"other"}));
}

TEST_F(SuggestionServiceTest, EmptyInnerListIsCachedAndTheFallbackNotAsked) {
  server_.route("GET", "/complete/search", FakeReply::json(R"(["q", []])"));
  fallback_.route("GET", "/ac/", FakeReply::json(R"(["q", ["other"]])"));
  auto service = make();
  EXPECT_TRUE(get(service, "q").isEmpty());
  EXPECT_TRUE(get(service, "q").isEmpty());
  EXPECT_EQ(server_.requests().size(), 1);
  EXPECT_TRUE(fallback_.requests().isEmpty());
  service.clearCache();
  get(service, "q");
  // One request before the clear and one after it: an empty list is a real answer and is kept
  // until the cache is emptied.
  EXPECT_EQ(server_.requests().size(), 2);
}

struct SuggestionFailure {
  const char* name;
  FakeReply primary;
};

class PrimaryFailure : public SuggestionServiceTest,
                       public ::testing::WithParamInterface<SuggestionFailure> {};

TEST_P(PrimaryFailure, FallsBackWithItsOwnRequest) {
  server_.route("GET", "/complete/search", GetParam().primary);
  fallback_.route("GET", "/ac/", FakeReply::json(R"(["a b", ["a b c"]])"));
  auto service = make();
  EXPECT_EQ(get(service, "a b"), QStringList({"a b c"}));
  ASSERT_EQ(fallback_.requests().size(), 1);
  EXPECT_EQ(fallback_.requests().first().target, QByteArray("/ac/?q=a%20b&type=list"));
  EXPECT_EQ(fallback_.requests().first().header("user-agent"), QByteArray("Mozilla/5.0"));
  EXPECT_FALSE(fallback_.requests().first().header("accept") == QByteArray("application/json"));
}

// The first row has a good body, so the status alone must reject it. In the third, 0xC3 opens a
// two-byte UTF-8 sequence that 0x28 cannot complete.
INSTANTIATE_TEST_SUITE_P(
    Table, PrimaryFailure,
    ::testing::Values(SuggestionFailure{"status_500", FakeReply::json(R"(["a b", ["x"]])", 500)},
                      SuggestionFailure{"not_json", FakeReply::json("<html>")},
                      SuggestionFailure{"bad_utf8", FakeReply::json("[\"a\", [\"\xC3\x28\"]]")},
                      SuggestionFailure{"wrong_shape", FakeReply::json(R"({"a": ["x"]})")}),
    [](const auto& info) { return std::string(info.param.name); });

// The answering service holds its reply while the clock moves on by `waited`; a reply that comes once
// its service's deadline has passed is dropped like a failure, and failures are never cached.
struct DeadlineCase {
  const char* name;
  bool primaryFails;  // the primary answers 503 at once, so the fallback is the one held
  // The primary has 1800 ms and the fallback 1500 ms of its own. The limit itself is already too
  // late: a reply at 1799 ms counts and one at 1800 ms does not.
  std::chrono::milliseconds waited;
  QStringList expected;
  bool fallbackAsked;
};

class ServiceDeadline : public SuggestionServiceTest, public ::testing::WithParamInterface<DeadlineCase> {};

TEST_P(ServiceDeadline, AReplyCountsOnlyWithinItsServicesDeadline) {
  const DeadlineCase& c = GetParam();
  const auto gate = std::make_shared<test::FakeReplyGate>();
  FakeReply primary = c.primaryFails ? FakeReply::json("[]", 503) : FakeReply::json(R"(["q", ["primary"]])");
  FakeReply fallback = FakeReply::json(R"(["q", ["fallback"]])");
  (c.primaryFails ? fallback : primary).gate = gate;
  server_.route("GET", "/complete/search", primary);
  fallback_.route("GET", "/ac/", fallback);
  auto service = make();

  auto answer = service.getSuggestions("q");
  // The held request must have arrived before the clock moves. Otherwise the deadline might start
  // only after the advance, and the case would measure nothing.
  ASSERT_TRUE((c.primaryFails ? fallback_ : server_).waitForRequests(1));
  timers_.advance(c.waited);
  gate->open();

  EXPECT_EQ(test::runTask(std::move(answer)), c.expected);
  EXPECT_EQ(fallback_.requests().size(), c.fallbackAsked ? 1 : 0);
  EXPECT_EQ(service.cacheSize(), c.expected.isEmpty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServiceDeadline,
    ::testing::Values(DeadlineCase{"primary_within_1800ms", false, 1799ms, {"primary"}, false},
                      DeadlineCase{"primary_at_1800ms", false, 1800ms, {"fallback"}, true},
                      DeadlineCase{"fallback_within_1500ms", true, 1499ms, {"fallback"}, true},
                      DeadlineCase{"fallback_at_1500ms", true, 1500ms, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SuggestionServiceTest, RefusalsSendNothing) {
  // The route would answer "x", so an empty result below comes from a refusal and not from a
  // server with nothing to say.
  server_.route("GET", "/complete/search", FakeReply::json(R"(["q", ["x"]])"));
  auto service = make();
  EXPECT_TRUE(get(service, "mail ann@example.com password: hunter2").isEmpty());
  EXPECT_TRUE(get(service, "mail me at a@b.co").isEmpty());
  EXPECT_TRUE(get(service, "Zoë.Ünal+news@mail.example.org?").isEmpty());
  EXPECT_TRUE(get(service, "pay 4111 1111 1111 1111").isEmpty());
  EXPECT_TRUE(get(service, "https://example.com/?session=abc").isEmpty());
  EXPECT_TRUE(get(service, QString(501, QLatin1Char('a'))).isEmpty());
  EXPECT_TRUE(get(service, "   ").isEmpty());
  allowed_ = false;
  EXPECT_TRUE(get(service, "cats").isEmpty());
  EXPECT_TRUE(server_.requests().isEmpty());
  allowed_ = true;
  // 500 characters are accepted and 501 above were refused, so the limit is inclusive. The next
  // query has an @ but no address around it, and it goes out too.
  EXPECT_EQ(get(service, QString(500, QLatin1Char('a'))), QStringList({"x"}));
  EXPECT_EQ(get(service, "@varnel on social sites"), QStringList({"x"}));
  EXPECT_EQ(server_.requests().size(), 2);
}

TEST_F(SuggestionServiceTest, SwitchedOffInFlightAnswersEmptyWithoutTheFallback) {
  // Permission is withdrawn while the primary's request is out, and the 500 would normally lead to
  // the fallback. The service therefore has to ask for permission again before it sends the second
  // request.
  server_.route("GET", "/complete/search", [this](const FakeRequest&) {
    allowed_ = false;
    return FakeReply::json("[]", 500);
  });
  fallback_.route("GET", "/ac/", FakeReply::json(R"(["q", ["x"]])"));
  auto service = make();
  EXPECT_TRUE(get(service, "cats").isEmpty());
  EXPECT_TRUE(fallback_.requests().isEmpty());
}

TEST_F(SuggestionServiceTest, ClearWhileInFlightDropsTheAnswer) {
  // The route is set up before the service exists, so the handler reaches it through this pointer,
  // which is filled before the query is sent.
  SearchSuggestionService* current = nullptr;
  server_.route("GET", "/complete/search", [&current](const FakeRequest&) {
    current->clearCache();
    return FakeReply::json(R"(["q", ["x"]])");
  });
  auto service = make();
  current = &service;
  // The reply itself is good, but it belongs to a query from before the clear, so it is neither
  // returned nor stored.
  EXPECT_TRUE(get(service, "cats").isEmpty());
  EXPECT_EQ(service.cacheSize(), 0u);
}

TEST_F(SuggestionServiceTest, CacheIsBounded) {
  server_.route("GET", "/complete/search", FakeReply::json(R"(["q", ["x"]])"));
  auto service = make(3);
  for (const char* query : {"a", "b", "c", "d"}) {
    get(service, query);
  }
  // The fourth query pushes out the oldest entry, "a". Asking "d" again is then a hit and leaves
  // the count at 4, while "a" has to be fetched again and makes it 5.
  EXPECT_EQ(service.cacheSize(), 3u);
  get(service, "d");
  EXPECT_EQ(server_.requests().size(), 4);
  get(service, "a");
  EXPECT_EQ(server_.requests().size(), 5);
}

}  // namespace
