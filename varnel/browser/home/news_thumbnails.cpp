/*
 * Turns a story's picture address into a small square image and keeps the latest results in
 * memory. A load looks in the cache first, then downloads, crops and stores; a failed download or
 * decode gives an empty optional and is not cached, so a later load tries again. The map holds the
 * images and the deque the order they were stored in, and both must list the same addresses.
 */
#include "varnel/browser/home/news_thumbnails.h"

#include "foundation/http/http_client.h"
#include "foundation/url.h"

#include <QBuffer>
#include <QImageReader>

#include <chrono>

namespace varnel::browser {

namespace {

QImage squareThumbnail(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (size.isValid()) {
    // Decode at a reduced size where the format allows it, so a huge picture never exists whole.
    reader.setScaledSize(
        size.scaled(NewsThumbnails::kEdge, NewsThumbnails::kEdge, Qt::KeepAspectRatioByExpanding));
  }
  const QImage image = reader.read();
  if (image.isNull()) {
    return {};
  }
  // Needed too for pictures whose size the reader could not tell beforehand. The shorter side
  // becomes kEdge: 1000 by 500 turns into 376 by 188, and the cut starts at (376 - 188) / 2 = 94.
  const QImage covered = image.scaled(NewsThumbnails::kEdge, NewsThumbnails::kEdge,
                                      Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QRect square((covered.width() - NewsThumbnails::kEdge) / 2,
                     (covered.height() - NewsThumbnails::kEdge) / 2, NewsThumbnails::kEdge,
                     NewsThumbnails::kEdge);
  return covered.copy(square);
}

}  // namespace

NewsThumbnails& NewsThumbnails::shared() {
  static NewsThumbnails thumbnails;
  return thumbnails;
}

std::optional<QImage> NewsThumbnails::cached(const QString& url) const {
  const auto found = images_.constFind(url);
  return found == images_.constEnd() ? std::nullopt : std::optional<QImage>(*found);
}

QCoro::Task<std::optional<QImage>> NewsThumbnails::load(QString url) {
  if (const auto image = cached(url)) {
    co_return image;
  }
  const auto parsed = foundation::parseUrl(url);
  if (!parsed) {
    co_return std::nullopt;
  }
  foundation::http::HttpRequest request;
  request.url = *parsed;
  request.totalTimeout = std::chrono::seconds(12);
  request.maxBodyBytes = kMaxBytes;
  foundation::http::HttpClient client;
  QByteArray body;
  try {
    const foundation::http::HttpResponse response = co_await client.send(request);
    if (response.status != 200) {
      co_return std::nullopt;
    }
    body = response.body;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  const QImage image = squareThumbnail(body);
  if (image.isNull()) {
    co_return std::nullopt;
  }
  remember(url, image);
  co_return image;
}

void NewsThumbnails::remember(const QString& url, const QImage& image) {
  // Loads of one address can overlap, as the cache is checked before the wait; a second entry
  // would put order_ out of step with images_.
  if (!images_.contains(url)) {
    order_.push_back(url);
  }
  images_.insert(url, image);
  // The oldest stored goes first, however often it was read: the 49th address pushes out the
  // first.
  while (static_cast<qsizetype>(order_.size()) > kCacheLimit) {
    images_.remove(order_.front());
    order_.pop_front();
  }
}

}  // namespace varnel::browser
