#include "engine/glob_pattern.h"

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

}  // namespace

bool globMatchesAt(std::string_view pattern, std::string_view url, std::size_t start, bool endAnchored) {
  return walk(pattern, url, start, endAnchored, false);
}

bool globMatchesAnywhere(std::string_view pattern, std::string_view url, bool endAnchored) {
  // Jump straight to the first place where the pattern's leading literal occurs.
  std::size_t literalLength = pattern.find_first_of("*^");
  if (literalLength == std::string_view::npos) literalLength = pattern.size();
  if (literalLength == 0) return walk(pattern, url, 0, endAnchored, true);
  std::string_view literal = pattern.substr(0, literalLength);
  std::size_t at = url.find(literal);
  while (at != std::string_view::npos) {
    if (walk(pattern, url, at, endAnchored, false)) return true;
    at = url.find(literal, at + 1);
  }
  return false;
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
