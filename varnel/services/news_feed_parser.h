#pragma once

#include "varnel/services/news_feed_records.h"
#include "varnel/services/news_feed_settings.h"

#include <QList>
#include <QString>

namespace varnel::services {

// Reads the stories out of the feed's RSS text. Feed text is outside input: every field is reduced to
// plain text, and only https links to the publisher's article hosts and https pictures on its image
// host survive.
class NewsFeedParser {
 public:
  static constexpr qsizetype kMaxTextLength = 2097152;
  static constexpr int kMaxItemsExamined = 40;
  static constexpr int kMaxStories = 8;
  static constexpr qsizetype kMaxTitleLength = 400;

  explicit NewsFeedParser(NewsFeedSettings settings) : settings_(std::move(settings)) {}

  // At most eight stories in feed order, links unique without their fragments; never fails.
  QList<TrendingSearch> parse(const QString& text) const;

  // A field's text as plain text: CDATA markers and tags removed, character references and the five
  // named entities and &nbsp; decoded once, white space collapsed.
  static QString cleanText(const QString& raw);

 private:
  std::optional<QString> articleKey(const QString& link) const;
  std::optional<QString> pictureOf(const QString& item) const;

  NewsFeedSettings settings_;
};

}  // namespace varnel::services
