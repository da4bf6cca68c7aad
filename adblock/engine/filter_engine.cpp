#include "engine/filter_engine.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "engine/filter_parser.h"
#include "engine/glob_pattern.h"

namespace adblock::engine {

namespace {

std::atomic<std::uint64_t> engineCount{0};

// The filters of one group already visited whose start no token pins: each is checked against the whole URL,
// so once is enough however often its token repeats. Long URLs repeat tokens; few such filters come up per
// request, so a short list does, and past its end a filter is merely checked again.
class VisitedOnce {
 public:
  // True the first time number comes, and whenever the list is full.
  bool firstTime(std::uint32_t number) {
    auto end = numbers_.begin() + static_cast<std::ptrdiff_t>(count_);
    if (std::find(numbers_.begin(), end, number) != end) return false;
    if (count_ < numbers_.size()) numbers_[count_++] = number;
    return true;
  }

 private:
  std::array<std::uint32_t, 32> numbers_;
  std::size_t count_ = 0;
};

}  // namespace

FilterEngine::FilterEngine() : id_(++engineCount) {}

std::span<const TokenOccurrence> FilterEngine::candidateTokens(const Request& request,
                                                               std::vector<TokenOccurrence>& buffer) const {
  // Most URLs end before their far tokens would begin.
  if (!request.hasFarTokens()) return request.nearTokens();
  buffer.assign(request.nearTokens().begin(), request.nearTokens().end());
  request.appendFarTokens(floatingQuickKeys_, buffer);
  return buffer;
}

template <typename Visit>
void FilterEngine::forEachCandidate(const FilterGroup& group, const Request& request,
                                    std::span<const TokenOccurrence> tokens, Visit&& visit) const {
  VisitedOnce unpinned;
  std::size_t anchoredReach = request.hostEnd() + kAnchoredTokenReach;
  std::string_view url = request.url();
  for (const TokenOccurrence& token : tokens) {
    // Filters anchored near the host can hold only the tokens near it; their start is always pinned.
    const TokenIndex& index = token.position < anchoredReach ? group.byNearToken : group.byToken;
    std::span<const std::uint32_t> entries = index.find(token.key);
    if (entries.empty()) continue;
    // The separators the URL holds around the token, coded as entries name them (0 at either end of the URL,
    // where no entry's separator can stand), worked out once for all the token's entries. Separators are no
    // letters, so the URL's case does not matter here.
    std::size_t end = token.position + token.length;
    std::uint32_t urlBefore = token.position > 0 ? separatorCode(url[token.position - 1]) : 0;
    std::uint32_t urlAfter = end < url.size() ? separatorCode(url[end]) : 0;
    for (std::uint32_t entry : entries) {
      std::uint32_t before = (entry >> kFilterNumberBits) & 15, after = entry >> (kFilterNumberBits + 4);
      if ((before != 0 && before != urlBefore) || (after != 0 && after != urlAfter)) continue;
      std::uint32_t number = entry & kFilterNumberMask;
      const NetworkFilter& filter = group.filters[number];
      if (filter.tokenOffset != 0) {
        if (!visit(filter, token.position)) return;
      } else if (unpinned.firstTime(number)) {
        if (!visit(filter, kNoTokenPosition)) return;
      }
    }
  }
  for (std::uint32_t entry : group.byToken.find(kEveryRequestKey)) {
    if (!visit(group.filters[entry & kFilterNumberMask], kNoTokenPosition)) return;
  }
  if (!group.byIpv6Host.empty() && request.host().starts_with('[')) {
    for (std::uint32_t number : group.byIpv6Host) {
      if (!visit(group.filters[number], kNoTokenPosition)) return;
    }
  }
  if (group.byDomain.empty()) return;
  for (std::uint64_t key : request.sourceDomainKeys()) {
    for (std::uint32_t number : group.byDomain.find(key)) {
      if (!visit(group.filters[number], kNoTokenPosition)) return;
    }
  }
  if (!group.hasEntities) return;
  std::string_view name = request.sourceHost().withoutPublicSuffix();
  while (!name.empty()) {
    for (std::uint32_t number : group.byDomain.find(domainKey(name, true))) {
      if (!visit(group.filters[number], kNoTokenPosition)) return;
    }
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) break;
    name.remove_prefix(dot + 1);
  }
}

bool FilterEngine::matches(const NetworkFilter& filter, const Request& request, bool ignoreType,
                           std::uint32_t tokenPosition) const {
  if (!ignoreType && (filter.types & request.type()) == 0) return false;
  if (filter.methods != 0 && (filter.methods & request.methodBit()) == 0) return false;
  if ((filter.negatedMethods & request.methodBit()) != 0) return false;
  if ((filter.tokenBits & ~request.tokenBits()) != 0) return false;
  return matchesPastRequestBits(filter, request, tokenPosition);
}

bool FilterEngine::matchesPastRequestBits(const NetworkFilter& filter, const Request& request,
                                          std::uint32_t tokenPosition) const {
  // The party is worked out once per request, after which it costs less than any pattern walk; long domain
  // lists are the dearest check of all and come last.
  if (filter.flags & (kThirdParty | kFirstParty)) {
    bool third = request.isThirdParty();
    if ((filter.flags & kThirdParty) && !third) return false;
    if ((filter.flags & kFirstParty) && third) return false;
  }
  if (!patternMatches(filter, request, tokenPosition)) return false;
  return filter.domainsCount == 0 || domainListAdmits(domains_.data() + filter.domainsBegin,
                                                      filter.domainsCount, patterns_, request.sourceHost());
}

bool FilterEngine::patternMatches(const NetworkFilter& filter, const Request& request,
                                  std::uint32_t tokenPosition) const {
  if (filter.flags & kRegex) {
    return regexes_[filter.patternOffset].search(request.url(), request.loweredUrl());
  }
  std::string_view pattern(patterns_.data() + filter.patternOffset, filter.patternLength);
  std::string_view url = (filter.flags & kMatchCase) ? std::string_view(request.url()) : request.loweredUrl();
  bool endAnchored = (filter.flags & kEndAnchor) != 0;
  if (filter.tokenOffset != 0 && tokenPosition != kNoTokenPosition) {
    // Only the one start that this occurrence of the token pins is tried, so the work does not grow with the
    // URL's length.
    std::size_t offset = filter.tokenOffset - 1u;
    if (tokenPosition < offset) return false;
    std::size_t start = tokenPosition - offset;
    if (filter.flags & kHostAnchor) {
      bool labelStart = start >= request.hostBegin() && start < request.hostEnd() &&
                        (start == request.hostBegin() || url[start - 1] == '.');
      if (!labelStart) return false;
    } else if ((filter.flags & kStartAnchor) && start != 0) {
      return false;
    }
    return globMatchesAt(pattern, url, start, endAnchored);
  }
  if (filter.flags & kHostAnchor) {
    return globMatchesAtHostLabel(pattern, url, request.hostBegin(), request.hostEnd(), endAnchored);
  }
  if (filter.flags & kStartAnchor) return globMatchesAt(pattern, url, 0, endAnchored);
  const char* plan = patterns_.data() + filter.patternOffset - 2;
  LiteralSearch search{static_cast<std::uint8_t>(plan[0]), static_cast<std::uint8_t>(plan[1])};
  return globMatchesAnywhere(pattern, url, endAnchored, search);
}

std::uint32_t FilterEngine::pageExceptions(const Request& page) const {
  std::uint32_t flags = 0;
  // Apart from the buffer of check, whose tokens are being walked when a page's exceptions are asked for.
  thread_local std::vector<TokenOccurrence> buffer;
  std::span<const TokenOccurrence> tokens = candidateTokens(page, buffer);
  forEachCandidate(
      pageExceptions_, page, tokens, [&](const NetworkFilter& filter, std::uint32_t tokenPosition) {
        if ((filter.flags & ~flags & kPageLevelFlags) != 0 && matches(filter, page, true, tokenPosition)) {
          flags |= filter.flags;
        }
        return true;
      });
  return flags & kPageLevelFlags;
}

std::uint32_t FilterEngine::sourcePageExceptions(const Request& request) const {
  struct Remembered {
    std::uint64_t engine = 0;
    std::string sourceUrl;
    std::uint32_t flags = 0;
  };
  thread_local Remembered remembered;
  if (remembered.engine == id_ && remembered.sourceUrl == request.sourceUrl()) return remembered.flags;
  thread_local Request page;
  page.assignPageLoadOf(request);
  std::uint32_t flags = pageExceptions(page);
  // Filed under this engine only once whole, so that a fault part way leaves nothing to be found.
  remembered.engine = 0;
  remembered.sourceUrl.assign(request.sourceUrl());
  remembered.flags = flags;
  remembered.engine = id_;
  return flags;
}

CheckResult FilterEngine::check(const Request& request) const {
  CheckResult result;
  std::optional<std::uint32_t> sourcePageFlags;
  auto sourceFlags = [&] {
    if (!sourcePageFlags) sourcePageFlags = sourcePageExceptions(request);
    return *sourcePageFlags;
  };
  // Per thread, so that the buffer stops allocating once it has grown to the URLs the thread sees.
  thread_local std::vector<TokenOccurrence> buffer;
  std::span<const TokenOccurrence> tokens = candidateTokens(request, buffer);
  forEachCandidate(blocking_, request, tokens, [&](const NetworkFilter& filter, std::uint32_t tokenPosition) {
    if (!matches(filter, request, false, tokenPosition)) return true;
    if (filter.flags & kImportant) {
      result.important = true;
      result.blocked = true;
      return false;
    }
    if (!(filter.flags & kHasPositiveDomain) && (sourceFlags() & kGenericBlock)) return true;
    result.blocked = true;
    return true;
  });
  if (result.important || !result.blocked) return result;
  forEachCandidate(exceptions_, request, tokens,
                   [&](const NetworkFilter& filter, std::uint32_t tokenPosition) {
                     if (matches(filter, request, false, tokenPosition)) result.exception = true;
                     return !result.exception;
                   });
  if (!result.exception && (sourceFlags() & kDocumentException)) result.exception = true;
  return result;
}

CosmeticResources FilterEngine::cosmeticResources(std::string_view pageUrl) const {
  CosmeticResources resources;
  auto page = Request::make(pageUrl, pageUrl, "document", "GET");
  if (!page) return resources;
  std::uint32_t flags = pageExceptions(*page);
  if (flags & (kElemHide | kDocumentException)) {
    resources.genericHide = true;
    return resources;
  }
  resources.genericHide = (flags & kGenericHide) != 0;
  cosmetic_.forHost(page->sourceHost(), (flags & kSpecificHide) != 0, resources.hideSelectors,
                    resources.exceptions);
  if (!resources.genericHide) cosmetic_.unkeyedGeneric(resources.exceptions, resources.hideSelectors);
  return resources;
}

std::vector<std::string> FilterEngine::hiddenClassIdSelectors(
    std::span<const std::string> classes, std::span<const std::string> ids,
    const std::unordered_set<std::string>& exceptions) const {
  return cosmetic_.byClassesAndIds(classes, ids, exceptions);
}

std::size_t FilterEngine::networkFilterCount() const {
  return blocking_.filters.size() + exceptions_.filters.size() + pageExceptions_.filters.size();
}

}  // namespace adblock::engine
