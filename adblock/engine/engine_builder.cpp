#include <algorithm>
#include <array>
#include <bit>
#include <set>
#include <stdexcept>

#include "engine/ascii.h"
#include "engine/filter_engine.h"
#include "engine/filter_parser.h"
#include "engine/glob_pattern.h"
#include "engine/huge_page_allocator.h"
#include "engine/list_conditions.h"
#include "public_suffixes.h"

namespace adblock::engine {

namespace {

using TokenPair = std::pair<std::uint64_t, std::uint32_t>;

// A token of a filter, with how much likelier than an ordinary token a URL is to hold it, and where it begins
// in the filter's pattern.
struct CandidateToken {
  std::uint64_t hash;
  std::uint64_t quickKey;
  std::uint32_t urlWeight;
  std::uint32_t position;
  // The separators that stand right before and after the token in the pattern, as separator codes: where the
  // filter matches, the URL holds them there too.
  std::uint8_t before;
  std::uint8_t after;
};

// Words that turn up in a large share of all URLs: a filter stored under one of them would be tried for most
// requests, so any other token of the filter is preferred.
constexpr std::array<std::string_view, 48> kUrlCommonWords{
    "http", "https", "www", "com",    "net",  "org", "html",   "htm",    "php",   "asp", "aspx", "js",
    "css",  "json",  "xml", "jpg",    "jpeg", "png", "gif",    "svg",    "webp",  "ico", "woff", "woff2",
    "ttf",  "mp4",   "min", "static", "cdn",  "img", "images", "assets", "media", "api", "v1",   "v2",
    "id",   "en",    "de",  "co",     "uk",   "io",  "index",  "true",   "false", "utm", "src",  "data"};

// Short tokens are in most URLs too (query names, version numbers, single letters).
std::uint32_t urlWeight(std::string_view token) {
  bool common = std::any_of(kUrlCommonWords.begin(), kUrlCommonWords.end(),
                            [&](std::string_view word) { return equalsIgnoringAsciiCase(token, word); });
  if (common) return 1024;
  if (token.size() == 1) return 16;
  if (token.size() == 2) return 4;
  return 1;
}

// Token occurrence counts in one flat open-addressing table: a node-based map would allocate for each of the
// hundreds of thousands of tokens, and building is dominated by memory traffic.
class TokenCounter {
 public:
  explicit TokenCounter(std::size_t expectedKeys = 0)
      : initialSlots_(std::bit_ceil(std::max<std::size_t>(1024, expectedKeys * 4 / 3))) {}

  void add(std::uint64_t key) {
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    Slot& slot = find(key);
    if (slot.count == 0) {
      slot.key = static_cast<std::uint32_t>(key);
      ++used_;
    }
    ++slot.count;
  }
  std::uint32_t count(std::uint64_t key) const { return slots_.empty() ? 0 : findConst(key).count; }

 private:
  // Half a key is enough here: two tokens sharing a slot only blur their counts, which steer where a filter
  // is stored and never whether it matches; the smaller table stays in cache.
  struct Slot {
    std::uint32_t key = 0;
    std::uint32_t count = 0;
  };
  static std::size_t spread(std::uint32_t key) { return static_cast<std::size_t>(key * 0x9e3779b1u); }
  Slot& find(std::uint64_t key) { return const_cast<Slot&>(findConst(key)); }
  const Slot& findConst(std::uint64_t key) const {
    auto half = static_cast<std::uint32_t>(key);
    std::size_t mask = slots_.size() - 1;
    std::size_t i = spread(half) & mask;
    while (slots_[i].count != 0 && slots_[i].key != half) i = (i + 1) & mask;
    return slots_[i];
  }
  void grow() {
    HugePageVector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? initialSlots_ : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
      if (slot.count != 0) find(slot.key) = slot;
    }
  }

  std::size_t initialSlots_;
  HugePageVector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace

// Turns filter-list text into a FilterEngine: parse every line, drop what $badfilter names, pick each network
// filter's rarest token, and pack patterns, domains and indexes into flat arrays.
class EngineBuilder {
 public:
  // A token scoring beyond this is too common to find a site-specific filter by.
  static constexpr std::uint64_t kCommonTokenScore = 256;

  std::unique_ptr<FilterEngine> build(std::span<const std::string_view> lists) {
    // Read with the lists rather than on the first request that asks which site a host belongs to.
    publicSuffixes();
    engine_.reset(new FilterEngine());
    std::size_t bytes = 0;
    for (std::string_view list : lists) bytes += list.size();
    // Rough sizes from the lists' shape, so the big arrays grow in place instead of being copied.
    pending_.reserve(bytes / 24);
    tokens_.reserve(bytes / 16);
    // Real lists hold about one distinct token per 24 bytes; starting near that spares rehashing.
    tokenCounts_ = TokenCounter(bytes / 24);
    engine_->cosmetic_.reserve(bytes);
    // Generous reservations cost address space only: pages never written are never made resident.
    engine_->patterns_.reserve(bytes * 3 / 4);
    engine_->domains_.reserve(bytes / 16);
    readLines(lists);
    reserveGroups();
    GroupKeys blocking, exceptions, pages;
    blocking.nearTokens.reserve(engine_->blocking_.filters.capacity());
    exceptions.nearTokens.reserve(engine_->exceptions_.filters.capacity());
    pages.nearTokens.reserve(engine_->pageExceptions_.filters.capacity());
    for (const Pending& pending : pending_) {
      if (isBadfiltered(pending)) continue;
      std::uint32_t flags = pending.filter.flags;
      bool exception = flags & kException;
      if (exception && (flags & kPageLevelFlags)) place(engine_->pageExceptions_, pending, pages);
      if (pending.filter.types == 0) continue;
      place(exception ? engine_->exceptions_ : engine_->blocking_, pending,
            exception ? exceptions : blocking);
    }
    pending_ = {};
    tokens_ = {};
    tokenCounts_ = TokenCounter();
    finishGroup(engine_->blocking_, blocking);
    finishGroup(engine_->exceptions_, exceptions);
    finishGroup(engine_->pageExceptions_, pages);
    collectFloatingKeys();
    engine_->cosmetic_.finish();
    engine_->regexes_.shrink_to_fit();
    return std::move(engine_);
  }

 private:
  // A compiled network filter waiting for the token counts that decide where it is stored.
  struct Pending {
    NetworkFilter filter;
    std::string_view line;
    std::uint32_t tokensBegin;
    std::uint32_t tokensCount;
  };

  // Each list's "!#if" blocks are its own: one left open at the end of a list ends with it, and cannot take
  // the lines of the next list with it.
  void readLines(std::span<const std::string_view> lists) {
    for (std::string_view list : lists) {
      ListConditions conditions;
      std::size_t start = 0;
      while (start < list.size()) {
        std::size_t end = std::min(list.find('\n', start), list.size());
        addLine(list.substr(start, end - start), conditions);
        start = end + 1;
      }
    }
  }

  void addLine(std::string_view line, ListConditions& conditions) {
    LineReport& report = engine_->lineReport_;
    switch (conditions.read(line)) {
      case LineRole::kFilter:
        break;
      case LineRole::kExcluded:
        if (!isCommentLine(line)) ++report.excluded;
        return;
      case LineRole::kDirective:
        return;
      case LineRole::kBadDirective:
        refuse("unreadable !#if block");
        return;
    }
    ParsedFilter parsed = parseFilterLine(line);
    if (auto* refused = std::get_if<RefusedLine>(&parsed)) {
      refuse(refused->reason);
    } else if (auto* network = std::get_if<ParsedNetworkFilter>(&parsed)) {
      if (network->badfilter) {
        ++report.filters;
        badfilterKeys_.insert(badfilterKey(line));
        badfilterPatterns_.insert(network->pattern);
        return;
      }
      auto compiled = compile(*network);
      if (!compiled) {
        refuse((network->flags & kRegex) ? "unsupported regular expression" : "filter too large");
        return;
      }
      ++report.filters;
      Pending pending{*compiled, line, static_cast<std::uint32_t>(tokens_.size()), 0};
      if (compiled->flags & kRegex) {
        addLiteralTokens(engine_->regexes_[compiled->patternOffset].requiredLiteral());
      } else {
        addCandidateTokens(*network);
      }
      pending.tokensCount = static_cast<std::uint32_t>(tokens_.size()) - pending.tokensBegin;
      for (std::uint32_t i = 0; i < pending.tokensCount; ++i) {
        pending.filter.tokenBits |= tokenBit(tokens_[pending.tokensBegin + i].hash);
      }
      pending_.push_back(pending);
    } else if (auto* cosmetic = std::get_if<ParsedCosmeticFilter>(&parsed)) {
      ++report.filters;
      engine_->cosmetic_.add(*cosmetic);
    }
  }

  void refuse(std::string_view reason) {
    auto& refused = engine_->lineReport_.refused;
    auto found = refused.find(reason);
    if (found == refused.end()) found = refused.emplace(std::string(reason), 0).first;
    ++found->second;
  }

  // Each group's array is sized once, so that placing filters never copies it.
  void reserveGroups() {
    std::size_t blocking = 0, exceptions = 0, pages = 0;
    for (const Pending& pending : pending_) {
      std::uint32_t flags = pending.filter.flags;
      if ((flags & kException) && (flags & kPageLevelFlags)) ++pages;
      if (pending.filter.types == 0) continue;
      ++((flags & kException) ? exceptions : blocking);
    }
    engine_->blocking_.filters.reserve(blocking);
    engine_->exceptions_.filters.reserve(exceptions);
    engine_->pageExceptions_.filters.reserve(pages);
  }

  bool isBadfiltered(const Pending& pending) const {
    if (badfilterKeys_.empty() || (pending.filter.flags & kRegex)) return false;
    std::string_view pattern = std::string_view(engine_->patterns_)
                                   .substr(pending.filter.patternOffset, pending.filter.patternLength);
    return badfilterPatterns_.contains(pattern) && badfilterKeys_.contains(badfilterKey(pending.line));
  }

  // Token runs of a pattern that a URL token must equal exactly: bounded on both sides by a non-token
  // character, an anchor, or "^", never by "*" or an open end. Counted here, so that each filter can later go
  // under the rarest of its tokens.
  void addCandidateTokens(const ParsedNetworkFilter& filter) {
    std::string_view pattern = filter.pattern;
    bool startBound = filter.flags & (kHostAnchor | kStartAnchor);
    bool endBound = filter.flags & kEndAnchor;
    addTokenRuns(pattern, [&](std::size_t start, std::size_t end) {
      bool leftOk = start > 0 ? pattern[start - 1] != '*' : startBound;
      bool rightOk = end < pattern.size() ? pattern[end] != '*' : endBound;
      return leftOk && rightOk;
    });
  }

  // A regular expression's tokens: the token runs inside its required literal that non-token characters of
  // the literal enclose on both sides.
  void addLiteralTokens(std::string_view literal) {
    addTokenRuns(literal,
                 [&](std::size_t start, std::size_t end) { return start > 0 && end < literal.size(); });
  }

  // Adds each maximal token run [start, end) of text that keep accepts.
  template <typename Keep>
  void addTokenRuns(std::string_view text, Keep&& keep) {
    for (std::size_t i = 0; i < text.size();) {
      if (!isTokenChar(text[i])) {
        ++i;
        continue;
      }
      std::size_t start = i;
      while (i < text.size() && isTokenChar(text[i])) ++i;
      if (keep(start, i)) addToken(text, start, i);
    }
  }

  // Keys fold case, as URLs are cut into tokens after lower-casing, so a $match-case filter is found too.
  // The token text[start, end).
  void addToken(std::string_view text, std::size_t start, std::size_t end) {
    std::string_view token = text.substr(start, end - start);
    std::uint64_t hash = tokenKey(token);
    std::uint8_t before = start > 0 ? separatorCode(text[start - 1]) : 0;
    std::uint8_t after = end < text.size() ? separatorCode(text[end]) : 0;
    tokens_.push_back(
        {hash, quickTokenKey(token), urlWeight(token), static_cast<std::uint32_t>(start), before, after});
    tokenCounts_.add(hash);
  }

  // The token that the fewest requests will lead to this filter by: few filters share it and URLs rarely hold
  // it. Its score comes along, which decides whether the filter is better found by its sites.
  std::pair<const CandidateToken*, std::uint64_t> rarestToken(const Pending& pending) const {
    const CandidateToken* best = nullptr;
    std::uint64_t bestScore = 0;
    for (std::uint32_t i = 0; i < pending.tokensCount; ++i) {
      const CandidateToken& token = tokens_[pending.tokensBegin + i];
      std::uint64_t score = (std::uint64_t{tokenCounts_.count(token.hash)} + 1) * token.urlWeight;
      if (best == nullptr || score < bestScore) {
        best = &token;
        bestScore = score;
      }
    }
    return {best, bestScore};
  }

  // A filter's entry in the token index: its number with the separators around its token.
  static std::uint32_t indexEntry(std::uint32_t number, const CandidateToken& token) {
    if (number > kFilterNumberMask) throw std::length_error("more filters than a token index can number");
    return number | std::uint32_t{token.before} << kFilterNumberBits |
           std::uint32_t{token.after} << (kFilterNumberBits + 4);
  }

  // Where a filter's pattern must start, as seen from the token it is stored under: when nothing before the
  // token can stretch ("*"), each place the URL holds the token pins the one start worth trying. 0 when the
  // start is not pinned (regular expressions, a star before the token, or an offset too large to keep).
  std::uint16_t tokenOffsetOf(const NetworkFilter& filter, const CandidateToken& token) const {
    if (filter.flags & kRegex || token.position >= 0xffff) return 0;
    std::string_view before =
        std::string_view(engine_->patterns_).substr(filter.patternOffset, token.position);
    if (before.find('*') != std::string_view::npos) return 0;
    return static_cast<std::uint16_t>(token.position + 1);
  }

  std::optional<NetworkFilter> compile(const ParsedNetworkFilter& parsed) {
    if (parsed.domains.size() > 0xffff || parsed.pattern.size() > 0xffffff) return std::nullopt;
    NetworkFilter filter;
    filter.types = static_cast<std::uint16_t>(parsed.types);
    filter.flags = parsed.flags;
    filter.methods = parsed.methods;
    filter.negatedMethods = parsed.negatedMethods;
    if (parsed.flags & kRegex) {
      auto regex = Regex::compile(parsed.pattern, (parsed.flags & kMatchCase) != 0);
      if (!regex) return std::nullopt;
      filter.patternOffset = static_cast<std::uint32_t>(engine_->regexes_.size());
      engine_->regexes_.push_back(std::move(*regex));
    } else {
      if (!(parsed.flags & (kHostAnchor | kStartAnchor))) {
        // A floating pattern's search plan sits in the two bytes before it.
        LiteralSearch search = literalSearchOf(parsed.pattern);
        engine_->patterns_.push_back(static_cast<char>(search.length));
        engine_->patterns_.push_back(static_cast<char>(search.pivot));
      }
      filter.patternOffset = static_cast<std::uint32_t>(engine_->patterns_.size());
      filter.patternLength = static_cast<std::uint32_t>(parsed.pattern.size());
      engine_->patterns_ += parsed.pattern;
    }
    filter.domainsBegin = static_cast<std::uint32_t>(engine_->domains_.size());
    filter.domainsCount = static_cast<std::uint16_t>(parsed.domains.size());
    for (const ParsedDomain& domain : parsed.domains) {
      engine_->domains_.push_back({static_cast<std::uint32_t>(engine_->patterns_.size()),
                                   static_cast<std::uint16_t>(domain.name.size()), domain.negated,
                                   domain.entity});
      engine_->patterns_ += domain.name;
    }
    return filter;
  }

  // The keys of one group's filters, waiting to become its indexes.
  struct GroupKeys {
    HugePageVector<TokenPair> tokens;
    HugePageVector<TokenPair> nearTokens;
    HugePageVector<TokenPair> domains;
  };

  void place(FilterGroup& group, const Pending& pending, GroupKeys& keys) {
    auto number = static_cast<std::uint32_t>(group.filters.size());
    NetworkFilter& filter = group.filters.emplace_back(pending.filter);
    auto [token, score] = rarestToken(pending);
    // A site-specific filter whose only tokens are everywhere (https, com, js) is better found by its sites.
    bool preferDomains =
        (filter.flags & kHasPositiveDomain) && (token == nullptr || score > kCommonTokenScore);
    if (token != nullptr && !preferDomains) {
      filter.tokenOffset = tokenOffsetOf(filter, *token);
      // A pattern pinned to the start of the URL or of a host label reaches only so far past the host.
      bool anchored = (filter.flags & (kHostAnchor | kStartAnchor)) && filter.tokenOffset != 0 &&
                      filter.tokenOffset - 1u <= kAnchoredTokenReach;
      keys.nearTokens.emplace_back(token->hash, indexEntry(number, *token));
      if (!anchored) {
        keys.tokens.emplace_back(token->hash, indexEntry(number, *token));
        floatingQuickKeys_.push_back(token->quickKey);
      }
      return;
    }
    if (preferDomains) {
      for (std::uint32_t i = 0; i < filter.domainsCount; ++i) {
        const DomainEntry& domain = engine_->domains_[filter.domainsBegin + i];
        if (domain.negated) continue;
        std::string_view name = std::string_view(engine_->patterns_).substr(domain.offset, domain.length);
        keys.domains.emplace_back(domainKey(name, domain.entity), number);
        group.hasEntities = group.hasEntities || domain.entity;
      }
      return;
    }
    // A host label other than the first never starts with a bracket.
    bool ipv6Host = (filter.flags & kHostAnchor) && std::string_view(engine_->patterns_)
                                                        .substr(filter.patternOffset, filter.patternLength)
                                                        .starts_with('[');
    if (ipv6Host) {
      group.byIpv6Host.push_back(number);
      return;
    }
    keys.tokens.emplace_back(kEveryRequestKey, number);
  }

  // Every far token of a long URL's query meets these keys, so they get sixteen bits each, which lets through
  // one stray token in sixteen.
  void collectFloatingKeys() {
    std::sort(floatingQuickKeys_.begin(), floatingQuickKeys_.end());
    floatingQuickKeys_.erase(std::unique(floatingQuickKeys_.begin(), floatingQuickKeys_.end()),
                             floatingQuickKeys_.end());
    engine_->floatingQuickKeys_ = KeyFilter(floatingQuickKeys_.size(), 16);
    for (std::uint64_t key : floatingQuickKeys_) engine_->floatingQuickKeys_.add(key);
    floatingQuickKeys_ = {};
  }

  static void finishGroup(FilterGroup& group, GroupKeys& keys) {
    group.byToken = TokenIndex(keys.tokens);
    group.byNearToken = TokenIndex(keys.nearTokens);
    group.byDomain = TokenIndex(keys.domains);
    keys = {};
  }

  std::unique_ptr<FilterEngine> engine_;
  HugePageVector<Pending> pending_;
  HugePageVector<CandidateToken> tokens_;
  // The quick keys of the tokens floating filters are stored under, repeats included.
  std::vector<std::uint64_t> floatingQuickKeys_;
  TokenCounter tokenCounts_;
  std::set<std::string, std::less<>> badfilterKeys_;
  std::set<std::string, std::less<>> badfilterPatterns_;
};

std::unique_ptr<FilterEngine> FilterEngine::build(std::span<const std::string_view> lists) {
  return EngineBuilder().build(lists);
}

}  // namespace adblock::engine
