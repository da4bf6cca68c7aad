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
  return fromParsed(std::move(*parsed), parseUrl(sourceUrl), type, method);
}

Request Request::fromParsed(ParsedUrl url, const std::optional<ParsedUrl>& source, std::string_view type,
                            std::string_view method) {
  Request request;
  request.hostBegin_ = url.hostBegin;
  request.hostEnd_ = url.hostBegin + url.host.size();
  request.url_ = std::move(url.href);
  std::string sourceHost;
  if (source && !source->host.empty()) {
    request.sourceUrl_ = source->href;
    request.sourceHostBegin_ = source->hostBegin;
    sourceHost = source->host;
  } else {
    request.sourceUrl_ = request.url_;
    request.sourceHostBegin_ = request.hostBegin_;
    sourceHost = std::move(url.host);
  }
  request.sourceHostLength_ = sourceHost.size();
  while (!sourceHost.empty() && sourceHost.back() == '.') sourceHost.pop_back();
  request.sourceHost_ = HostContext(std::move(sourceHost));
  request.type_ = requestTypeFromWord(type);
  request.method_ = engine::methodBit(method);
  request.tokenize();
  return request;
}

Request Request::pageLoad() const {
  Request page;
  page.url_ = sourceUrl_;
  page.hostBegin_ = sourceHostBegin_;
  page.hostEnd_ = sourceHostBegin_ + sourceHostLength_;
  page.sourceUrl_ = sourceUrl_;
  page.sourceHostBegin_ = sourceHostBegin_;
  page.sourceHostLength_ = sourceHostLength_;
  page.sourceHost_ = sourceHost_;
  page.type_ = kDocument;
  page.method_ = engine::methodBit("GET");
  page.tokenize();
  return page;
}

void Request::tokenize() {
  lowered_ = url_;
  for (char& c : lowered_) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string& text = lowered_;
  tokens_.reserve(32);
  for (std::size_t i = 0; i < text.size();) {
    if (!isTokenChar(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && isTokenChar(text[i])) ++i;
    std::uint64_t hash = hashToken(std::string_view(text).substr(start, i - start));
    if (std::find(tokens_.begin(), tokens_.end(), hash) == tokens_.end()) tokens_.push_back(hash);
  }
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
