#include "foundation/host_address.h"

#include <initializer_list>
#include <optional>
#include <utility>

namespace foundation {

namespace {

bool inAnySubnet(const QHostAddress& address, std::initializer_list<std::pair<const char*, int>> subnets) {
  for (const auto& [network, prefix] : subnets) {
    if (address.isInSubnet(QHostAddress(QString::fromLatin1(network)), prefix)) return true;
  }
  return false;
}

bool isPublicIpv4(const QHostAddress& address) {
  return !inAnySubnet(address, {{"0.0.0.0", 8},
                                {"10.0.0.0", 8},
                                {"100.64.0.0", 10},
                                {"127.0.0.0", 8},
                                {"169.254.0.0", 16},
                                {"172.16.0.0", 12},
                                {"192.0.0.0", 24},
                                {"192.0.2.0", 24},
                                {"192.168.0.0", 16},
                                {"198.18.0.0", 15},
                                {"198.51.100.0", 24},
                                {"203.0.113.0", 24},
                                {"224.0.0.0", 4},
                                {"240.0.0.0", 4}});
}

quint32 ipv4At(const Q_IPV6ADDR& bytes, int offset) {
  return quint32(bytes[offset]) << 24 | quint32(bytes[offset + 1]) << 16 | quint32(bytes[offset + 2]) << 8 |
         quint32(bytes[offset + 3]);
}

// The IPv4 address an IPv6 one stands for: IPv4-mapped, NAT64 well-known prefix (64:ff9b::/96) or 6to4
// (2002::/16). A request to such an address reaches that IPv4 host, so it is judged as that host.
std::optional<QHostAddress> carriedIpv4(const QHostAddress& address) {
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  if (mapped) return QHostAddress(v4);
  const Q_IPV6ADDR bytes = address.toIPv6Address();
  if (address.isInSubnet(QHostAddress(QStringLiteral("64:ff9b::")), 96))
    return QHostAddress(ipv4At(bytes, 12));
  if (address.isInSubnet(QHostAddress(QStringLiteral("2002::")), 16)) return QHostAddress(ipv4At(bytes, 2));
  return std::nullopt;
}

}  // namespace

bool isPublicAddress(const QHostAddress& address) {
  if (address.isNull()) return false;
  if (const std::optional<QHostAddress> ipv4 = carriedIpv4(address)) return isPublicIpv4(*ipv4);
  // Only global unicast (2000::/3) reaches hosts on the internet; everything outside it is loopback,
  // unspecified, IPv4-compatible or -translated (::ffff:0:0/96), discard-only (100::/64), unique-local,
  // site-local (fec0::/10), link-local, multicast or reserved. Inside it: IETF protocol assignments
  // (2001::/23, with Teredo 2001::/32, which tunnels to an IPv4 host), documentation (2001:db8::/32,
  // 3fff::/20).
  return inAnySubnet(address, {{"2000::", 3}}) &&
         !inAnySubnet(address, {{"2001::", 23}, {"2001:db8::", 32}, {"3fff::", 20}});
}

bool isLoopbackName(const QString& host) {
  const QString name = host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
  return name == u"localhost" || name.endsWith(QStringLiteral(".localhost"));
}

bool isLocalHostLiteral(const QString& host) {
  const QHostAddress literal(host);
  return isLoopbackName(host) || (!literal.isNull() && !isPublicAddress(literal));
}

}  // namespace foundation
