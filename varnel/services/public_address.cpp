#include "varnel/services/public_address.h"

#include "foundation/errors.h"
#include "foundation/host_address.h"
#include "foundation/url.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHostInfo>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace varnel::services {

namespace {

// Lookups wait on the network, on threads of their own, so that a slow one holds up no other work.
QThreadPool& lookupThreads() {
  static QThreadPool threads;
  return threads;
}

const QString kNotPublicPage = QStringLiteral("Research needs a valid public webpage.");

// Where a host's addresses lie: nothing when all are public, else the refusal of a start page there.
QCoro::Task<std::optional<QString>> hostRefusal(QString host, HostResolver resolve) {
  if (foundation::isLoopbackName(host)) co_return kNotPublicPage;
  const QList<QHostAddress> addresses = co_await resolve(std::move(host));
  if (addresses.isEmpty()) co_return kNoAddressFound;
  if (!std::all_of(addresses.begin(), addresses.end(), foundation::isPublicAddress)) co_return kNotPublicPage;
  co_return std::nullopt;
}

}  // namespace

QCoro::Task<QList<QHostAddress>> resolveHost(QString host) {
  const QHostAddress literal(host);
  if (!literal.isNull()) co_return QList<QHostAddress>{literal};
  // QHostInfo::lookupHost answers from Qt's cache of the last minute's lookups, so a name that answered a
  // public address once would pass every check of that minute whatever it answers now. fromName asks the
  // system each time, blocking, so it runs on a worker.
  auto promise = std::make_shared<QPromise<QList<QHostAddress>>>();
  const QFuture<QList<QHostAddress>> resolved = promise->future();
  promise->start();
  lookupThreads().start([promise, host = std::move(host)] {
    const QHostInfo info = QHostInfo::fromName(host);
    promise->addResult(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
    promise->finish();
  });
  co_return co_await resolved;
}

QCoro::Task<bool> reachesOnlyPublicAddresses(QString host, HostResolver resolve) {
  const std::optional<QString> refusal = co_await hostRefusal(std::move(host), std::move(resolve));
  co_return !refusal;
}

QCoro::Task<bool> isPublicResearchPage(QString url, HostResolver resolve) {
  const std::optional<QUrl> page = browser::NavigationPolicy::webUri(url);
  if (!page) co_return false;
  if (reachesOlvekCloudPort(*page)) co_return olvekCloudListenerTrusted();
  co_return co_await reachesOnlyPublicAddresses(foundation::urlHost(*page), std::move(resolve));
}

QCoro::Task<std::optional<QString>> startPageRefusal(QString url, HostResolver resolve) {
  const std::optional<QUrl> start = browser::NavigationPolicy::webUri(url);
  if (!start) co_return kNotPublicPage;
  co_return co_await hostRefusal(foundation::urlHost(*start), std::move(resolve));
}

QCoro::Task<> requirePublicStartPage(QString url, HostResolver resolve) {
  const std::optional<QString> refusal = co_await startPageRefusal(std::move(url), std::move(resolve));
  if (refusal) throw foundation::FormatError(*refusal);
}

const foundation::Provider<HostResolver> hostResolverProvider(QStringLiteral("hostResolverProvider"),
                                                              [](foundation::Ref&) {
                                                                return HostResolver(resolveHost);
                                                              });

}  // namespace varnel::services
