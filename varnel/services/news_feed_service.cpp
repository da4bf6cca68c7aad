/*
 * Downloads the feed, turns it into stories and keeps the last result for reuse, with several ways
 * to stop midway. A fetch first asks its `allowed` callback, then the cache, and only then starts
 * an attempt, which ties the time limit, the caller's signal and the service's invalidation signal
 * to one abort. The download asks again after its waits whether the result is still wanted, and
 * stores the feed only if so. The coroutines hold the state through a shared_ptr, so they can
 * finish after the service object is gone.
 */
#include "varnel/services/news_feed_service.h"

#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/http/http_client.h"
#include "foundation/http/http_stream.h"
#include "foundation/utf8.h"

#include <utility>

namespace varnel::services {

// The flag is set and the list emptied before the first action runs, so an action may call fire,
// onFire or remove on this signal without disturbing the loop.
void FetchCancelSignal::fire() {
  if (fired_) {
    return;
  }
  fired_ = true;
  for (auto& [id, action] : std::exchange(actions_, {})) {
    action();
  }
}

// Ids start at 1. The 0 returned after the fire belongs to no action, so removing it later does
// nothing.
quint64 FetchCancelSignal::onFire(std::function<void()> action) {
  if (fired_) {
    action();
    return 0;
  }
  actions_.emplace(++nextId_, std::move(action));
  return nextId_;
}

struct TrendingSearchesService::State {
  // `feed` is moved from first, so the parser is built from the `settings` member. That member
  // must stay declared before `parser`, since members are built in declaration order.
  explicit State(NewsFeedSettings feed) : settings(std::move(feed)), parser(settings) {}

  NewsFeedSettings settings;
  NewsFeedParser parser;
  std::optional<TrendingFeed> cached;
  bool closed = false;
  // Fired, and replaced by a fresh one, when the service is invalidated.
  std::shared_ptr<FetchCancelSignal> invalidation = std::make_shared<FetchCancelSignal>();
};

// One fetch's abort trigger: it stops the time limit and aborts the request wherever it stands. The
// service and the caller's signal can fire it until the fetch ends, whichever way.
struct TrendingSearchesService::Attempt {
  std::shared_ptr<State> state;
  // The signal this attempt registered with. The state may hold a newer one by the time of
  // release, and an id counts only on the signal that gave it.
  std::shared_ptr<FetchCancelSignal> invalidation;
  std::shared_ptr<FetchCancelSignal> cancel;
  TrendingSearchesService::Allowed allowed;
  foundation::http::HttpClient client;
  std::unique_ptr<foundation::async::TimerHandle> timer;
  quint64 invalidationId = 0;
  quint64 signalId = 0;
  bool fired = false;
  bool timedOut = false;

  void trigger() {
    timer.reset();
    if (!fired) {
      fired = true;
      client.abortAll();
    }
  }

  bool stillWanted() const { return !state->closed && !fired && allowed(); }

  void release() {
    timer.reset();
    invalidation->remove(invalidationId);
    if (cancel) {
      cancel->remove(signalId);
    }
  }

  // Not a coroutine: the callbacks that capture are made outside coroutine frames.
  static std::shared_ptr<Attempt> start(std::shared_ptr<State> state,
                                        std::shared_ptr<FetchCancelSignal> cancel,
                                        TrendingSearchesService::Allowed allowed) {
    auto attempt = std::make_shared<Attempt>();
    attempt->state = state;
    attempt->cancel = cancel;
    attempt->allowed = std::move(allowed);
    attempt->invalidation = state->invalidation;
    // Weak, because the attempt owns the timer and shares the signals that hold these callbacks; a
    // strong pointer would let the callbacks keep their own attempt alive.
    const std::weak_ptr<Attempt> weak = attempt;
    const auto fire = [weak] {
      if (const auto alive = weak.lock()) {
        alive->trigger();
      }
    };
    attempt->invalidationId = attempt->invalidation->onFire(fire);
    attempt->timer = foundation::async::currentTimerSource().schedule(state->settings.timeLimit, [weak] {
      if (const auto alive = weak.lock()) {
        alive->timedOut = true;
        alive->trigger();
      }
    });
    // Comes after the timer is set: a signal that has already fired runs `fire` inside onFire, and
    // that call then drops the timer too.
    if (cancel) {
      attempt->signalId = cancel->onFire(fire);
    }
    return attempt;
  }
};

namespace {

// Ends an attempt when the fetch's frame goes, whichever way it leaves.
class AttemptRelease {
 public:
  explicit AttemptRelease(std::shared_ptr<TrendingSearchesService::Attempt> attempt)
      : attempt_(std::move(attempt)) {}
  ~AttemptRelease() { attempt_->release(); }
  AttemptRelease(const AttemptRelease&) = delete;
  AttemptRelease& operator=(const AttemptRelease&) = delete;

 private:
  std::shared_ptr<TrendingSearchesService::Attempt> attempt_;
};

QString strictUtf8(const QByteArray& bytes) {
  std::optional<QString> text = foundation::decodeUtf8Strict(bytes);
  if (!text) throw foundation::FormatError(QStringLiteral("The news feed is not valid UTF-8."));
  return *std::move(text);
}

}  // namespace

TrendingSearchesService::TrendingSearchesService(NewsFeedSettings settings)
    : state_(std::make_shared<State>(std::move(settings))) {}

TrendingSearchesService::~TrendingSearchesService() { close(); }

QCoro::Task<std::optional<TrendingFeed>> TrendingSearchesService::fetch(
    std::shared_ptr<FetchCancelSignal> cancel, Allowed allowed) {
  return run(state_, std::move(cancel), std::move(allowed));
}

QList<TrendingSearch> TrendingSearchesService::parseRss(const QString& text) const {
  return state_->parser.parse(text);
}

void TrendingSearchesService::invalidate() {
  state_->cached.reset();
  // The fresh signal is in place before the old one fires, so a fetch started from here on, even
  // by one of the actions, is not ended by this call.
  std::exchange(state_->invalidation, std::make_shared<FetchCancelSignal>())->fire();
}

void TrendingSearchesService::close() {
  state_->closed = true;
  invalidate();
}

bool TrendingSearchesService::hasCachedFeed() const { return state_->cached.has_value(); }
int TrendingSearchesService::fetchesInFlight() const {
  // An attempt keeps one action on the signal from its start to its release, so the number of
  // waiting actions is the number of fetches.
  return static_cast<int>(state_->invalidation->pending());
}

QCoro::Task<std::optional<TrendingFeed>> TrendingSearchesService::run(
    std::shared_ptr<State> state, std::shared_ptr<FetchCancelSignal> cancel, Allowed allowed) {
  if (state->closed || !allowed()) {
    co_return std::nullopt;
  }
  // A feed exactly 15 minutes old is no longer answered from here and is fetched again.
  if (state->cached && foundation::currentClock().now() - state->cached->fetchedAt <
                           std::chrono::duration_cast<std::chrono::microseconds>(kCacheAge)) {
    const std::optional<TrendingFeed> cached = state->cached;
    co_return cached;
  }
  const std::shared_ptr<Attempt> attempt = Attempt::start(state, std::move(cancel), std::move(allowed));
  const AttemptRelease release(attempt);
  std::exception_ptr failure;
  try {
    std::optional<TrendingFeed> feed = co_await download(attempt);
    attempt->trigger();
    co_return feed;
  } catch (...) {
    failure = std::current_exception();
  }
  // An error after the abort is taken as its consequence: the time limit gets its own message,
  // while a cancel or an invalidation ends with no feed. Without an abort the error is a real
  // failure and passes on unchanged.
  if (!attempt->fired) {
    std::rethrow_exception(failure);
  }
  if (attempt->timedOut) {
    throw foundation::TimeoutError(QStringLiteral("News took too long to load."));
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<TrendingFeed>> TrendingSearchesService::download(std::shared_ptr<Attempt> attempt) {
  State& state = *attempt->state;
  if (!attempt->stillWanted()) {
    co_return std::nullopt;
  }
  foundation::http::HttpRequest request;
  request.url = state.settings.feedUrl;
  request.headers.append(
      {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/rss+xml, application/xml, text/xml")});
  std::unique_ptr<foundation::http::HttpStream> stream = co_await attempt->client.open(request);
  if (!attempt->stillWanted()) {
    co_return std::nullopt;
  }
  const auto declared = stream->headers().contentLength();
  if (stream->status() != 200 || (declared && *declared > kMaxBytes)) {
    throw foundation::StateError(QStringLiteral("News is temporarily unavailable."));
  }
  QByteArray body;
  while (true) {
    std::optional<QByteArray> chunk = co_await stream->next();
    if (!chunk) {
      break;
    }
    if (!attempt->stillWanted()) {
      co_return std::nullopt;
    }
    // The declared length may be missing, so the received bytes are counted as well. The test
    // comes before the append, so the body stays within the limit; exactly 2097152 bytes are still
    // accepted.
    if (body.size() + chunk->size() > kMaxBytes) {
      throw foundation::StateError(QStringLiteral("News response is too large."));
    }
    body += *chunk;
  }
  if (!attempt->stillWanted()) {
    co_return std::nullopt;
  }
  QList<TrendingSearch> items = state.parser.parse(strictUtf8(body));
  if (items.isEmpty()) {
    throw foundation::StateError(QStringLiteral("No news articles were returned."));
  }
  // There is no wait between the last check and this line, so an invalidated fetch does not put
  // its feed back into the cache.
  state.cached = TrendingFeed{std::move(items), foundation::currentClock().now()};
  const std::optional<TrendingFeed> feed = state.cached;
  co_return feed;
}

}  // namespace varnel::services
