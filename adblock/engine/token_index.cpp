#include "engine/token_index.h"

#include <algorithm>
#include <bit>

namespace adblock::engine {

std::uint64_t hashToken(std::string_view token) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : token) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

namespace {

std::uint64_t slotOf(std::uint64_t key) { return (key ^ (key >> 29)) * 0x9e3779b97f4a7c15ull >> 16; }

}  // namespace

TokenIndex::TokenIndex(std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs) {
  std::sort(pairs.begin(), pairs.end());
  values_.reserve(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i == 0 || pairs[i].first != pairs[i - 1].first) {
      keys_.push_back(pairs[i].first);
      groupStart_.push_back(static_cast<std::uint32_t>(values_.size()));
    }
    values_.push_back(pairs[i].second);
  }
  groupStart_.push_back(static_cast<std::uint32_t>(values_.size()));
  std::size_t size = std::bit_ceil(std::max<std::size_t>(8, keys_.size() * 2));
  mask_ = size - 1;
  slots_.assign(size, 0);
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    std::uint64_t slot = slotOf(keys_[k]) & mask_;
    while (slots_[slot] != 0) slot = (slot + 1) & mask_;
    slots_[slot] = static_cast<std::uint32_t>(k + 1);
  }
}

std::span<const std::uint32_t> TokenIndex::find(std::uint64_t key) const {
  if (slots_.empty()) return {};
  std::uint64_t slot = slotOf(key) & mask_;
  while (std::uint32_t entry = slots_[slot]) {
    if (keys_[entry - 1] == key) {
      return {values_.data() + groupStart_[entry - 1], groupStart_[entry] - groupStart_[entry - 1]};
    }
    slot = (slot + 1) & mask_;
  }
  return {};
}

}  // namespace adblock::engine
