#include "varnel/services/public_address.h"

#include "foundation/async/completion.h"
#include "foundation/errors.h"
#include "foundation/host_address.h"
#include "foundation/url.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QHostInfo>

#include <algorithm>
#include <optional>
#include <utility>

namespace varnel::services {

QCoro::Task<QList<QHostAddress>> resolveHost(QString host) {
  const QHostAddress literal(host);
  if (!literal.isNull()) co_return QList<QHostAddress>{literal};
  foundation::async::Completion<QList<QHostAddress>> resolved;
  QHostInfo::lookupHost(host, [resolved](const QHostInfo& info) {
    resolved.complete(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
  });
  co_return co_await resolved.wait();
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
