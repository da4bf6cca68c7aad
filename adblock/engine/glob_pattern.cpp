#include "engine/glob_pattern.h"

#include <array>
#include <bit>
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

// How often a byte turns up in URLs, roughly, from rare to everywhere. Long queries are percent-encoding,
// base64 and ids, which fill them with letters, digits and "%" while "." and "_" stay rare; short addresses
// are cheap to search whatever the byte. So: punctuation that addresses seldom hold; ".", "_", "?" and ":";
// the separators of query parameters; "/" (rare in an encoded query) and the less common letters; and the
// other letters, the digits and "%".
constexpr std::array<std::uint8_t, 256> kUrlFrequency = [] {
  std::array<std::uint8_t, 256> table{};
  for (char c : std::string_view("._?:")) table[static_cast<unsigned char>(c)] = 1;
  for (char c : std::string_view("-&=")) table[static_cast<unsigned char>(c)] = 2;
  for (char c : std::string_view("/qzkjxyv")) table[static_cast<unsigned char>(c)] = 3;
  for (char c : std::string_view("etaoinsrlcdmhpubfgw0123456789%")) table[static_cast<unsigned char>(c)] = 4;
  return table;
}();

int urlFrequency(char c) { return kUrlFrequency[static_cast<unsigned char>(c)]; }

// The literal a pattern part begins with (up to its first "*" or "^", at most 255 bytes), and which of its
// bytes is least common in URLs.
LiteralSearch planFor(std::string_view part) {
  LiteralSearch search;
  std::size_t length = 0;
  while (length < part.size() && length < 255 && part[length] != '*' && part[length] != '^') ++length;
  search.length = static_cast<std::uint8_t>(length);
  for (std::size_t i = 1; i < length; ++i) {
    if (urlFrequency(part[i]) < urlFrequency(part[search.pivot])) search.pivot = static_cast<std::uint8_t>(i);
  }
  return search;
}

// The first place from `from` on where url holds the literal, or url.size(). The search runs on the literal's
// least common byte: hunting for its first byte, usually "/" or ".", or a hexadecimal digit of the
// percent-encoding that fills long queries, would stop every few bytes.
std::size_t findLiteral(std::string_view literal, std::size_t pivot, std::string_view url, std::size_t from) {
  if (from > url.size() || literal.size() > url.size() - from) return url.size();
  const char* first = url.data() + from + pivot;
  const char* last = url.data() + (url.size() - literal.size()) + pivot + 1;
  // A byte away from the pivot turns most places away before the whole literal is compared.
  std::size_t other = pivot == 0 ? literal.size() - 1 : 0;
  while (first < last) {
    const void* hit = std::memchr(first, literal[pivot], static_cast<std::size_t>(last - first));
    if (hit == nullptr) break;
    const char* at = static_cast<const char*>(hit) - pivot;
    if (at[other] == literal[other] && std::memcmp(at, literal.data(), literal.size()) == 0) {
      return static_cast<std::size_t>(at - url.data());
    }
    first = static_cast<const char*>(hit) + 1;
  }
  return url.size();
}

// Where the part of pattern after a "*" can next start, from urlIndex on. A part that begins with a literal
// can only start where the URL holds that literal, so the positions in between, each of which would fail
// within the literal, are skipped in one search. url.size() when no later position can match.
std::size_t nextStart(std::string_view pattern, std::size_t patternIndex, std::string_view url,
                      std::size_t urlIndex) {
  if (urlIndex >= url.size()) return urlIndex;
  LiteralSearch search = planFor(pattern.substr(patternIndex));
  if (search.length == 0) return urlIndex;
  return findLiteral(pattern.substr(patternIndex, search.length), search.pivot, url, urlIndex);
}

// How many of the eight bytes at pattern match the URL's bytes at the same places one for one, up to the
// first that does not: most of a walk is spent on the literal runs between wildcards, which are thus compared
// a word at a time. A "*" stops the run. A "^" needs no stop: where the URL holds a "^" too, that is a
// separator, which "^" matches, and the URL's end, which "^" also matches, lies past the word. Both must stay
// readable for eight bytes.
std::size_t literalBytesMatched(const char* pattern, const char* url) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  std::uint64_t p, u;
  std::memcpy(&p, pattern, sizeof p);
  std::memcpy(&u, url, sizeof u);
  // The high bit of each byte that is zero in p ^ "********", and of some above it, as a borrow runs upward:
  // only the lowest set bit is exact, and only the lowest is used.
  std::uint64_t starBytes = p ^ (kOnes * '*');
  std::uint64_t stops = (starBytes - kOnes) & ~starBytes & kHighs;
  // A byte of the URL that differs stops the run as well.
  stops |= p ^ u;
  return stops == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(stops)) / 8;
}

enum class Walk {
  kMatch,
  // The pattern does not match from this start, nor from any later one: it got past its first "*", and what
  // follows a star that fails on the rest of the URL fails on every shorter rest as well.
  kNoMatchFromHereOn,
  // The pattern does not match from this start; a later start may still do.
  kNoMatchHere,
};

// The classic wildcard walk: on a mismatch only the most recent "*" needs to absorb more characters, so the
// work stays proportional to pattern times URL length however many stars there are. leadingStar makes the
// match float, as if the pattern began with "*".
Walk walk(std::string_view pattern, std::string_view url, std::size_t start, bool endAnchored,
          bool leadingStar) {
  std::size_t pi = 0, si = start;
  bool haveStar = leadingStar;
  std::size_t resumePi = 0, resumeSi = start;
  while (true) {
    if (pi == pattern.size()) {
      if (!endAnchored || si == url.size()) return Walk::kMatch;
    } else {
      if (pi + 8 <= pattern.size() && si + 8 <= url.size()) {
        std::size_t matched = literalBytesMatched(pattern.data() + pi, url.data() + si);
        pi += matched;
        si += matched;
        if (matched == 8) continue;
      }
      char c = pattern[pi];
      if (c == '*') {
        haveStar = true;
        resumePi = ++pi;
        resumeSi = si = nextStart(pattern, pi, url, si);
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
    if (!haveStar) return Walk::kNoMatchHere;
    if (resumeSi >= url.size()) return Walk::kNoMatchFromHereOn;
    pi = resumePi;
    resumeSi = si = nextStart(pattern, pi, url, resumeSi + 1);
  }
}

}  // namespace

bool globMatchesAt(std::string_view pattern, std::string_view url, std::size_t start, bool endAnchored) {
  return walk(pattern, url, start, endAnchored, false) == Walk::kMatch;
}

LiteralSearch literalSearchOf(std::string_view pattern) { return planFor(pattern); }

bool globMatchesAnywhere(std::string_view pattern, std::string_view url, bool endAnchored,
                         LiteralSearch search) {
  if (search.length == 0) return walk(pattern, url, 0, endAnchored, true) == Walk::kMatch;
  std::string_view literal = pattern.substr(0, search.length);
  for (std::size_t at = findLiteral(literal, search.pivot, url, 0); at < url.size();
       at = findLiteral(literal, search.pivot, url, at + 1)) {
    Walk result = walk(pattern, url, at, endAnchored, false);
    if (result != Walk::kNoMatchHere) return result == Walk::kMatch;
  }
  return false;
}

bool globMatchesAtHostLabel(std::string_view pattern, std::string_view url, std::size_t hostBegin,
                            std::size_t hostEnd, bool endAnchored) {
  for (std::size_t at = hostBegin; at < hostEnd; ++at) {
    if (at == hostBegin || url[at - 1] == '.') {
      Walk result = walk(pattern, url, at, endAnchored, false);
      if (result != Walk::kNoMatchHere) return result == Walk::kMatch;
    }
  }
  return false;
}

}  // namespace adblock::engine
