#include "engine/url.h"

#include "engine/host_parser.h"

namespace adblock::engine {

namespace {

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isSpecialScheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::string_view defaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return {};
}

// Leading and trailing C0 controls and spaces go, and tabs and line breaks anywhere, before parsing starts.
// Addresses from a browser are clean already, so the copy is made only when something has to go.
std::string_view cleanInput(std::string_view text, std::string& storage) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  text = text.substr(begin, end - begin);
  if (text.find_first_of("\t\n\r") == std::string_view::npos) return text;
  storage.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') storage.push_back(c);
  }
  return storage;
}

}  // namespace

std::optional<ParsedUrl> parseUrl(std::string_view text) {
  std::string storage;
  std::string_view input = cleanInput(text, storage);
  std::size_t colon = input.find(':');
  if (colon == std::string::npos || colon == 0 || !isAsciiAlpha(input[0])) return std::nullopt;
  ParsedUrl url;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = input[i];
    if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    url.scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  std::string_view rest = input.substr(colon + 1);
  if (!isSpecialScheme(url.scheme)) {
    // Only hosts matter here; other schemes keep theirs only in the "//" form.
    url.href = url.scheme + ":" + std::string(rest);
    if (rest.starts_with("//")) {
      std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
      std::size_t at = authority.rfind('@');
      if (at != std::string_view::npos) authority.remove_prefix(at + 1);
      std::size_t portColon = authority.rfind(':');
      if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
        authority = authority.substr(0, portColon);
      }
      if (!authority.empty()) {
        auto host = parseHost(authority);
        if (!host) return std::nullopt;
        url.host = *host;
      }
    }
    return url;
  }
  std::size_t start = 0;
  while (start < rest.size() && (rest[start] == '/' || rest[start] == '\\')) ++start;
  std::size_t authorityEnd = rest.find_first_of("/\\?#", start);
  if (authorityEnd == std::string_view::npos) authorityEnd = rest.size();
  std::string_view authority = rest.substr(start, authorityEnd - start);
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view hostText = authority;
  std::string_view port;
  std::size_t bracket = authority.rfind(']');
  std::size_t portColon = authority.rfind(':');
  if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
    hostText = authority.substr(0, portColon);
    port = authority.substr(portColon + 1);
  }
  if (hostText.empty() && url.scheme != "file") return std::nullopt;
  if (!hostText.empty()) {
    auto host = parseHost(hostText);
    if (!host) return std::nullopt;
    url.host = *host;
  }
  std::string portText;
  if (!port.empty()) {
    unsigned long value = 0;
    for (char c : port) {
      if (!isAsciiDigit(c)) return std::nullopt;
      value = value * 10 + static_cast<unsigned long>(c - '0');
      if (value > 65535) return std::nullopt;
    }
    portText = std::to_string(value);
    if (portText == defaultPort(url.scheme)) portText.clear();
  }
  std::string_view pathAndQuery = rest.substr(authorityEnd);
  pathAndQuery = pathAndQuery.substr(0, pathAndQuery.find('#'));
  url.href.reserve(url.scheme.size() + 3 + url.host.size() + portText.size() + 1 + pathAndQuery.size());
  url.href = url.scheme;
  url.href += "://";
  url.hostBegin = url.href.size();
  url.href += url.host;
  if (!portText.empty()) url.href += ":" + portText;
  if (pathAndQuery.empty() || pathAndQuery.front() != '/') url.href.push_back('/');
  for (char c : pathAndQuery) url.href.push_back(c == '\\' ? '/' : c);
  return url;
}

std::optional<std::string> httpHostOf(std::string_view text) { return httpHost(parseUrl(text)); }

std::optional<std::string> httpHost(const std::optional<ParsedUrl>& url) {
  if (!url || (url->scheme != "http" && url->scheme != "https") || url->host.empty()) return std::nullopt;
  std::string host = url->host;
  while (!host.empty() && host.back() == '.') host.pop_back();
  return host;
}

}  // namespace adblock::engine
