#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/huge_page_allocator.h"
#include "engine/key_filter.h"

namespace adblock::engine {

// Tokens are runs of letters, digits and "%"; both URLs and filter patterns are cut into them the same way.
constexpr bool isTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%' || (c >= 'A' && c <= 'Z');
}

// The key a token is stored and looked up under: its first and last eight bytes in lower case, and its
// length. A long URL holds hundreds of tokens, so the key costs the same whatever a token's length; two long
// tokens that share both ends and their length share a key, which only hands out a candidate that its
// pattern then rejects. Never 0, the key of the filters every request visits.
std::uint64_t tokenKey(std::string_view token);
// The same for a token in a buffer that stays readable for eight bytes after the token begins (a URL with
// its padding), read a whole word at a time. Inline, as a long URL keys every one of its tokens.
inline std::uint64_t tokenKeyInPaddedBuffer(const char* token, std::size_t length) {
  // Every token byte is a letter, a digit or "%", and setting bit 5 lowers the letters and keeps the others.
  constexpr std::uint64_t kLowerBits = 0x2020202020202020ull;
  std::uint64_t head, tail = 0;
  std::memcpy(&head, token, sizeof head);
  if (length < 8) head &= (std::uint64_t{1} << (8 * length)) - 1;
  if (length > 8) std::memcpy(&tail, token + length - 8, sizeof tail);
  std::uint64_t key = (head | kLowerBits) * 0x9e3779b97f4a7c15ull;
  key ^= ((tail | kLowerBits) + length) * 0xc2b2ae3d27d4eb4full;
  key ^= key >> 29;
  return key == 0 ? 1 : key;
}

// A cheaper key for the first look at a URL's far tokens, most of which no filter holds: the token's first
// eight bytes in lower case, and its length. token must stay readable for eight bytes, as for
// tokenKeyInPaddedBuffer.
inline std::uint64_t quickTokenKey(const char* token, std::size_t length) {
  std::uint64_t head;
  std::memcpy(&head, token, sizeof head);
  std::uint64_t used = length < 8 ? (std::uint64_t{1} << (8 * length)) - 1 : ~std::uint64_t{0};
  return ((head | 0x2020202020202020ull) & used) + length;
}
// The same for a token of a filter, which may end anywhere.
std::uint64_t quickTokenKey(std::string_view token);

// FNV-1a, for names that are compared exactly: host names and the class names and ids of pages.
inline constexpr std::uint64_t kNameHashSeed = 0xcbf29ce484222325ull;
inline std::uint64_t hashNameByte(std::uint64_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
}
std::uint64_t hashName(std::string_view name);

// The key a domain entry is stored under: the name, or the name with ".*" for an entity.
std::uint64_t domainKey(std::string_view name, bool entity);

// One bit of a 64-bit summary of a set of tokens. A filter keeps the bits of every token a matching URL must
// hold, so that one AND against the request's bits rejects most of the candidates the index hands out before
// any pattern is walked.
inline std::uint64_t tokenBit(std::uint64_t hash) { return 1ull << ((hash * 0x9e3779b97f4a7c15ull) >> 58); }

// An immutable multimap from 64-bit keys to filter numbers: the numbers sit in one array grouped by key, and
// an open-addressing table finds a key's group, so a lookup is a hash probe and a span.
class TokenIndex {
 public:
  TokenIndex() = default;
  // pairs: (key, filter number), in any order; they are sorted in place.
  explicit TokenIndex(std::span<std::pair<std::uint64_t, std::uint32_t>> pairs);

  std::span<const std::uint32_t> find(std::uint64_t key) const {
    return keys_.mayHold(key) ? probe(key) : std::span<const std::uint32_t>{};
  }
  bool empty() const { return values_.empty(); }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t begin = 0;
    std::uint32_t count = 0;  // 0 marks an empty slot
  };

  std::span<const std::uint32_t> probe(std::uint64_t key) const;

  HugePageVector<std::uint32_t> values_;
  HugePageVector<Slot> slots_;
  KeyFilter keys_;
  std::uint64_t mask_ = 0;
};

}  // namespace adblock::engine
