#pragma once

#include "foundation/async_value.h"
#include "varnel/services/news_feed_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

enum class DiscoverBody {
  off,         // "Discover is off." with "Turn on"
  loading,     // "Finding the latest stories…"
  failed,      // the retry message
  headerOnly,  // no feed (private tab or switch not read as on)
  noStories,   // "No stories available right now." with "Refresh"
  stories,
};

// What the Discover card shows for the switch and the feed as they stand.
struct DiscoverCardContent {
  bool on = false;
  DiscoverBody body = DiscoverBody::off;
  // Up to three stories with an address, in feed order.
  QList<services::TrendingSearch> stories;

  static constexpr qsizetype kMaxStories = 3;

  // Discover counts as off until the switch has a value. A refresh keeps showing what was there (the
  // stories or the error); the loading line appears only when there is nothing earlier to show.
  static DiscoverCardContent of(const foundation::AsyncValue<bool>& enabled,
                                const foundation::AsyncValue<std::optional<services::TrendingFeed>>& feed);
};

}  // namespace varnel::browser
