#include "engine/request.h"

#include <algorithm>
#include <array>

#include "engine/ascii.h"
#include "engine/filter_parser.h"
#include "engine/token_index.h"
#include "engine/url.h"

namespace adblock::engine {

namespace {

// Each token byte in lower case, and 0 for every byte that ends a token.
constexpr std::array<char, 256> kTokenByte = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if (isTokenChar(static_cast<char>(c))) {
      table[static_cast<std::size_t>(c)] = toLowerAscii(static_cast<char>(c));
    }
  }
  return table;
}();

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
  // One pass lowers the URL and hashes its tokens as it goes.
  lowered_.assign(url_);
  tokens_.clear();
  tokenBits_ = 0;
  std::uint64_t hash = kTokenHashSeed;
  bool inToken = false;
  auto endToken = [&] {
    std::uint64_t bit = tokenBit(hash);
    // A token seen before has its bit set already, so only then is the list searched for it.
    if ((tokenBits_ & bit) == 0 || std::find(tokens_.begin(), tokens_.end(), hash) == tokens_.end()) {
      tokens_.push_back(hash);
    }
    tokenBits_ |= bit;
  };
  for (char& c : lowered_) {
    char token = kTokenByte[static_cast<unsigned char>(c)];
    if (token != 0) {
      c = token;
      hash = hashTokenByte(hash, c);
      inToken = true;
    } else if (inToken) {
      endToken();
      hash = kTokenHashSeed;
      inToken = false;
    }
  }
  if (inToken) endToken();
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
