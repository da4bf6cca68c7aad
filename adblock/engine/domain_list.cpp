#include "engine/domain_list.h"

#include <algorithm>
#include <array>
#include <functional>

#include "public_suffixes.h"

namespace adblock::engine {

namespace {

bool isIpAddress(std::string_view host) {
  if (!host.empty() && host.front() == '[') return true;
  return !host.empty() &&
         std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

}  // namespace

bool isSameOrSubdomain(std::string_view host, std::string_view name) {
  if (host.size() < name.size()) return false;
  // The byte before a parent domain is a dot; looked at first, it turns away most names of a long domain list
  // without comparing them.
  std::size_t at = host.size() - name.size();
  if (at > 0 && host[at - 1] != '.') return false;
  return std::string_view(host.data() + at, name.size()) == name;
}

std::string_view registrableDomain(std::string_view host) {
  if (host.empty() || isIpAddress(host)) return host;
  // Pages ask about the same hosts over and over, and one suffix-list walk costs as much as a whole check: a
  // per-thread cache of two entries per set keeps two hosts that share a set from evicting each other.
  struct Entry {
    std::string host;
    std::size_t offset = 0;
  };
  struct Set {
    std::array<Entry, 2> ways;
    std::size_t older = 0;
  };
  thread_local std::array<Set, 512> cache;
  Set& set = cache[std::hash<std::string_view>{}(host) % cache.size()];
  for (std::size_t way = 0; way < set.ways.size(); ++way) {
    if (set.ways[way].host == host) {
      set.older = 1 - way;
      return host.substr(set.ways[way].offset);
    }
  }
  Entry& entry = set.ways[set.older];
  set.older = 1 - set.older;
  // Emptied first, so that a fault part way leaves no entry filed under the wrong host.
  entry.host.clear();
  std::string lookup(host);
  const char* found = psl_registrable_domain(publicSuffixes(), lookup.c_str());
  entry.offset = found == nullptr ? 0 : static_cast<std::size_t>(found - lookup.c_str());
  entry.host = std::move(lookup);
  return host.substr(entry.offset);
}

std::string_view HostContext::withoutPublicSuffix() const {
  if (!suffixKnown_) {
    suffixKnown_ = true;
    if (!isIpAddress(host_)) {
      const char* suffix = psl_unregistrable_domain(publicSuffixes(), host_.c_str());
      if (suffix != nullptr) {
        std::size_t at = static_cast<std::size_t>(suffix - host_.c_str());
        if (at >= 2 && host_[at - 1] == '.') withoutSuffixLength_ = at - 1;
      }
    }
  }
  return std::string_view(host_).substr(0, withoutSuffixLength_);
}

std::string_view HostContext::registrableDomain() const {
  if (!registrableOffset_) registrableOffset_ = host_.size() - engine::registrableDomain(host_).size();
  return std::string_view(host_).substr(*registrableOffset_);
}

bool domainListAdmits(const DomainEntry* entries, std::size_t count, std::string_view arena,
                      const HostContext& host) {
  bool hasPositive = false;
  std::size_t bestLength = 0;
  bool bestNegated = false;
  bool found = false;
  for (std::size_t i = 0; i < count; ++i) {
    const DomainEntry& entry = entries[i];
    hasPositive = hasPositive || !entry.negated;
    std::string_view name(arena.data() + entry.offset, entry.length);
    bool covers = entry.entity ? isSameOrSubdomain(host.withoutPublicSuffix(), name)
                               : isSameOrSubdomain(host.host(), name);
    if (!covers) continue;
    if (!found || name.size() > bestLength || (name.size() == bestLength && entry.negated)) {
      found = true;
      bestLength = name.size();
      bestNegated = entry.negated;
    }
  }
  if (found) return !bestNegated;
  return !hasPositive;
}

}  // namespace adblock::engine
