/*
 * Serves website icons by host from memory and fills that memory in the background from a folder
 * or the network. A lookup that misses queues the host and returns at once; pump() starts fetches
 * up to the configured limit, each fetch tries the stored file before downloading, and
 * updated(host) tells listeners to ask again. A fetch carries the generation it was queued under,
 * so clearing the cache makes its result stale. After a co_await, the coroutines must check their
 * lifetime token before touching members, because the cache may be gone.
 */
#include "varnel/services/favicon_cache.h"

#include "foundation/async/spawn.h"
#include "foundation/http/http_client.h"
#include "foundation/http/http_error.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/url_cleaner.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QScopedPointer>
#include <QStandardPaths>

#include <algorithm>

#include <utility>

namespace varnel::services {

namespace {

// An icon file: this tag, the SHA-256 of the icon's bytes, then the bytes as fetched. The checksum
// tells a whole file from one cut short by a full disk or a crash of another writer.
const QByteArray kFileTag = QByteArrayLiteral("VFI1");
// A SHA-256 digest has 32 bytes, so with the four-byte tag the icon itself starts at offset 36.
constexpr qsizetype kDigestLength = 32;

QByteArray digest(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// There is no length check here: bytes must be at least as long as the prefix. The four-byte
// minimum in imageKind covers the longest prefix it passes.
bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> prefix) {
  qsizetype i = 0;
  for (const unsigned char expected : prefix) {
    // Plain char may be signed, in which case 0x89 would read as -119 and never match without the
    // cast.
    if (static_cast<unsigned char>(bytes.at(i++)) != expected) {
      return false;
    }
  }
  return true;
}

bool isTextType(const std::optional<QByteArray>& contentType) {
  if (!contentType) {
    return false;
  }
  // "Text/HTML; charset=utf-8" is reduced to "text/html". A missing type is not treated as text,
  // which leaves the decision to the image signature.
  const QByteArray mime = contentType->split(';').first().trimmed().toLower();
  return mime.startsWith("text/");
}

}  // namespace

FaviconCache::FaviconCache(FaviconCacheOptions options, QObject* parent)
    : FaviconSource(parent), options_(std::move(options)) {
  if (!options_.iconUrl) {
    options_.iconUrl = &FaviconCache::defaultIconUrl;
  }
  // A limit of zero would keep pump() from starting anything and leave queued hosts pending.
  options_.maxConcurrentFetches = qMax(options_.maxConcurrentFetches, 1);
}

FaviconCache::~FaviconCache() {
  // The tokens end before dispose() closes the clients: a download resumed by that close then sees
  // a dead token and leaves the members alone.
  life_.end();
  dispose();
}

QString FaviconCache::defaultFolder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return data.isEmpty() ? QString() : data + QStringLiteral("/varnel/favicons");
}

QUrl FaviconCache::defaultIconUrl(const QString& host) {
  return QUrl(QStringLiteral("https://") + host + QStringLiteral("/favicon.ico"), QUrl::StrictMode);
}

QString FaviconCache::imageKind(const QByteArray& bytes) {
  if (bytes.size() < 4) {
    return {};
  }
  if (startsWith(bytes, {0x00, 0x00, 0x01})) {
    return QStringLiteral("ico");
  }
  if (startsWith(bytes, {0x89, 'P', 'N', 'G'})) {
    return QStringLiteral("png");
  }
  if (bytes.startsWith("GIF")) {
    return QStringLiteral("gif");
  }
  if (startsWith(bytes, {0xFF, 0xD8})) {
    return QStringLiteral("jpeg");
  }
  if (bytes.startsWith("BM")) {
    return QStringLiteral("bmp");
  }
  // WebP sits in a RIFF container: bytes 4 to 7 hold a length and the format name follows at
  // offset 8.
  if (bytes.size() > 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
    return QStringLiteral("webp");
  }
  return {};
}

QString FaviconCache::fileNameFor(const QString& host) {
  // The hash gives 64 hexadecimal digits whatever the host contains, so the name has a fixed
  // length and no separators.
  return QString::fromLatin1(QCryptographicHash::hash(host.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QByteArray> FaviconCache::iconFor(const QString& url) {
  if (disposed_) {
    return std::nullopt;
  }
  const QString host = browser::UrlCleaner::host(url);
  if (host.isEmpty()) {
    return std::nullopt;
  }
  if (const auto found = memory_.constFind(host); found != memory_.constEnd()) {
    return *found;
  }
  // A failed host is not tried again until the cache is cleared, and a pending one is not queued
  // twice. With fetching off, a miss does not look at the disk either.
  if (failed_.contains(host) || pending_.contains(host) || !options_.mayFetch || !options_.mayFetch()) {
    return std::nullopt;
  }
  pending_.insert(host, generation_.current());
  queue_.push_back(host);
  // Started from the event loop, so a lookup made while painting never runs a fetch's first steps.
  QMetaObject::invokeMethod(this, &FaviconCache::pump, Qt::QueuedConnection);
  return std::nullopt;
}

void FaviconCache::warmFromDisk(const QStringList& urls) {
  const quint64 generation = generation_.current();
  for (const QString& url : urls.mid(0, kWarmLimit)) {
    // store() emits updated(), and a listener may clear or dispose the cache, so this is checked
    // on each turn.
    if (disposed_ || !generation_.isCurrent(generation)) {
      return;
    }
    const QString host = browser::UrlCleaner::host(url);
    if (host.isEmpty() || memory_.contains(host)) {
      continue;
    }
    if (const std::optional<QByteArray> bytes = readFile(host)) {
      store(host, *bytes);
    }
  }
}

void FaviconCache::clear() {
  if (disposed_) {
    return;
  }
  // Running fetches become stale before the files go, so none of them can write an old icon back
  // afterwards.
  forgetAll();
  if (options_.folder.isEmpty()) {
    return;
  }
  const QDir folder(options_.folder);
  for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!QFile::remove(file.filePath())) {
      qWarning() << "A cached website icon could not be deleted:" << file.fileName();
    }
  }
}

void FaviconCache::dispose() {
  if (disposed_) {
    return;
  }
  disposed_ = true;
  forgetAll();
}

void FaviconCache::forgetAll() {
  // The generation moves on before the clients close, because closing may resume a task at once
  // and it must find itself stale. running_ is not reset: each running fetch still gives back its
  // own slot.
  generation_.advance();
  memory_.clear();
  recency_.clear();
  failed_.clear();
  pending_.clear();
  queue_.clear();
  closeClients();
}

bool FaviconCache::isValid(quint64 generation) const {
  // The permission is asked again here, so switching icons off during a transfer discards the
  // result.
  return !disposed_ && generation_.isCurrent(generation) && options_.mayFetch && options_.mayFetch();
}

void FaviconCache::pump() {
  while (running_ < options_.maxConcurrentFetches && !queue_.empty()) {
    const QString host = queue_.front();
    queue_.pop_front();
    const auto entry = pending_.constFind(host);
    if (entry == pending_.constEnd()) {
      continue;
    }
    // Counted before the call, because a QCoro task starts at once: with the icon on disk, fetch()
    // can finish here, lower running_ and re-enter pump().
    ++running_;
    foundation::spawn(fetch(host, *entry), QStringLiteral("Favicon fetch"));
  }
}

QCoro::Task<void> FaviconCache::fetch(QString host, quint64 generation) {
  const foundation::async::LifetimeToken life = life_.token();
  try {
    if (isValid(generation)) {
      if (const std::optional<QByteArray> stored = readFile(host)) {
        store(host, *stored);
      } else {
        const QByteArray bytes = co_await download(host, generation);
        if (!life) {
          co_return;
        }
        if (bytes.isEmpty()) {
          fail(host, generation);
        } else if (isValid(generation)) {
          writeFile(host, bytes);
          store(host, bytes);
        }
      }
    }
  } catch (const std::exception& error) {
    qDebug() << "Favicon fetch failed:" << error.what();
    if (!life) {
      co_return;
    }
    fail(host, generation);
  }
  // The slot is released even for a stale fetch; otherwise each clear during a transfer would
  // lower the number of fetches that can run.
  if (life) {
    finishFetch(host, generation);
  }
}

QCoro::Task<QByteArray> FaviconCache::download(QString host, quint64 generation) {
  if (!isValid(generation)) {
    co_return QByteArray();
  }
  const foundation::async::LifetimeToken life = life_.token();
  // Deleted later: closing the client may resume this task from inside the client's own call.
  QScopedPointer<foundation::http::HttpClient, QScopedPointerDeleteLater> client(
      new foundation::http::HttpClient);
  // Listed so that closeClients() can break off the transfer.
  clients_.append(client.data());

  foundation::http::HttpRequest request;
  request.url = options_.iconUrl(host);
  request.headers = {{"accept", "image/*,*/*;q=0.8"}};
  request.headerTimeout = kStepTimeout;
  request.idleTimeout = kStepTimeout;
  request.maxBodyBytes = kMaxIconBytes;
  std::optional<foundation::http::HttpResponse> response;
  try {
    response = co_await client->send(std::move(request));
  } catch (const foundation::http::HttpError& error) {
    // The error ends here; response stays empty, and the empty result below makes fetch() record a
    // failure.
    qDebug() << "Favicon download failed:" << error.detail();
  }
  if (!life) {
    co_return QByteArray();
  }
  clients_.removeAll(client.data());
  if (!response || !isValid(generation) || response->status != 200) {
    co_return QByteArray();
  }
  const QByteArray& body = response->body;
  // A server may answer 200 with an HTML page instead of an icon; its text type or its missing
  // image signature rejects it.
  if (body.isEmpty() || body.size() > kMaxIconBytes || isTextType(response->headers.value("content-type")) ||
      imageKind(body).isEmpty()) {
    co_return QByteArray();
  }
  co_return QByteArray(body);
}

void FaviconCache::finishFetch(const QString& host, quint64 generation) {
  --running_;
  // The host may have been queued again since a clear. A fetch from generation 3 must leave an
  // entry from generation 4 in place, or the host could be queued twice.
  if (const auto entry = pending_.constFind(host); entry != pending_.constEnd() && *entry == generation) {
    pending_.erase(entry);
  }
  pump();
}

void FaviconCache::fail(const QString& host, quint64 generation) {
  if (disposed_ || !generation_.isCurrent(generation)) {
    return;
  }
  failed_.insert(host);
  emit updated(host);
}

std::optional<QByteArray> FaviconCache::readFile(const QString& host) const {
  if (options_.folder.isEmpty()) {
    return std::nullopt;
  }
  const QString path = QDir(options_.folder).filePath(fileNameFor(host));
  const QFileInfo info(path);
  if (!info.exists() || info.isSymLink() || !info.isFile() || info.size() == 0) {
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  // Reads one byte past the largest valid file, so an oversized icon fails the size check instead
  // of passing as a shortened one.
  const QByteArray contents = file.read(kFileTag.size() + kDigestLength + kMaxIconBytes + 1);
  file.close();
  const QByteArray bytes = contents.mid(kFileTag.size() + kDigestLength);
  const bool whole = contents.startsWith(kFileTag) && !bytes.isEmpty() && bytes.size() <= kMaxIconBytes &&
                     contents.mid(kFileTag.size(), kDigestLength) == digest(bytes);
  if (!whole) {
    // Cut short or damaged: drop it, so the icon is fetched afresh instead of shown broken.
    QFile::remove(path);
    return std::nullopt;
  }
  return bytes;
}

void FaviconCache::writeFile(const QString& host, const QByteArray& bytes) const {
  if (options_.folder.isEmpty() || !QDir().mkpath(options_.folder)) {
    return;
  }
  // QSaveFile writes to a temporary file and replaces the target on commit, so an interrupted
  // write leaves the previous icon in place. commit() also fails if an earlier write did.
  QSaveFile file(QDir(options_.folder).filePath(fileNameFor(host)));
  if (!file.open(QIODevice::WriteOnly)) {
    return;
  }
  file.write(kFileTag);
  file.write(digest(bytes));
  file.write(bytes);
  if (!file.commit()) {
    qDebug() << "A website icon could not be stored:" << file.errorString();
  }
}

void FaviconCache::store(const QString& host, const QByteArray& bytes) {
  memory_.insert(host, bytes);
  // Storing a host again moves it to the back. Lookups do not change this order, so the icon
  // stored longest ago leaves memory first; its file stays.
  recency_.erase(std::remove(recency_.begin(), recency_.end(), host), recency_.end());
  recency_.push_back(host);
  while (static_cast<qsizetype>(recency_.size()) > kMemoryLimit) {
    memory_.remove(recency_.front());
    recency_.pop_front();
  }
  emit updated(host);
}

void FaviconCache::closeClients() {
  // The list is taken out first, since close() may resume download(), which removes its client
  // from clients_ during this loop.
  const QList<QPointer<foundation::http::HttpClient>> clients = std::exchange(clients_, {});
  for (const QPointer<foundation::http::HttpClient>& client : clients) {
    if (client) {
      client->close();
    }
  }
}

const foundation::Provider<std::shared_ptr<FaviconCache>> faviconCacheProvider(
    QStringLiteral("faviconCacheProvider"), [](foundation::Ref& ref) {
      const std::weak_ptr<app::PrivacySettingsNotifier> privacy = ref.read(app::privacySettingsProvider);
      FaviconCacheOptions options;
      // The setting is read on each call, so a change applies without rebuilding the cache. The
      // weak pointer does not keep the notifier alive, and once it is gone fetching is off.
      options.mayFetch = [privacy] {
        const auto settings = privacy.lock();
        return settings && settings->state().remoteFaviconsEnabled;
      };
      options.folder = FaviconCache::defaultFolder();
      return std::make_shared<FaviconCache>(std::move(options));
    });

}  // namespace varnel::services
