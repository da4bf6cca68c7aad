#include "engine/token_marks.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace adblock::engine {

namespace {

// Setting bit 5 of a letter lowers it and keeps a lower-case one, so a letter is found by one range test on
// the byte with bit 5 set, and lowered by setting that bit where the test holds. The range tests are signed
// byte compares: x lies in [first, first + count) when x + (0x80 - first) < count - 0x80.
constexpr char shiftFor(char first) { return static_cast<char>(0x80 - first); }
constexpr char limitFor(int count) { return static_cast<char>(count - 0x80); }

// Inlined into a caller built for the same vectors as markBlock, so that markBlock is inlined too and its
// constants are set up once for the whole text.
template <std::uint64_t (*markBlock)(const char*, char*)>
[[gnu::always_inline]] inline void markBlocks(const char* text, std::size_t length, char* lowered,
                                              std::uint64_t* marks) {
  std::size_t whole = length / kMarkBlock;
  for (std::size_t block = 0; block < whole; ++block) {
    marks[block] = markBlock(text + block * kMarkBlock, lowered + block * kMarkBlock);
  }
  if (whole * kMarkBlock < length) {
    // The last, partial block is read from a copy, zero past the end.
    char rest[kMarkBlock] = {};
    std::memcpy(rest, text + whole * kMarkBlock, length - whole * kMarkBlock);
    marks[whole] = markBlock(rest, lowered + whole * kMarkBlock);
  }
}

#if defined(__x86_64__)

std::uint64_t markBlockSse2(const char* text, char* lowered) {
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i letterShift = _mm_set1_epi8(shiftFor('a')), letterLimit = _mm_set1_epi8(limitFor(26));
  const __m128i digitShift = _mm_set1_epi8(shiftFor('0')), digitLimit = _mm_set1_epi8(limitFor(10));
  const __m128i percent = _mm_set1_epi8('%');
  std::uint64_t marks = 0;
  for (std::size_t part = 0; part < kMarkBlock; part += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + part));
    __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(bytes, caseBit), letterShift), letterLimit);
    __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(bytes, digitShift), digitLimit);
    __m128i token = _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(bytes, percent));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lowered + part),
                     _mm_or_si128(bytes, _mm_and_si128(letter, caseBit)));
    marks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(token))} << part;
  }
  return marks;
}

__attribute__((target("avx2"))) std::uint64_t markBlockAvx2(const char* text, char* lowered) {
  const __m256i caseBit = _mm256_set1_epi8(0x20);
  const __m256i letterShift = _mm256_set1_epi8(shiftFor('a')), letterLimit = _mm256_set1_epi8(limitFor(26));
  const __m256i digitShift = _mm256_set1_epi8(shiftFor('0')), digitLimit = _mm256_set1_epi8(limitFor(10));
  const __m256i percent = _mm256_set1_epi8('%');
  std::uint64_t marks = 0;
  for (std::size_t part = 0; part < kMarkBlock; part += 32) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + part));
    __m256i letter =
        _mm256_cmpgt_epi8(letterLimit, _mm256_add_epi8(_mm256_or_si256(bytes, caseBit), letterShift));
    __m256i digit = _mm256_cmpgt_epi8(digitLimit, _mm256_add_epi8(bytes, digitShift));
    __m256i token = _mm256_or_si256(_mm256_or_si256(letter, digit), _mm256_cmpeq_epi8(bytes, percent));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lowered + part),
                        _mm256_or_si256(bytes, _mm256_and_si256(letter, caseBit)));
    marks |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(token))} << part;
  }
  return marks;
}

void markTextSse2(const char* text, std::size_t length, char* lowered, std::uint64_t* marks) {
  markBlocks<markBlockSse2>(text, length, lowered, marks);
}

__attribute__((target("avx2"))) void markTextAvx2(const char* text, std::size_t length, char* lowered,
                                                  std::uint64_t* marks) {
  markBlocks<markBlockAvx2>(text, length, lowered, marks);
}

bool hasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

#else

std::uint64_t markBlockBytewise(const char* text, char* lowered) {
  std::uint64_t marks = 0;
  for (std::size_t i = 0; i < kMarkBlock; ++i) {
    char c = text[i];
    auto folded = static_cast<char>(c | 0x20);
    bool letter = folded >= 'a' && folded <= 'z';
    lowered[i] = letter ? folded : c;
    if (letter || (c >= '0' && c <= '9') || c == '%') marks |= std::uint64_t{1} << i;
  }
  return marks;
}

#endif

}  // namespace

void lowerAndMarkTokens(const char* text, std::size_t length, char* lowered, std::uint64_t* marks,
                        [[maybe_unused]] MarkVectors vectors) {
#if defined(__x86_64__)
  if (vectors == MarkVectors::kWidest && hasAvx2()) {
    markTextAvx2(text, length, lowered, marks);
  } else {
    markTextSse2(text, length, lowered, marks);
  }
#else
  markBlocks<markBlockBytewise>(text, length, lowered, marks);
#endif
}

}  // namespace adblock::engine
