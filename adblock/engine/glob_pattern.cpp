#include "engine/glob_pattern.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace adblock::engine {

namespace {

bool isSeparator(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80) return false;
  return c != '_' && c != '-' && c != '.' && c != '%';
}

bool charMatches(char patternChar, char urlChar) {
  return patternChar == '^' ? isSeparator(urlChar) : patternChar == urlChar;
}

// The classic wildcard walk: on a mismatch only the most recent "*" needs to absorb one more character, so
// the work stays proportional to pattern times URL length however many stars there are. leadingStar makes the
// match float, as if the pattern began with "*".
bool walk(std::string_view pattern, std::string_view url, std::size_t start, bool endAnchored,
          bool leadingStar) {
  std::size_t pi = 0, si = start;
  bool haveStar = leadingStar;
  std::size_t resumePi = 0, resumeSi = start;
  while (true) {
    if (pi == pattern.size()) {
      if (!endAnchored || si == url.size()) return true;
    } else {
      char c = pattern[pi];
      if (c == '*') {
        haveStar = true;
        resumePi = ++pi;
        resumeSi = si;
        continue;
      }
      if (si < url.size() && charMatches(c, url[si])) {
        ++pi;
        ++si;
        continue;
      }
      if (c == '^' && si == url.size()) {
        ++pi;
        continue;
      }
    }
    if (!haveStar || resumeSi >= url.size()) return false;
    pi = resumePi;
    si = ++resumeSi;
  }
}

// How often a byte turns up in URLs, roughly: separators and the commonest letters and digits everywhere,
// the other letters less, anything else seldom.
constexpr std::array<std::uint8_t, 256> kUrlFrequency = [] {
  std::array<std::uint8_t, 256> table{};
  for (char c : std::string_view("bfgkvwxyjqz")) table[static_cast<unsigned char>(c)] = 1;
  for (char c : std::string_view("/.=&?-_%:etaoinsrlcdmhpu0123456789"))
    table[static_cast<unsigned char>(c)] = 2;
  return table;
}();

int urlFrequency(char c) { return kUrlFrequency[static_cast<unsigned char>(c)]; }

// Every place where the literal occurs in url, earliest first, until found says stop. The search runs on the
// literal's least common byte: hunting for its first byte, usually "/" or ".", stops at every path segment.
template <typename Found>
bool forEachOccurrence(std::string_view literal, std::size_t pivot, std::string_view url, Found&& found) {
  if (literal.size() > url.size()) return false;
  const char* first = url.data() + pivot;
  const char* last = url.data() + (url.size() - literal.size()) + pivot + 1;
  while (first < last) {
    const void* hit = std::memchr(first, literal[pivot], static_cast<std::size_t>(last - first));
    if (hit == nullptr) return false;
    const char* at = static_cast<const char*>(hit) - pivot;
    if (std::memcmp(at, literal.data(), literal.size()) == 0 &&
        found(static_cast<std::size_t>(at - url.data()))) {
      return true;
    }
    first = static_cast<const char*>(hit) + 1;
  }
  return false;
}

}  // namespace

bool globMatchesAt(std::string_view pattern, std::string_view url, std::size_t start, bool endAnchored) {
  return walk(pattern, url, start, endAnchored, false);
}

LiteralSearch literalSearchOf(std::string_view pattern) {
  LiteralSearch search;
  std::size_t length = 0;
  while (length < pattern.size() && length < 255 && pattern[length] != '*' && pattern[length] != '^')
    ++length;
  search.length = static_cast<std::uint8_t>(length);
  for (std::size_t i = 1; i < length; ++i) {
    if (urlFrequency(pattern[i]) < urlFrequency(pattern[search.pivot]))
      search.pivot = static_cast<std::uint8_t>(i);
  }
  return search;
}

bool globMatchesAnywhere(std::string_view pattern, std::string_view url, bool endAnchored,
                         LiteralSearch search) {
  if (search.length == 0) return walk(pattern, url, 0, endAnchored, true);
  return forEachOccurrence(pattern.substr(0, search.length), search.pivot, url,
                           [&](std::size_t at) { return walk(pattern, url, at, endAnchored, false); });
}

bool globMatchesAtHostLabel(std::string_view pattern, std::string_view url, std::size_t hostBegin,
                            std::size_t hostEnd, bool endAnchored) {
  for (std::size_t at = hostBegin; at < hostEnd; ++at) {
    if (at == hostBegin || url[at - 1] == '.') {
      if (walk(pattern, url, at, endAnchored, false)) return true;
    }
  }
  return false;
}

}  // namespace adblock::engine
