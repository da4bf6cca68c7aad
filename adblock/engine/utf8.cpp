#include "engine/utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace adblock::engine {

namespace {

// Decodes one code point at text[i], advancing i; -1 for an invalid sequence.
long decodeOne(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int extra = 0;
  long value = 0;
  long minimum = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    extra = 1;
    value = lead & 0x1f;
    minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    extra = 2;
    value = lead & 0x0f;
    minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    extra = 3;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return -1;
  }
  if (i + static_cast<std::size_t>(extra) >= text.size()) return -1;
  for (int k = 1; k <= extra; ++k) {
    unsigned char next = byte(i + static_cast<std::size_t>(k));
    if ((next & 0xc0) != 0x80) return -1;
    value = (value << 6) | (next & 0x3f);
  }
  if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return -1;
  i += static_cast<std::size_t>(extra) + 1;
  return value;
}

// Whether none of the 16 * Parts bytes at text has its high bit set.
template <int Parts>
bool isAsciiBlock(const char* text) {
#if defined(__SSE2__)
  __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  for (int part = 1; part < Parts; ++part) {
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * part)));
  }
  return _mm_movemask_epi8(any) == 0;
#else
  std::uint64_t words[2 * Parts];
  std::memcpy(words, text, sizeof words);
  std::uint64_t any = 0;
  for (std::uint64_t word : words) any |= word;
  return (any & 0x8080808080808080ull) == 0;
#endif
}

bool isAsciiWord(const char* text) {
  std::uint64_t word;
  std::memcpy(&word, text, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // A hundred and twenty-eight ASCII bytes at a time, then sixteen, then eight: none has its high bit set.
    if (i + 128 <= text.size() && isAsciiBlock<8>(text.data() + i)) {
      i += 128;
      continue;
    }
    if (i + 16 <= text.size() && isAsciiBlock<1>(text.data() + i)) {
      i += 16;
      continue;
    }
    // Short of a block, the last sixteen or eight bytes are read as one, overlapping bytes checked already:
    // when they are ASCII, so is the rest.
    if (i + 16 > text.size() && text.size() >= 16 && isAsciiBlock<1>(text.data() + text.size() - 16)) {
      return true;
    }
    if (i + 8 > text.size() && text.size() >= 8 && isAsciiWord(text.data() + text.size() - 8)) return true;
    if (i + 8 <= text.size() && isAsciiWord(text.data() + i)) {
      i += 8;
      continue;
    }
    // ASCII runs dominate every text this library sees, so skip them without decoding.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    if (decodeOne(text, i) < 0) return false;
  }
  return true;
}

bool decodeUtf8(std::string_view text, std::vector<char32_t>& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    long value = decodeOne(text, i);
    if (value < 0) return false;
    out.push_back(static_cast<char32_t>(value));
  }
  return true;
}

}  // namespace adblock::engine
