#pragma once

#include "foundation/time.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel::services {

// One news story of the feed.
struct TrendingSearch {
  QString query;
  QString title;
  // An https picture on the publisher's image host.
  std::optional<QString> imageUrl;
  // The publication date exactly as the feed wrote it (after cleaning), possibly empty.
  QString pubDate;
  // The article's https link without its fragment.
  QString url;

  // The headline to show: the title, or the query when the title is empty.
  QString headline() const { return title.isEmpty() ? query : title; }
  std::optional<foundation::Time> publicationTime() const;
  // How long ago the story was published, as of `now`.
  QString publicationLabel(const foundation::Time& now) const;
};

// The parsed feed: one to eight stories in feed order and when they were fetched.
struct TrendingFeed {
  QList<TrendingSearch> items;
  foundation::Time fetchedAt;
};

// A feed date: an ISO-8601 date or date-time, or the mail form ("Mon, 2 Sep 2024 10:00:00 +0530") with
// GMT, UTC, Z or a numeric zone. Anything else, and any impossible date, gives nothing.
std::optional<foundation::Time> parseNewsDate(const QString& text);

// "Published 3 hours ago", "Published just now", or "Publication time unavailable" when the time is
// unknown or more than five minutes ahead of `now`.
QString publicationLabel(const std::optional<foundation::Time>& published, const foundation::Time& now);

}  // namespace varnel::services
