#include "engine/request.h"

#include <algorithm>

#include "engine/filter_parser.h"
#include "engine/token_index.h"
#include "engine/url.h"

namespace adblock::engine {

std::optional<Request> Request::make(std::string_view url, std::string_view sourceUrl, std::string_view type,
                                     std::string_view method) {
  auto parsed = parseUrl(url);
  if (!parsed || parsed->host.empty()) return std::nullopt;
  Request request;
  request.url_ = std::move(parsed->href);
  request.lowered_ = request.url_;
  for (char& c : request.lowered_) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  request.hostBegin_ = parsed->hostBegin;
  request.hostEnd_ = parsed->hostBegin + parsed->host.size();
  auto source = parseUrl(sourceUrl);
  std::string sourceHost;
  if (source && !source->host.empty()) {
    request.sourceUrl_ = std::move(source->href);
    sourceHost = std::move(source->host);
  } else {
    request.sourceUrl_ = request.url_;
    sourceHost = parsed->host;
  }
  while (!sourceHost.empty() && sourceHost.back() == '.') sourceHost.pop_back();
  request.sourceHost_ = HostContext(std::move(sourceHost));
  request.type_ = requestTypeFromWord(type);
  request.method_ = engine::methodBit(method);
  const std::string& text = request.lowered_;
  request.tokens_.reserve(32);
  for (std::size_t i = 0; i < text.size();) {
    if (!isTokenChar(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && isTokenChar(text[i])) ++i;
    std::uint64_t hash = hashToken(std::string_view(text).substr(start, i - start));
    if (std::find(request.tokens_.begin(), request.tokens_.end(), hash) == request.tokens_.end()) {
      request.tokens_.push_back(hash);
    }
  }
  return request;
}

bool Request::isThirdParty() const {
  if (!thirdParty_) {
    std::string_view requestHost = host();
    while (requestHost.ends_with('.')) requestHost.remove_suffix(1);
    thirdParty_ = registrableDomain(requestHost) != registrableDomain(sourceHost_.host());
  }
  return *thirdParty_;
}

}  // namespace adblock::engine
