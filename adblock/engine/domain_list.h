#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace adblock::engine {

// One entry of a filter's domain restriction ("example.com", "~ads.example.com", "google.*").
struct DomainEntry {
  std::uint32_t offset = 0;  // of the name in the owning arena
  std::uint16_t length = 0;
  bool negated = false;
  bool entity = false;  // "name.*": the name under any public suffix
};

// A host prepared for domain checks: the host itself and, each computed once on demand, its registrable
// domain and the part before its public suffix (what entity entries are compared with).
class HostContext {
 public:
  explicit HostContext(std::string host = {}) : host_(std::move(host)) {}
  // Another host in the same buffer, so that a context reused from request to request stops allocating; the
  // same host again keeps what was worked out for it. False when the host is unchanged.
  bool assign(std::string_view host) {
    if (host == host_) return false;
    host_.assign(host);
    suffixKnown_ = false;
    withoutSuffixLength_ = 0;
    registrableOffset_.reset();
    return true;
  }
  std::string_view host() const { return host_; }
  std::string_view withoutPublicSuffix() const;
  std::string_view registrableDomain() const;

 private:
  std::string host_;
  mutable bool suffixKnown_ = false;
  mutable std::size_t withoutSuffixLength_ = 0;
  mutable std::optional<std::size_t> registrableOffset_;
};

// Whether a domain restriction admits a host: the most specific entry that covers the host decides (a negated
// one refuses it), and a host no entry covers is admitted only when the list has no positive entries.
bool domainListAdmits(const DomainEntry* entries, std::size_t count, std::string_view arena,
                      const HostContext& host);

// True when host equals name or ends with "." followed by name.
bool isSameOrSubdomain(std::string_view host, std::string_view name);

// The registrable domain of a host by the public suffix list (the host itself for an IP address or a suffix).
std::string_view registrableDomain(std::string_view host);

}  // namespace adblock::engine
