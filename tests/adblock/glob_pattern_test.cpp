#include "engine/glob_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace adblock::engine {
namespace {

struct FloatingCase {
  std::string pattern;
  std::string url;
  bool endAnchored;
  bool matches;
};

class FloatingPatternTest : public ::testing::TestWithParam<FloatingCase> {};

// The search hunts for the literal's least common byte and steps back to where the literal would start, so
// the cases put the literal at both ends of the URL, make the first occurrence fail the rest of the pattern,
// and give literals longer than the search plan holds.
TEST_P(FloatingPatternTest, FindsEveryPlaceTheLiteralStarts) {
  const FloatingCase& c = GetParam();
  EXPECT_EQ(globMatchesAnywhere(c.pattern, c.url, c.endAnchored, literalSearchOf(c.pattern)), c.matches)
      << c.pattern << " in " << c.url;
}

const std::string kLongLiteral = "/" + std::string(300, 'a') + "q";

INSTANTIATE_TEST_SUITE_P(
    Table, FloatingPatternTest,
    ::testing::Values(FloatingCase{"/qz.js", "https://a.example/qz.js", false, true},
                      FloatingCase{"https://a.example/qz.js", "https://a.example/qz.js", true, true},
                      FloatingCase{"https://a.example/qz.jsx", "https://a.example/qz.js", false, false},
                      FloatingCase{"zq/", "zq/https://a.example/", false, true},
                      FloatingCase{"/ads/*banner", "https://a.example/ads/x/ads/banner", false, true},
                      FloatingCase{"/ads/^", "https://a.example/ads/x/ads/", true, true},
                      FloatingCase{"/ads/^x", "https://a.example/ads/y/ads/?x", false, true},
                      FloatingCase{"/ads/^x", "https://a.example/ads/y/ads/x", false, false},
                      FloatingCase{"^ads^", "https://ads.example/", false, false},
                      FloatingCase{"^ads.", "https://ads.example/", false, true},
                      FloatingCase{kLongLiteral, "https://a.example" + kLongLiteral, true, true},
                      FloatingCase{kLongLiteral, "https://a.example" + kLongLiteral.substr(0, 290) + "q",
                                   false, false},
                      FloatingCase{"", "https://a.example/", true, true}));

}  // namespace
}  // namespace adblock::engine
