#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/cosmetic_index.h"
#include "engine/domain_list.h"
#include "engine/regex.h"
#include "engine/request.h"
#include "engine/token_index.h"

namespace adblock::engine {

// What the filters say about one request. An important filter wins over every exception, and an exception
// over a plain blocking filter.
struct CheckResult {
  bool important = false;
  bool blocked = false;
  bool exception = false;
};

// Cosmetic filtering for one page: the selectors to hide that the page URL alone decides (site-specific ones
// and generic ones that name no class or id), the selectors excepted on the page, and whether the lists
// switch generic hiding off for it.
struct CosmeticResources {
  std::vector<std::string> hideSelectors;
  std::unordered_set<std::string> exceptions;
  bool genericHide = false;
};

// How the lines of the lists were taken: how many became filters, how many rules "!#if" blocks left out, and
// how many were refused, by reason. Comments and blank lines are none of these, inside a block or not.
struct LineReport {
  std::size_t filters = 0;
  std::size_t excluded = 0;
  std::map<std::string, std::size_t, std::less<>> refused;
};

struct NetworkFilter {
  std::uint64_t tokenBits = 0;  // tokenBit of every token a matching URL holds
  // Of the pattern in the arena, or for a regex filter (kRegex) the expression's number and 0.
  std::uint32_t patternOffset = 0;
  std::uint32_t patternLength = 0;
  std::uint32_t flags = 0;
  std::uint32_t domainsBegin = 0;
  std::uint16_t types = 0;
  std::uint16_t domainsCount = 0;
  // 1 + where, in the pattern, the token the filter is stored under begins, when nothing before it can
  // stretch: each place a URL holds that token then pins where the pattern must start. 0 otherwise.
  std::uint16_t tokenOffset = 0;
  std::uint8_t methods = 0;
  std::uint8_t negatedMethods = 0;
};
static_assert(kAllTypes <= 0xffff, "a filter's type mask has 16 bits");
static_assert(sizeof(NetworkFilter) == 32, "two filters to a cache line");

// The token key of filters that every request visits (those without a usable token or domain).
inline constexpr std::uint64_t kEveryRequestKey = 0;
// A filter's entry in a token index: its number, and the separators that must stand right before and right
// after the token in the URL for the filter to match there, each as a separator code (0 when any byte may).
// Most places where a URL holds a common token are turned away by these without touching the filter.
inline constexpr std::uint32_t kFilterNumberBits = 24;
inline constexpr std::uint32_t kFilterNumberMask = (1u << kFilterNumberBits) - 1;
// The separators found next to the tokens of patterns most often, coded 1 to 15; 0 for every other byte.
inline constexpr std::array<std::uint8_t, 256> kSeparatorCodes = [] {
  std::array<std::uint8_t, 256> codes{};
  std::string_view separators = "/.?&=-_:,;|@!~+";
  for (std::size_t i = 0; i < separators.size(); ++i) {
    codes[static_cast<unsigned char>(separators[i])] = static_cast<std::uint8_t>(i + 1);
  }
  return codes;
}();
inline std::uint8_t separatorCode(char c) { return kSeparatorCodes[static_cast<unsigned char>(c)]; }

// Where a candidate was found when it was not found by a token of the URL.
inline constexpr std::uint32_t kNoTokenPosition = UINT32_MAX;

// Network filters of one kind (blocking, exceptions, or page-level exceptions), each stored under its rarest
// token, or, without a usable token, under its domains or in the group every request visits. Filters whose
// token lies near their anchor, most of them, are kept apart from the others: the query of a long URL can
// never hold their token where they would match, so its many tokens are looked up only among the few
// others (byToken), in a table small enough to stay in cache. The tokens near the host are looked up once,
// in a table of every filter stored under a token (byNearToken).
struct FilterGroup {
  HugePageVector<NetworkFilter> filters;
  TokenIndex byToken;
  TokenIndex byNearToken;
  TokenIndex byDomain;
  // Filters pinned to an IPv6 host without a token ("||[::]^"): only a request to such a host can meet them,
  // so they are kept from the filters every request visits.
  std::vector<std::uint32_t> byIpv6Host;
  bool hasEntities = false;
};

// A filter engine compiled from Adblock Plus filter lists. Building is the only expensive step; afterwards
// the engine never changes, so any number of threads may query it at once.
class FilterEngine {
 public:
  // Each list is read on its own, with "!#if" blocks of its own; the filters of all of them make one engine.
  static std::unique_ptr<FilterEngine> build(std::span<const std::string_view> lists);

  CheckResult check(const Request& request) const;
  CosmeticResources cosmeticResources(std::string_view pageUrl) const;
  std::vector<std::string> hiddenClassIdSelectors(std::span<const std::string> classes,
                                                  std::span<const std::string> ids,
                                                  const std::unordered_set<std::string>& exceptions) const;

  std::size_t networkFilterCount() const;
  std::size_t cosmeticFilterCount() const { return cosmetic_.size(); }
  const LineReport& lineReport() const { return lineReport_; }

 private:
  friend class EngineBuilder;
  FilterEngine();

  // ignoreType serves page-level exceptions, which apply to the page rather than to one type of request.
  // tokenPosition: where the URL holds the token the filter was found by, or kNoTokenPosition.
  // The checks of a few bits come first and apart from the rest, so that they are made where the candidates
  // come: they turn away most candidates, each of which would otherwise cost a call.
  bool matches(const NetworkFilter& filter, const Request& request, bool ignoreType,
               std::uint32_t tokenPosition) const;
  bool matchesPastRequestBits(const NetworkFilter& filter, const Request& request,
                              std::uint32_t tokenPosition) const;
  bool patternMatches(const NetworkFilter& filter, const Request& request, std::uint32_t tokenPosition) const;
  // Calls visit(filter, tokenPosition) for every filter of the group the request could match by the tokens
  // given (the request's own, or those of them that candidateTokens kept); visit returns false to stop early.
  // A filter whose start its token pins comes once for each place the URL holds the token; every other filter
  // comes once.
  template <typename Visit>
  void forEachCandidate(const FilterGroup& group, const Request& request,
                        std::span<const TokenOccurrence> tokens, Visit&& visit) const;
  // The tokens of request that a filter may be stored under: those near the host, and those further on that a
  // floating filter may be stored under, gathered in buffer when there are any further on. The many tokens
  // of a long URL's query are thus checked once, in one small table, rather than in the tables of each group.
  std::span<const TokenOccurrence> candidateTokens(const Request& request,
                                                   std::vector<TokenOccurrence>& buffer) const;
  // The page-level exception flags that apply to a page.
  std::uint32_t pageExceptions(const Request& page) const;
  // Those of the page that makes a request; remembered per thread, as one page makes many requests.
  std::uint32_t sourcePageExceptions(const Request& request) const;

  // Tells this engine's entries in per-thread caches from those of engines built before it.
  std::uint64_t id_;

  std::string patterns_;  // every pattern and domain name, back to back
  std::vector<DomainEntry> domains_;
  std::vector<Regex> regexes_;
  FilterGroup blocking_;
  FilterGroup exceptions_;
  FilterGroup pageExceptions_;
  // The quickTokenKey of the token of each floating filter of every group.
  KeyFilter floatingQuickKeys_;
  CosmeticIndex cosmetic_;
  LineReport lineReport_;
};

}  // namespace adblock::engine
