/*
 * Rounds the table up to a power of two of at least 512 bits, so that a mask can pick the bit each
 * key sets.
 */
#include "engine/key_filter.h"

#include <algorithm>
#include <bit>

namespace adblock::engine {

KeyFilter::KeyFilter(std::size_t keyCount, std::size_t bitsPerKey) {
  std::size_t bitCount = std::bit_ceil(std::max<std::size_t>(512, keyCount * bitsPerKey));
  bitMask_ = bitCount - 1;
  bits_.assign(bitCount / 64, 0);
}

void KeyFilter::add(std::uint64_t key) {
  std::uint64_t bit = bitOf(key) & bitMask_;
  bits_[bit / 64] |= 1ull << (bit % 64);
}

}  // namespace adblock::engine
