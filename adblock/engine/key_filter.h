#pragma once

#include <cstdint>
#include <vector>

namespace adblock::engine {

// A quick check of whether a set of 64-bit keys may hold a key: one bit per key in a table of about
// bitsPerKey bits for each key of the set. It never turns away a key of the set, and lets through about one
// other key in bitsPerKey. Most tokens of a URL are in no index, and this turns them away before any probe.
class KeyFilter {
 public:
  KeyFilter() = default;
  KeyFilter(std::size_t keyCount, std::size_t bitsPerKey);

  void add(std::uint64_t key);
  bool mayHold(std::uint64_t key) const {
    std::uint64_t bit = bitOf(key) & bitMask_;
    return (bits_[bit / 64] & (1ull << (bit % 64))) != 0;
  }

 private:
  static std::uint64_t bitOf(std::uint64_t key) { return (key ^ (key >> 33)) * 0xff51afd7ed558ccdull >> 20; }

  // Never empty, so that a lookup needs no check first: a filter of no keys is one clear word.
  std::vector<std::uint64_t> bits_ = std::vector<std::uint64_t>(1, 0);
  std::uint64_t bitMask_ = 63;
};

}  // namespace adblock::engine
