#include <gtest/gtest.h>

#include <string>

#include "engine/token_index.h"

namespace adblock::engine {
namespace {

// Filters are stored under the keys of their pattern's tokens and found by the keys of a URL's tokens, which
// are read whole words at a time from a padded buffer: both ways must agree for every length and case, or a
// filter is never found.
TEST(TokenKeyTest, PatternAndUrlTokensGetTheSameKey) {
  const std::string letters = "AdServer2024%2Fbanner0123456789";
  for (std::size_t length = 1; length <= 24; ++length) {
    std::string token = letters.substr(0, length);
    std::string lowered = token;
    for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // The URL's bytes after the token are other bytes, which the key must not see.
    std::string buffer = lowered + "&next=TOKEN";
    EXPECT_EQ(tokenKey(token), tokenKeyInPaddedBuffer(buffer.data(), length)) << token;
    EXPECT_EQ(tokenKey(token), tokenKey(lowered)) << token;
    EXPECT_NE(tokenKey(token), 0u) << token;
  }
}

TEST(TokenKeyTest, NeighbouringTokensGetDifferentKeys) {
  const char* tokens[] = {"ad",
                          "da",
                          "ads",
                          "ad1",
                          "abcdefgh",
                          "abcdefghi",
                          "abcdefghij",
                          "abcdefghijklmnop",
                          "abcdefghijklmnoq",
                          "bbcdefghijklmnop",
                          "%2f",
                          "2f"};
  for (const char* a : tokens) {
    for (const char* b : tokens) {
      if (std::string(a) != b) {
        EXPECT_NE(tokenKey(a), tokenKey(b)) << a << " " << b;
      }
    }
  }
}

}  // namespace
}  // namespace adblock::engine
