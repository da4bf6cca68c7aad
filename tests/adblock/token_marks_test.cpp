#include "engine/token_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/ascii.h"
#include "engine/token_index.h"

namespace adblock::engine {
namespace {

struct Marked {
  std::string lowered;
  std::vector<std::uint64_t> marks;
};

Marked marked(const std::string& text, MarkVectors vectors) {
  std::size_t blocks = (text.size() + kMarkBlock - 1) / kMarkBlock;
  Marked out{std::string(blocks * kMarkBlock, '\xff'), std::vector<std::uint64_t>(blocks, ~std::uint64_t{0})};
  lowerAndMarkTokens(text.data(), text.size(), out.lowered.data(), out.marks.data(), vectors);
  out.lowered.resize(text.size());
  return out;
}

// What the vector code must compute, a byte at a time.
Marked expected(const std::string& text) {
  Marked out{std::string(), std::vector<std::uint64_t>((text.size() + kMarkBlock - 1) / kMarkBlock, 0)};
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.lowered.push_back(toLowerAscii(text[i]));
    if (isTokenChar(text[i])) out.marks[i / kMarkBlock] |= std::uint64_t{1} << (i % kMarkBlock);
  }
  return out;
}

// Every byte value, at every place in a block and in partial blocks, whichever vectors the processor has: the
// bytes next to each range ("@" and "[" around the capitals, "/" and ":" around the digits, "$" and "&"
// around
// "%") and those above 0x7f, whose signed compares a vector range test can get wrong.
TEST(TokenMarksTest, VectorsMarkAndLowerLikeTheBytewiseRule) {
  std::mt19937 random(36);
  std::string everyByte;
  for (int c = 0; c < 256; ++c) everyByte.push_back(static_cast<char>(c));
  std::vector<std::string> texts{everyByte, "https://Ads.Example/Banner%2F300x250.GIF?Z=9&a=@[`{/:$&"};
  for (std::size_t length : {0u, 1u, 15u, 16u, 33u, 63u, 64u, 65u, 127u, 128u, 200u, 4100u}) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(random() & 0xff));
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    Marked want = expected(text);
    for (MarkVectors vectors : {MarkVectors::kWidest, MarkVectors::kBaseline}) {
      Marked got = marked(text, vectors);
      EXPECT_EQ(got.lowered, want.lowered) << text.size();
      EXPECT_EQ(got.marks, want.marks) << text.size();
    }
  }
}

}  // namespace
}  // namespace adblock::engine
