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
  if (foundation::isLoopbackName(host)) co_return false;
  const QList<QHostAddress> addresses = co_await resolve(std::move(host));
  co_return !addresses.isEmpty() &&
      std::all_of(addresses.begin(), addresses.end(), foundation::isPublicAddress);
}

QCoro::Task<bool> isPublicResearchPage(QString url, HostResolver resolve) {
  const std::optional<QUrl> page = browser::NavigationPolicy::webUri(url);
  if (!page) co_return false;
  if (reachesOlvekCloudPort(*page)) co_return olvekCloudListenerTrusted();
  co_return co_await reachesOnlyPublicAddresses(foundation::urlHost(*page), std::move(resolve));
}

QCoro::Task<> requirePublicStartPage(QString url, HostResolver resolve) {
  const std::optional<QUrl> start = browser::NavigationPolicy::webUri(url);
  const QString refusal = QStringLiteral("Research needs a valid public webpage.");
  if (!start) throw foundation::FormatError(refusal);
  const bool isPublic = co_await reachesOnlyPublicAddresses(foundation::urlHost(*start), std::move(resolve));
  if (!isPublic) throw foundation::FormatError(refusal);
}

const foundation::Provider<HostResolver> hostResolverProvider(QStringLiteral("hostResolverProvider"),
                                                              [](foundation::Ref&) {
                                                                return HostResolver(resolveHost);
                                                              });

}  // namespace varnel::services
