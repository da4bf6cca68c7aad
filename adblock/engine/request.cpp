#include "engine/request.h"

#include <algorithm>
#include <bit>

#include "engine/ascii.h"
#include "engine/filter_parser.h"
#include "engine/token_index.h"
#include "engine/token_marks.h"
#include "engine/url.h"

namespace adblock::engine {

namespace {

// After the URL, so that token keys can read whole words at its end.
constexpr std::size_t kPadding = 8;

}  // namespace

std::optional<Request> Request::make(std::string_view url, std::string_view sourceUrl, std::string_view type,
                                     std::string_view method) {
  ParsedUrl parsed, source;
  if (!parseUrl(url, parsed) || parsed.host.empty()) return std::nullopt;
  bool sourceParsed = parseUrl(sourceUrl, source);
  Request request;
  request.assign(parsed, sourceParsed ? &source : nullptr, type, method);
  return request;
}

void Request::assign(ParsedUrl& url, const ParsedUrl* source, std::string_view type,
                     std::string_view method) {
  hostBegin_ = url.hostBegin;
  hostEnd_ = url.hostBegin + url.host.size();
  const ParsedUrl& from = source != nullptr && !source->host.empty() ? *source : url;
  sourceUrl_.assign(from.href);
  // Taken rather than copied, once the source may have been copied from it: a long URL is copied often
  // enough on its way in.
  url_.swap(url.href);
  sourceHostBegin_ = from.hostBegin;
  sourceHostLength_ = from.host.size();
  std::string_view sourceHost = from.host;
  while (!sourceHost.empty() && sourceHost.back() == '.') sourceHost.remove_suffix(1);
  if (sourceHost_.assign(sourceHost) || !sourceDomainKeysComplete_) keySourceDomains();
  type_ = requestTypeFromWord(type);
  method_ = engine::methodBit(method);
  thirdParty_.reset();
  tokenize();
}

void Request::assignPageLoadOf(const Request& request) {
  url_.assign(request.sourceUrl_);
  hostBegin_ = request.sourceHostBegin_;
  hostEnd_ = request.sourceHostBegin_ + request.sourceHostLength_;
  sourceUrl_.assign(request.sourceUrl_);
  sourceHostBegin_ = request.sourceHostBegin_;
  sourceHostLength_ = request.sourceHostLength_;
  sourceHost_.assign(request.sourceHost_.host());
  sourceDomainKeysComplete_ = false;
  sourceDomainKeys_.assign(request.sourceDomainKeys_.begin(), request.sourceDomainKeys_.end());
  sourceDomainKeysComplete_ = request.sourceDomainKeysComplete_;
  type_ = kDocument;
  method_ = engine::methodBit("GET");
  thirdParty_.reset();
  tokenize();
}

template <typename Visit>
void Request::forEachTokenFrom(std::size_t from, Visit&& visit) const {
  const std::uint64_t* marks = tokenMarks_.data();
  std::size_t word = from / kMarkBlock;
  if (word >= markWords_) return;
  std::uint64_t pending = marks[word] & (~std::uint64_t{0} << (from % kMarkBlock));
  while (true) {
    while (pending == 0) {
      if (++word >= markWords_) return;
      pending = marks[word];
    }
    std::size_t start = word * kMarkBlock + static_cast<std::size_t>(std::countr_zero(pending));
    // The token runs up to the first unmarked byte after its start; the word after the last is unmarked.
    std::uint64_t unmarked = ~marks[word] & (~std::uint64_t{0} << (start % kMarkBlock));
    while (unmarked == 0) unmarked = ~marks[++word];
    std::size_t end = word * kMarkBlock + static_cast<std::size_t>(std::countr_zero(unmarked));
    if (!visit(start, end)) return;
    // The marks left in this word after the token's end.
    pending = marks[word] & ~(unmarked | (unmarked - 1));
  }
}

void Request::tokenize() {
  // One pass over the URL, in blocks, lowers it and marks its token bytes one bit each; the tokens are then
  // found from the marks a word at a time, so a long URL costs little per byte. Only the near tokens are
  // keyed here: the far ones are keyed when an engine looks them up.
  std::size_t length = url_.size();
  std::size_t blocks = (length + kMarkBlock - 1) / kMarkBlock;
  // The buffers only grow: shrinking and growing them again from one URL to the next would clear bytes that
  // are written over anyway.
  if (lowered_.size() < blocks * kMarkBlock + kPadding) lowered_.resize(blocks * kMarkBlock + kPadding);
  // One more word than the blocks, never marked, so that every token ends within the marks.
  if (tokenMarks_.size() < blocks + 1) tokenMarks_.resize(blocks + 1);
  char* lowered = lowered_.data();
  std::uint64_t* marks = tokenMarks_.data();
  lowerAndMarkTokens(url_.data(), length, lowered, marks);
  marks[blocks] = 0;
  markWords_ = blocks;
  tokens_.clear();
  tokenBits_ = 0;
  farStart_ = length;
  std::size_t nearEnd = hostEnd_ + kAnchoredTokenReach;
  forEachTokenFrom(0, [&](std::size_t start, std::size_t end) {
    if (start >= nearEnd) {
      farStart_ = start;
      tokenBits_ = ~std::uint64_t{0};
      return false;
    }
    std::uint64_t key = tokenKeyInPaddedBuffer(lowered + start, end - start);
    tokens_.push_back({key, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)});
    tokenBits_ |= tokenBit(key);
    return true;
  });
}

void Request::appendFarTokens(const KeyFilter& quickKeys, std::vector<TokenOccurrence>& out) const {
  const char* lowered = lowered_.data();
  forEachTokenFrom(farStart_, [&](std::size_t start, std::size_t end) {
    if (quickKeys.mayHold(quickTokenKey(lowered + start, end - start))) {
      std::uint64_t key = tokenKeyInPaddedBuffer(lowered + start, end - start);
      out.push_back({key, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)});
    }
    return true;
  });
}

void Request::keySourceDomains() {
  // Marked incomplete until the end, so that keys cut short by a fault are worked out again next time.
  sourceDomainKeysComplete_ = false;
  sourceDomainKeys_.clear();
  std::string_view name = sourceHost_.host();
  while (!name.empty()) {
    sourceDomainKeys_.push_back(domainKey(name, false));
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) break;
    name.remove_prefix(dot + 1);
  }
  sourceDomainKeysComplete_ = true;
}

bool Request::isThirdParty() const {
  if (!thirdParty_) {
    std::string_view requestHost = host();
    while (requestHost.ends_with('.')) requestHost.remove_suffix(1);
    thirdParty_ = registrableDomain(requestHost) != sourceHost_.registrableDomain();
  }
  return *thirdParty_;
}

}  // namespace adblock::engine
