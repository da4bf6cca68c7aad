#include "varnel/services/public_address.h"

#include "foundation/async/completion.h"

#include <QHostInfo>

#include <utility>

namespace varnel::services {

namespace {

bool inAny(const QHostAddress& address, std::initializer_list<std::pair<const char*, int>> subnets) {
  for (const auto& [network, prefix] : subnets) {
    if (address.isInSubnet(QHostAddress(QString::fromLatin1(network)), prefix)) return true;
  }
  return false;
}

}  // namespace

bool isPublicAddress(const QHostAddress& address) {
  if (address.isNull()) return false;
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  if (mapped) {
    const QHostAddress ipv4(v4);
    return !inAny(ipv4, {{"0.0.0.0", 8},
                         {"10.0.0.0", 8},
                         {"100.64.0.0", 10},
                         {"127.0.0.0", 8},
                         {"169.254.0.0", 16},
                         {"172.16.0.0", 12},
                         {"192.168.0.0", 16},
                         {"224.0.0.0", 4},
                         {"240.0.0.0", 4}});
  }
  return !inAny(address, {{"::", 128}, {"::1", 128}, {"fe80::", 10}, {"fc00::", 7}, {"ff00::", 8}});
}

QCoro::Task<QList<QHostAddress>> resolveHost(QString host) {
  const QHostAddress literal(host);
  if (!literal.isNull()) co_return QList<QHostAddress>{literal};
  foundation::async::Completion<QList<QHostAddress>> resolved;
  QHostInfo::lookupHost(host, [resolved](const QHostInfo& info) {
    resolved.complete(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
  });
  co_return co_await resolved.wait();
}

}  // namespace varnel::services
