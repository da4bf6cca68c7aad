#include "engine/url.h"

#include <algorithm>
#include <array>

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

// Where the authority of a special URL ends, and where its last "@", "]" and ":" stand: one pass, as the
// address of every request goes through here.
struct AuthorityScan {
  std::size_t end;
  std::size_t at = std::string_view::npos;
  std::size_t bracket = std::string_view::npos;
  std::size_t colon = std::string_view::npos;
};

// The bytes scanAuthority stops at; every other byte of an authority is passed over with one look-up.
constexpr std::array<bool, 256> kAuthorityStops = [] {
  std::array<bool, 256> stops{};
  for (char c : std::string_view("/\\?#@]:")) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}();

AuthorityScan scanAuthority(std::string_view rest, std::size_t start) {
  AuthorityScan scan{rest.size()};
  for (std::size_t i = start; i < rest.size(); ++i) {
    if (!kAuthorityStops[static_cast<unsigned char>(rest[i])]) continue;
    switch (rest[i]) {
      case '@':
        scan.at = i;
        break;
      case ']':
        scan.bracket = i;
        break;
      case ':':
        scan.colon = i;
        break;
      default:
        scan.end = i;
        return scan;
    }
  }
  return scan;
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
  AuthorityScan scan = scanAuthority(rest, start);
  std::size_t end = scan.end;
  // User information ends at the last "@"; a port follows the last ":" after it, unless an IPv6 address's
  // "]" comes later.
  std::size_t hostBegin = scan.at == std::string_view::npos ? start : scan.at + 1;
  auto afterUserInfo = [&](std::size_t position) {
    return position != std::string_view::npos && position >= hostBegin;
  };
  std::string_view hostText = rest.substr(hostBegin, end - hostBegin);
  std::string_view port;
  if (afterUserInfo(scan.colon) && (!afterUserInfo(scan.bracket) || scan.colon > scan.bracket)) {
    hostText = rest.substr(hostBegin, scan.colon - hostBegin);
    port = rest.substr(scan.colon + 1, end - scan.colon - 1);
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
  std::string_view scheme = url.scheme;
  if ((scheme != "http" && scheme != "https") || url.host.empty()) return std::nullopt;
  std::string_view host = url.host;
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return host;
}

}  // namespace adblock::engine
