#pragma once

#include "varnel/services/news_feed_parser.h"
#include "varnel/services/news_feed_records.h"
#include "varnel/services/news_feed_settings.h"

#include <QCoroTask>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace varnel::services {

// A one-shot event: the first fire() runs every registered action; an action registered afterwards
// runs at once.
class FetchCancelSignal {
 public:
  void fire();
  quint64 onFire(std::function<void()> action);
  void remove(quint64 id) { actions_.erase(id); }
  // How many actions wait for the fire.
  std::size_t pending() const { return actions_.size(); }

 private:
  bool fired_ = false;
  quint64 nextId_ = 0;
  std::map<quint64, std::function<void()>> actions_;
};

// Fetches, parses and caches the Discover stories. The cached feed is answered for 15 minutes; fetches
// in flight end without a feed when they are cancelled, invalidated, closed or no longer allowed.
class TrendingSearchesService {
 public:
  using Allowed = std::function<bool()>;

  static constexpr qint64 kMaxBytes = 2097152;
  static constexpr std::chrono::minutes kCacheAge{15};

  explicit TrendingSearchesService(NewsFeedSettings settings = NewsFeedSettings::standard());
  ~TrendingSearchesService();
  TrendingSearchesService(const TrendingSearchesService&) = delete;
  TrendingSearchesService& operator=(const TrendingSearchesService&) = delete;

  // The feed, or nothing when cancelled or no longer wanted. Fails with the user's sentence when the
  // feed cannot be had (status, size, time, no usable story); malformed UTF-8 and network failures
  // reach the caller as they are.
  QCoro::Task<std::optional<TrendingFeed>> fetch(std::shared_ptr<FetchCancelSignal> cancel, Allowed allowed);
  QList<TrendingSearch> parseRss(const QString& text) const;
  // Drops the cached feed and ends every fetch in flight without a feed.
  void invalidate();
  // Invalidates for good: later fetches answer nothing.
  void close();

  bool hasCachedFeed() const;
  int fetchesInFlight() const;

  struct Attempt;

 private:
  struct State;
  static QCoro::Task<std::optional<TrendingFeed>> run(std::shared_ptr<State> state,
                                                      std::shared_ptr<FetchCancelSignal> cancel,
                                                      Allowed allowed);
  static QCoro::Task<std::optional<TrendingFeed>> download(std::shared_ptr<Attempt> attempt);

  std::shared_ptr<State> state_;
};

}  // namespace varnel::services
