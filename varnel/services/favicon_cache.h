#pragma once

#include "varnel/services/favicon_source.h"

#include "foundation/async/generation.h"
#include "foundation/async/lifetime.h"
#include "foundation/provider_container.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace foundation::http {
class HttpClient;
}

namespace varnel::services {

struct FaviconCacheOptions {
  // Whether the network may be used now; read at every step of a fetch.
  std::function<bool()> mayFetch;
  // The icon files' folder; empty for memory-only caching.
  QString folder;
  // Where a host's icon is fetched from: "https://HOST/favicon.ico" unless a test says otherwise.
  std::function<QUrl(const QString& host)> iconUrl;
  // Fetches running at once; more wait in line.
  int maxConcurrentFetches = 4;
};

// Site icons: each site's "/favicon.ico" fetched once, kept in memory (the most recent 200) and on disk,
// with hosts that failed remembered until the cache is cleared. Files are named by a hash of the host
// and carry a checksum, so a damaged or cut file is fetched again rather than shown.
class FaviconCache : public FaviconSource {
  Q_OBJECT

 public:
  static constexpr qsizetype kMemoryLimit = 200;
  static constexpr qsizetype kWarmLimit = 60;
  static constexpr qint64 kMaxIconBytes = 524288;
  static constexpr std::chrono::seconds kStepTimeout{6};

  explicit FaviconCache(FaviconCacheOptions options, QObject* parent = nullptr);
  ~FaviconCache() override;

  // $XDG_DATA_HOME/varnel/favicons, or "" when there is no data folder.
  static QString defaultFolder();
  static QUrl defaultIconUrl(const QString& host);
  // The image kind the bytes start with ("ico", "png", "gif", "jpeg", "bmp", "webp"), or "".
  static QString imageKind(const QByteArray& bytes);
  // The file that holds a host's icon: a hash of the host, so no host name becomes a path.
  static QString fileNameFor(const QString& host);

  std::optional<QByteArray> iconFor(const QString& url) override;
  // Shows icons already on disk for the first 60 addresses' hosts, without the network.
  void warmFromDisk(const QStringList& urls);
  // Forgets everything, stops work in flight and deletes the icon files.
  void clear();
  // Stops all work for good.
  void dispose();

  bool isFetching(const QString& host) const { return pending_.contains(host); }
  int runningFetches() const { return running_; }

 private:
  bool isValid(quint64 generation) const;
  void pump();
  QCoro::Task<void> fetch(QString host, quint64 generation);
  QCoro::Task<QByteArray> download(QString host, quint64 generation);
  void finishFetch(const QString& host, quint64 generation);
  void fail(const QString& host, quint64 generation);
  std::optional<QByteArray> readFile(const QString& host) const;
  void writeFile(const QString& host, const QByteArray& bytes) const;
  void store(const QString& host, const QByteArray& bytes);
  // Drops every icon, failure and fetch in memory and stops the fetches in flight.
  void forgetAll();
  void closeClients();

  FaviconCacheOptions options_;
  bool disposed_ = false;
  foundation::async::Generation generation_;
  foundation::async::LifetimeGuard life_;
  QHash<QString, QByteArray> memory_;
  std::deque<QString> recency_;
  // Hosts waiting or being fetched, with the generation their fetch belongs to.
  QHash<QString, quint64> pending_;
  std::deque<QString> queue_;
  int running_ = 0;
  QSet<QString> failed_;
  QList<QPointer<foundation::http::HttpClient>> clients_;
};

// The app's one favicon cache: it fetches only while the remote-favicons privacy switch is on, reading
// the switch at every step, and keeps its files under the app's data folder.
extern const foundation::Provider<std::shared_ptr<FaviconCache>> faviconCacheProvider;

}  // namespace varnel::services
