#pragma once

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QString>

#include <deque>
#include <optional>

namespace varnel::browser {

// Story pictures, fetched once and kept small: each is decoded, cut to a square and scaled down to the
// size the card draws before it is cached, so a large picture never stays in memory.
class NewsThumbnails {
 public:
  static constexpr qint64 kMaxBytes = 2097152;
  static constexpr qsizetype kCacheLimit = 48;
  static constexpr int kEdge = 188;  // twice the wide thumbnail, for sharp drawing at 2x

  static NewsThumbnails& shared();

  std::optional<QImage> cached(const QString& url) const;
  // The picture, or nothing when it cannot be fetched or decoded.
  QCoro::Task<std::optional<QImage>> load(QString url);

 private:
  void remember(const QString& url, const QImage& image);

  QHash<QString, QImage> images_;
  std::deque<QString> order_;
};

}  // namespace varnel::browser
