#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "engine/filter_engine.h"
#include "engine/filter_parser.h"

namespace adblock::engine {

// Turns filter-list text into a FilterEngine: parse every line, drop what $badfilter names, pick each network
// filter's rarest token, and pack patterns, domains and indexes into flat arrays.
class EngineBuilder {
 public:
  std::unique_ptr<FilterEngine> build(std::span<const std::string_view> pieces) {
    engine_.reset(new FilterEngine());
    readLines(pieces);
    dropBadfiltered();
    countTokens();
    std::vector<std::pair<std::uint64_t, std::uint32_t>> blockingTokens, blockingDomains, exceptionTokens,
        exceptionDomains, pageTokens, pageDomains;
    for (const ParsedNetworkFilter& parsed : network_) {
      auto compiled = compile(parsed);
      if (!compiled) continue;
      bool exception = parsed.flags & kException;
      if (exception && (parsed.flags & kPageLevelFlags)) {
        place(engine_->pageExceptions_, parsed, *compiled, pageTokens, pageDomains);
      }
      if (parsed.types == 0) continue;
      if (exception) {
        place(engine_->exceptions_, parsed, *compiled, exceptionTokens, exceptionDomains);
      } else {
        place(engine_->blocking_, parsed, *compiled, blockingTokens, blockingDomains);
      }
    }
    network_ = {};
    tokenCounts_ = {};
    finishGroup(engine_->blocking_, blockingTokens, blockingDomains);
    finishGroup(engine_->exceptions_, exceptionTokens, exceptionDomains);
    finishGroup(engine_->pageExceptions_, pageTokens, pageDomains);
    engine_->cosmetic_.finish();
    engine_->patterns_.shrink_to_fit();
    engine_->domains_.shrink_to_fit();
    engine_->regexes_.shrink_to_fit();
    return std::move(engine_);
  }

 private:
  void readLines(std::span<const std::string_view> pieces) {
    std::string carry;
    for (std::string_view piece : pieces) {
      std::size_t start = 0;
      while (true) {
        std::size_t end = piece.find('\n', start);
        if (end == std::string_view::npos) {
          carry += piece.substr(start);
          break;
        }
        std::string_view line = piece.substr(start, end - start);
        if (carry.empty()) {
          addLine(line);
        } else {
          carry += line;
          addLine(keep(std::move(carry)));
          carry.clear();
        }
        start = end + 1;
      }
    }
    if (!carry.empty()) addLine(keep(std::move(carry)));
  }

  // A line that crossed a piece boundary, kept alive for the rest of the build.
  std::string_view keep(std::string&& line) { return carried_.emplace_back(std::move(line)); }

  void addLine(std::string_view line) {
    ParsedFilter parsed = parseFilterLine(line);
    if (auto* network = std::get_if<ParsedNetworkFilter>(&parsed)) {
      if (network->badfilter) {
        badfilterKeys_.insert(badfilterKey(line));
        badfilterPatterns_.insert(network->pattern);
      } else {
        network_.push_back(std::move(*network));
      }
    } else if (auto* cosmetic = std::get_if<ParsedCosmeticFilter>(&parsed)) {
      engine_->cosmetic_.add(*cosmetic);
    }
  }

  void dropBadfiltered() {
    if (badfilterKeys_.empty()) return;
    std::erase_if(network_, [&](const ParsedNetworkFilter& filter) {
      return badfilterPatterns_.contains(filter.pattern) &&
             badfilterKeys_.contains(badfilterKey(filter.line));
    });
  }

  // Token runs of a pattern that a URL token must equal exactly: bounded on both sides by a non-token
  // character, an anchor, or "^", never by "*" or an open end.
  static std::vector<std::string_view> candidateTokens(const ParsedNetworkFilter& filter) {
    std::vector<std::string_view> tokens;
    if (filter.flags & kRegex) return tokens;
    std::string_view pattern = filter.pattern;
    bool startBound = filter.flags & (kHostAnchor | kStartAnchor);
    bool endBound = filter.flags & kEndAnchor;
    for (std::size_t i = 0; i < pattern.size();) {
      if (!isTokenChar(pattern[i])) {
        ++i;
        continue;
      }
      std::size_t start = i;
      while (i < pattern.size() && isTokenChar(pattern[i])) ++i;
      bool leftOk = start > 0 ? pattern[start - 1] != '*' : startBound;
      bool rightOk = i < pattern.size() ? pattern[i] != '*' : endBound;
      if (leftOk && rightOk) tokens.push_back(pattern.substr(start, i - start));
    }
    return tokens;
  }

  static std::uint64_t tokenHash(std::string_view token) {
    std::string lowered(token);
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return hashToken(lowered);
  }

  void countTokens() {
    for (const ParsedNetworkFilter& filter : network_) {
      for (std::string_view token : candidateTokens(filter)) ++tokenCounts_[tokenHash(token)];
    }
  }

  std::optional<std::uint64_t> rarestToken(const ParsedNetworkFilter& filter) const {
    std::optional<std::uint64_t> best;
    std::uint32_t bestCount = 0;
    std::size_t bestLength = 0;
    for (std::string_view token : candidateTokens(filter)) {
      std::uint64_t hash = tokenHash(token);
      std::uint32_t count = tokenCounts_.at(hash);
      if (!best || count < bestCount || (count == bestCount && token.size() > bestLength)) {
        best = hash;
        bestCount = count;
        bestLength = token.size();
      }
    }
    return best;
  }

  std::optional<NetworkFilter> compile(const ParsedNetworkFilter& parsed) {
    if (parsed.domains.size() > 0xffff || parsed.pattern.size() > 0xffffff) return std::nullopt;
    NetworkFilter filter;
    filter.types = parsed.types;
    filter.flags = parsed.flags;
    filter.methods = parsed.methods;
    filter.negatedMethods = parsed.negatedMethods;
    if (parsed.flags & kRegex) {
      auto regex = Regex::compile(parsed.pattern, (parsed.flags & kMatchCase) != 0);
      if (!regex) return std::nullopt;
      filter.regex = static_cast<std::int32_t>(engine_->regexes_.size());
      engine_->regexes_.push_back(std::move(*regex));
    } else {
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

  void place(FilterGroup& group, const ParsedNetworkFilter& parsed, const NetworkFilter& filter,
             std::vector<std::pair<std::uint64_t, std::uint32_t>>& tokens,
             std::vector<std::pair<std::uint64_t, std::uint32_t>>& domains) {
    auto number = static_cast<std::uint32_t>(group.filters.size());
    group.filters.push_back(filter);
    if (auto token = rarestToken(parsed)) {
      tokens.emplace_back(*token, number);
      return;
    }
    if (parsed.flags & kHasPositiveDomain) {
      for (const ParsedDomain& domain : parsed.domains) {
        if (domain.negated) continue;
        domains.emplace_back(domainKey(domain.name, domain.entity), number);
        group.hasEntities = group.hasEntities || domain.entity;
      }
      return;
    }
    tokens.emplace_back(kEveryRequestKey, number);
  }

  static void finishGroup(FilterGroup& group, std::vector<std::pair<std::uint64_t, std::uint32_t>>& tokens,
                          std::vector<std::pair<std::uint64_t, std::uint32_t>>& domains) {
    group.filters.shrink_to_fit();
    group.byToken = TokenIndex(std::move(tokens));
    group.byDomain = TokenIndex(std::move(domains));
  }

  std::unique_ptr<FilterEngine> engine_;
  std::vector<ParsedNetworkFilter> network_;
  std::deque<std::string> carried_;
  std::unordered_set<std::string> badfilterKeys_;
  std::unordered_set<std::string> badfilterPatterns_;
  std::unordered_map<std::uint64_t, std::uint32_t> tokenCounts_;
};

std::unique_ptr<FilterEngine> FilterEngine::build(std::span<const std::string_view> pieces) {
  return EngineBuilder().build(pieces);
}

}  // namespace adblock::engine
