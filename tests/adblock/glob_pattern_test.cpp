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

// Literal runs are compared several bytes at a time, so each case below moves the one byte that decides the
// answer across every place of a long pattern: the walk must stop exactly there.
TEST(PinnedPatternTest, DecidesAtEveryPlaceOfALongLiteral) {
  const std::string path = "/banners/advertisement-large.gif";
  const std::string url = "https://a.example" + path;
  const std::size_t start = url.size() - path.size();
  for (std::size_t i = 0; i < path.size(); ++i) {
    std::string changed = url;
    changed[start + i] = changed[start + i] == 'q' ? 'z' : 'q';
    EXPECT_FALSE(globMatchesAt(path, changed, start, true)) << changed;

    // A star absorbs the bytes the URL holds in its place, even a "*" of the URL's own.
    std::string starred = path.substr(0, i) + "*" + path.substr(i);
    std::string padded = url.substr(0, start + i) + "*x" + url.substr(start + i);
    EXPECT_TRUE(globMatchesAt(starred, padded, start, true)) << starred << " in " << padded;

    // A separator placeholder matches the URL's own "^" or "/", and not a letter.
    std::string separated = path;
    separated[i] = '^';
    for (char c : {'^', '/'}) {
      std::string withSeparator = url;
      withSeparator[start + i] = c;
      EXPECT_TRUE(globMatchesAt(separated, withSeparator, start, true))
          << separated << " in " << withSeparator;
    }
    std::string withLetter = url;
    withLetter[start + i] = 'q';
    EXPECT_FALSE(globMatchesAt(separated, withLetter, start, true)) << separated << " in " << withLetter;
  }
  EXPECT_TRUE(globMatchesAt(path, url, start, true));
  EXPECT_FALSE(globMatchesAt(path, url.substr(0, url.size() - 1), start, false));
}

}  // namespace
}  // namespace adblock::engine
