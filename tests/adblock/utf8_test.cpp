#include "engine/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace adblock::engine {
namespace {

// The check passes runs of ASCII a block at a time: one sequence at each place around the block sizes must
// still be read, a letter of two bytes passing and a stray continuation byte or a cut sequence failing.
TEST(Utf8Test, OneSequenceAnywhereInALongAsciiText) {
  constexpr std::size_t kLength = 300;
  for (std::size_t at = 0; at < kLength; ++at) {
    std::string letter(kLength, 'a');
    letter.replace(at, 1, "\xc3\xa9");
    EXPECT_TRUE(isValidUtf8(letter)) << at;
    std::string stray(kLength, 'a');
    stray[at] = '\x80';
    EXPECT_FALSE(isValidUtf8(stray)) << at;
    std::string cut(at + 1, 'a');
    cut.back() = '\xc3';
    EXPECT_FALSE(isValidUtf8(cut)) << at;
  }
}

}  // namespace
}  // namespace adblock::engine
