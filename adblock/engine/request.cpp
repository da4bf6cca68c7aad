#include "engine/request.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/ascii.h"
#include "engine/filter_parser.h"
#include "engine/token_index.h"
#include "engine/url.h"

namespace adblock::engine {

namespace {

// After the URL, so that whole words can be read at its end.
constexpr std::size_t kPadding = 8;
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

std::uint64_t wordAt(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// 1 when c is one of the count bytes from first on, else 0; written so that it turns into vector code.
unsigned char inRange(unsigned char c, unsigned char first, unsigned char count) {
  // Shifted so that the range starts at the lowest signed byte: one add and one signed compare per lane.
  return static_cast<signed char>(c + (0x80 - first)) < static_cast<signed char>(count - 0x80);
}

// The first of the eight bytes of word that is not zero; word must not be zero. Bytes are read little-endian,
// as token keys are.
std::size_t firstNonZeroByte(std::uint64_t word) {
  return static_cast<std::size_t>(std::countr_zero(word)) / 8;
}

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

void Request::assign(const ParsedUrl& url, const ParsedUrl* source, std::string_view type,
                     std::string_view method) {
  hostBegin_ = url.hostBegin;
  hostEnd_ = url.hostBegin + url.host.size();
  url_.assign(url.href);
  const ParsedUrl& from = source != nullptr && !source->host.empty() ? *source : url;
  sourceUrl_.assign(from.href);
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

void Request::tokenize() {
  // One pass, which the compiler turns into vector code, lowers the URL and marks its token bytes with 1; the
  // tokens are then found eight marks at a time and each keyed once, so a long URL costs little per byte.
  std::size_t length = url_.size();
  // The buffers only grow: shrinking and growing them again from one URL to the next would clear bytes that
  // are written over anyway.
  if (lowered_.size() < length + kPadding) {
    lowered_.resize(length + kPadding);
    tokenBytes_.resize(length + kPadding);
  }
  const char* url = url_.data();
  char* lowered = lowered_.data();
  unsigned char* marks = tokenBytes_.data();
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(url[i]);
    auto lower = static_cast<unsigned char>(c | (inRange(c, 'A', 26) ? 0x20 : 0));
    lowered[i] = static_cast<char>(lower);
    marks[i] = static_cast<unsigned char>(inRange(lower, 'a', 26) | inRange(c, '0', 10) | inRange(c, '%', 1));
  }
  std::fill_n(marks + length, kPadding, 0);
  tokens_.clear();
  tokenBits_ = 0;
  std::size_t i = 0;
  while (i < length) {
    std::uint64_t word = wordAt(marks + i);
    if (word == 0) {
      i += 8;
      continue;
    }
    i += firstNonZeroByte(word);
    std::size_t start = i;
    // The padding is unmarked, so every token ends by the end of the URL.
    while ((word = wordAt(marks + i) ^ kEveryByte) == 0) i += 8;
    i += firstNonZeroByte(word);
    std::uint64_t key = tokenKeyInPaddedBuffer(lowered + start, i - start);
    tokens_.push_back({key, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(i - start)});
    tokenBits_ |= tokenBit(key);
  }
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
