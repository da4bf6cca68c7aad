#include "engine/token_index.h"

#include <algorithm>
#include <bit>

namespace adblock::engine {

std::uint64_t hashToken(std::string_view token) {
  std::uint64_t hash = kTokenHashSeed;
  for (char c : token) hash = hashTokenByte(hash, c);
  return hash;
}

std::uint64_t domainKey(std::string_view name, bool entity) {
  std::uint64_t hash = hashToken(name);
  // The hash of name followed by ".*", without building that text.
  return entity ? hashTokenByte(hashTokenByte(hash, '.'), '*') : hash;
}

namespace {

std::uint64_t slotOf(std::uint64_t key) { return (key ^ (key >> 29)) * 0x9e3779b97f4a7c15ull >> 16; }
std::uint64_t bitOf(std::uint64_t key) { return (key ^ (key >> 33)) * 0xff51afd7ed558ccdull >> 20; }

}  // namespace

TokenIndex::TokenIndex(std::span<std::pair<std::uint64_t, std::uint32_t>> pairs) {
  std::sort(pairs.begin(), pairs.end());
  std::size_t keyCount = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) keyCount += i == 0 || pairs[i].first != pairs[i - 1].first;
  std::size_t size = std::bit_ceil(std::max<std::size_t>(8, keyCount * 2));
  mask_ = size - 1;
  slots_.assign(size, Slot{});
  // About eight bits per key keeps false positives near one in ten.
  std::size_t bitCount = std::bit_ceil(std::max<std::size_t>(512, keyCount * 8));
  bitMask_ = bitCount - 1;
  bits_.assign(bitCount / 64, 0);
  values_.reserve(pairs.size());
  for (std::size_t i = 0; i < pairs.size();) {
    std::uint64_t key = pairs[i].first;
    auto begin = static_cast<std::uint32_t>(values_.size());
    for (; i < pairs.size() && pairs[i].first == key; ++i) values_.push_back(pairs[i].second);
    std::uint64_t slot = slotOf(key) & mask_;
    while (slots_[slot].count != 0) slot = (slot + 1) & mask_;
    slots_[slot] = {key, begin, static_cast<std::uint32_t>(values_.size()) - begin};
    std::uint64_t bit = bitOf(key) & bitMask_;
    bits_[bit / 64] |= 1ull << (bit % 64);
  }
}

std::span<const std::uint32_t> TokenIndex::find(std::uint64_t key) const {
  if (values_.empty()) return {};
  std::uint64_t bit = bitOf(key) & bitMask_;
  if ((bits_[bit / 64] & (1ull << (bit % 64))) == 0) return {};
  std::uint64_t slot = slotOf(key) & mask_;
  while (slots_[slot].count != 0) {
    if (slots_[slot].key == key) return {values_.data() + slots_[slot].begin, slots_[slot].count};
    slot = (slot + 1) & mask_;
  }
  return {};
}

}  // namespace adblock::engine
