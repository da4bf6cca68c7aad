#include "engine/token_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace adblock::engine {

namespace {

// The words are read in little-endian order, so that the whole-word reads of a padded buffer and the byte
// copies of tokenKey see the same first bytes in the same places.
static_assert(std::endian::native == std::endian::little, "token keys read words little-endian");

std::uint64_t slotOf(std::uint64_t key) { return (key ^ (key >> 29)) * 0x9e3779b97f4a7c15ull >> 16; }

}  // namespace

std::uint64_t tokenKey(std::string_view token) {
  // A token of a word or more can be read in place; a shorter one is copied, as the key reads a whole word.
  if (token.size() >= 8) return tokenKeyInPaddedBuffer(token.data(), token.size());
  char word[8] = {};
  std::memcpy(word, token.data(), token.size());
  return tokenKeyInPaddedBuffer(word, token.size());
}

std::uint64_t quickTokenKey(std::string_view token) {
  if (token.size() >= 8) return quickTokenKey(token.data(), token.size());
  char word[8] = {};
  std::memcpy(word, token.data(), token.size());
  return quickTokenKey(word, token.size());
}

std::uint64_t hashName(std::string_view name) {
  std::uint64_t hash = kNameHashSeed;
  for (char c : name) hash = hashNameByte(hash, c);
  return hash;
}

std::uint64_t domainKey(std::string_view name, bool entity) {
  std::uint64_t hash = hashName(name);
  // The hash of name followed by ".*", without building that text.
  return entity ? hashNameByte(hashNameByte(hash, '.'), '*') : hash;
}

TokenIndex::TokenIndex(std::span<std::pair<std::uint64_t, std::uint32_t>> pairs) {
  std::sort(pairs.begin(), pairs.end());
  std::size_t keyCount = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) keyCount += i == 0 || pairs[i].first != pairs[i - 1].first;
  std::size_t size = std::bit_ceil(std::max<std::size_t>(8, keyCount * 2));
  mask_ = size - 1;
  slots_.assign(size, Slot{});
  // About eight bits per key keeps false positives near one in ten.
  keys_ = KeyFilter(keyCount, 8);
  values_.reserve(pairs.size());
  for (std::size_t i = 0; i < pairs.size();) {
    std::uint64_t key = pairs[i].first;
    auto begin = static_cast<std::uint32_t>(values_.size());
    for (; i < pairs.size() && pairs[i].first == key; ++i) values_.push_back(pairs[i].second);
    std::uint64_t slot = slotOf(key) & mask_;
    while (slots_[slot].count != 0) slot = (slot + 1) & mask_;
    slots_[slot] = {key, begin, static_cast<std::uint32_t>(values_.size()) - begin};
    keys_.add(key);
  }
}

std::span<const std::uint32_t> TokenIndex::probe(std::uint64_t key) const {
  std::uint64_t slot = slotOf(key) & mask_;
  while (slots_[slot].count != 0) {
    if (slots_[slot].key == key) return {values_.data() + slots_[slot].begin, slots_[slot].count};
    slot = (slot + 1) & mask_;
  }
  return {};
}

}  // namespace adblock::engine
