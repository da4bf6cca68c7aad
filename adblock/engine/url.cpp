#include "engine/url.h"

#include <algorithm>

#include "engine/ascii.h"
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
  auto isStripped = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  if (text.find('\t') == std::string_view::npos && text.find('\n') == std::string_view::npos &&
      text.find('\r') == std::string_view::npos) {
    return text;
  }
  storage.reserve(text.size());
  for (char c : text) {
    if (!isStripped(c)) storage.push_back(c);
  }
  return storage;
}

// Where the authority of a special URL ends; written out because find_first_of scans its set once per byte.
std::size_t authorityEnd(std::string_view rest, std::size_t start) {
  for (std::size_t i = start; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '/' || c == '\\' || c == '?' || c == '#') return i;
  }
  return rest.size();
}

}  // namespace

bool parseUrl(std::string_view text, ParsedUrl& url) {
  url.scheme.clear();
  url.host.clear();
  url.href.clear();
  url.hostBegin = 0;
  std::string storage;
  std::string_view input = cleanInput(text, storage);
  std::size_t colon = input.find(':');
  if (colon == std::string::npos || colon == 0 || !isAsciiAlpha(input[0])) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = input[i];
    if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
    url.scheme.push_back(toLowerAscii(c));
  }
  std::string_view rest = input.substr(colon + 1);
  if (!isSpecialScheme(url.scheme)) {
    // Only hosts matter here; other schemes keep theirs only in the "//" form.
    url.href.append(url.scheme).append(":").append(rest);
    if (rest.starts_with("//")) {
      std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
      std::size_t at = authority.rfind('@');
      if (at != std::string_view::npos) authority.remove_prefix(at + 1);
      std::size_t portColon = authority.rfind(':');
      if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
        authority = authority.substr(0, portColon);
      }
      if (!authority.empty() && !parseHost(authority, url.host)) return false;
    }
    return true;
  }
  std::size_t start = 0;
  while (start < rest.size() && (rest[start] == '/' || rest[start] == '\\')) ++start;
  std::size_t end = authorityEnd(rest, start);
  std::string_view authority = rest.substr(start, end - start);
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
  if (hostText.empty() && url.scheme != "file") return false;
  if (!hostText.empty() && !parseHost(hostText, url.host)) return false;
  // "ads.example." is the fully qualified spelling of "ads.example"; filters name hosts without the dot.
  if (url.host.size() > 1 && url.host.back() == '.') url.host.pop_back();
  std::string portText;
  if (!port.empty()) {
    unsigned long value = 0;
    for (char c : port) {
      if (!isAsciiDigit(c)) return false;
      value = value * 10 + static_cast<unsigned long>(c - '0');
      if (value > 65535) return false;
    }
    portText = std::to_string(value);
    if (portText == defaultPort(url.scheme)) portText.clear();
  }
  std::string_view pathAndQuery = rest.substr(end);
  pathAndQuery = pathAndQuery.substr(0, pathAndQuery.find('#'));
  url.href.append(url.scheme).append("://");
  url.hostBegin = url.href.size();
  url.href.append(url.host);
  if (!portText.empty()) url.href.append(":").append(portText);
  if (pathAndQuery.empty() || pathAndQuery.front() != '/') url.href.push_back('/');
  std::size_t pathBegin = url.href.size();
  url.href.append(pathAndQuery);
  if (pathAndQuery.find('\\') != std::string_view::npos) {
    std::replace(url.href.begin() + static_cast<std::ptrdiff_t>(pathBegin), url.href.end(), '\\', '/');
  }
  return true;
}

std::optional<ParsedUrl> parseUrl(std::string_view text) {
  ParsedUrl url;
  if (!parseUrl(text, url)) return std::nullopt;
  return url;
}

std::optional<std::string> httpHostOf(std::string_view text) {
  ParsedUrl url;
  if (!parseUrl(text, url)) return std::nullopt;
  auto host = httpHostView(url);
  if (!host) return std::nullopt;
  return std::string(*host);
}

std::optional<std::string_view> httpHostView(const ParsedUrl& url) {
  if ((url.scheme != "http" && url.scheme != "https") || url.host.empty()) return std::nullopt;
  std::string_view host = url.host;
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return host;
}

}  // namespace adblock::engine
