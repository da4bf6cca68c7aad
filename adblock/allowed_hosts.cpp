/*
 * Turns a JSON array of host names into a set of hosts in one stored form. Each element is
 * trimmed, lower-cased and checked character by character and label by label before it enters the
 * set. The first element that fails ends the parse with nothing, so a caller never sees a partly
 * filled set.
 */
#include "allowed_hosts.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/ascii.h"
#include "engine/utf8.h"

namespace adblock {

namespace {

bool isUnicodeWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

std::size_t utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Removes White_Space characters at both ends; the text is valid UTF-8 (JSON strings always are here).
std::string_view trimUnicodeWhiteSpace(std::string_view text) {
  std::vector<char32_t> points;
  // Text that does not decode comes back untrimmed.
  if (!engine::decodeUtf8(text, points)) return text;
  // Two cursors move together: front and back count code points, begin and end count bytes. A
  // leading U+00A0 moves front by 1 but begin by 2.
  std::size_t front = 0, back = points.size();
  std::size_t begin = 0, end = text.size();
  while (front < back && isUnicodeWhiteSpace(points[front])) begin += utf8Length(points[front++]);
  while (back > front && isUnicodeWhiteSpace(points[back - 1])) end -= utf8Length(points[--back]);
  return text.substr(begin, end - begin);
}

bool validLabel(std::string_view label) {
  return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-';
}

}  // namespace

std::optional<std::string> normaliseAllowedHost(std::string_view element) {
  // White space goes before the dots, so "example.com. " becomes "example.com", while "example.com
  // ." keeps an inner space and is refused below.
  std::string_view trimmed = trimUnicodeWhiteSpace(element);
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  if (trimmed.empty()) return std::nullopt;
  std::string host(trimmed);
  for (char& c : host) c = engine::toLowerAscii(c);
  if (host.size() > 253) return std::nullopt;
  // Bytes outside ASCII fail here, so an internationalised name passes only in its ASCII form.
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return std::nullopt;
  }
  // Walks the labels between dots. "a..b" yields "a", then an empty label at offset 2, which
  // refuses the host.
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    std::string_view label =
        std::string_view(host).substr(start, dot == std::string::npos ? host.npos : dot - start);
    if (!validLabel(label)) return std::nullopt;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return host;
}

std::optional<std::set<std::string>> parseAllowedHosts(std::string_view json) {
  // With exceptions turned off, malformed text gives a discarded value instead of a throw.
  nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
  if (value.is_discarded() || !value.is_array() || value.size() > kMaxAllowedHosts) return std::nullopt;
  std::set<std::string> hosts;
  for (const nlohmann::json& element : value) {
    if (!element.is_string()) return std::nullopt;
    auto host = normaliseAllowedHost(element.get_ref<const std::string&>());
    if (!host) return std::nullopt;
    // Elements that normalise alike merge here, but the size limit above has already counted each
    // of them.
    hosts.insert(std::move(*host));
  }
  return hosts;
}

}  // namespace adblock
