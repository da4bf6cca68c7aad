#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/domain_list.h"
#include "engine/key_filter.h"
#include "engine/request_type.h"
#include "engine/url.h"

namespace adblock::engine {

// One token of a URL: its key, where it begins and how long it is.
struct TokenOccurrence {
  std::uint64_t key;
  std::uint32_t position;
  std::uint32_t length;
};

// How far past the end of the host a token may begin and still be one that a filter anchored to the start of
// the URL or of a host label is found by. Such filters are most filters; the tokens past this reach, the many
// of a long URL's query, are looked up only among the floating ones.
inline constexpr std::uint32_t kAnchoredTokenReach = 128;

// One network request as the filters see it. Built from the texts the browser hands over; the request URL
// must parse, while a source URL that does not parse (or has no host) counts as a request from the request's
// own site, as for a page typed into the address bar.
class Request {
 public:
  // An empty request, to be filled by assign.
  Request() = default;

  static std::optional<Request> make(std::string_view url, std::string_view sourceUrl, std::string_view type,
                                     std::string_view method);
  // The same from URLs parsed already, into this request's buffers: a request object reused for every check
  // of a thread allocates nothing once its buffers have grown. url must have a host; its href is taken, and
  // left holding another text. source may be null.
  void assign(ParsedUrl& url, const ParsedUrl* source, std::string_view type, std::string_view method);

  // The load of the page that makes this request, for the exceptions that act on whole pages.
  void assignPageLoadOf(const Request& request);

  const std::string& url() const { return url_; }
  // The URL in ASCII lower case, at the same positions as url().
  std::string_view loweredUrl() const { return {lowered_.data(), url_.size()}; }
  std::size_t hostBegin() const { return hostBegin_; }
  std::size_t hostEnd() const { return hostEnd_; }
  std::string_view host() const { return {lowered_.data() + hostBegin_, hostEnd_ - hostBegin_}; }
  std::string_view sourceUrl() const { return sourceUrl_; }
  const HostContext& sourceHost() const { return sourceHost_; }
  RequestType type() const { return type_; }
  std::uint8_t methodBit() const { return method_; }
  // Decided by registrable domain, and only when a filter asks.
  bool isThirdParty() const;
  // The tokens that begin within kAnchoredTokenReach bytes after the host, where they occur, repeats
  // included, in order.
  const std::vector<TokenOccurrence>& nearTokens() const { return tokens_; }
  // Whether tokens begin further on.
  bool hasFarTokens() const { return farStart_ < url_.size(); }
  // Appends to out the tokens that begin further on and whose quickTokenKey quickKeys may hold, in order.
  // They are keyed only here, and only the few that quickKeys lets through, so a long query costs little per
  // token.
  void appendFarTokens(const KeyFilter& quickKeys, std::vector<TokenOccurrence>& out) const;
  // The tokenBit of every near token; every bit when there are far ones, which stand for any token.
  std::uint64_t tokenBits() const { return tokenBits_; }
  // The domain keys of the source host and of each of its parent domains, most specific first.
  const std::vector<std::uint64_t>& sourceDomainKeys() const { return sourceDomainKeys_; }

 private:
  void tokenize();
  // Calls visit(start, end) for each token that begins at from or later, in order, until visit returns false.
  template <typename Visit>
  void forEachTokenFrom(std::size_t from, Visit&& visit) const;
  void keySourceDomains();

  std::string url_;
  // loweredUrl() and at least eight more bytes, so that token keys read whole words at the end of the URL
  // too.
  std::string lowered_;
  std::size_t hostBegin_ = 0;
  std::size_t hostEnd_ = 0;
  std::string sourceUrl_;
  std::size_t sourceHostBegin_ = 0;
  std::size_t sourceHostLength_ = 0;
  HostContext sourceHost_;
  RequestType type_ = kOther;
  std::uint8_t method_ = 0;
  // One bit for each byte of the URL, set for those that belong to a token, in words of 64 bytes; the bits
  // past the URL's end are clear, and so is one more word.
  std::vector<std::uint64_t> tokenMarks_;
  std::size_t markWords_ = 0;
  std::vector<TokenOccurrence> tokens_;
  // Where the first far token begins, or the URL's length.
  std::size_t farStart_ = 0;
  std::uint64_t tokenBits_ = 0;
  std::vector<std::uint64_t> sourceDomainKeys_;
  bool sourceDomainKeysComplete_ = false;
  mutable std::optional<bool> thirdParty_;
};

}  // namespace adblock::engine
