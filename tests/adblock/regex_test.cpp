#include "engine/regex.h"

#include <gtest/gtest.h>

#include <string>

namespace adblock::engine {
namespace {

struct RegexCase {
  const char* pattern;
  const char* text;
  bool caseSensitive;
  bool expected;
};

class RegexTest : public ::testing::TestWithParam<RegexCase> {};

std::string lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

TEST_P(RegexTest, Searches) {
  const RegexCase& c = GetParam();
  auto regex = Regex::compile(c.pattern, c.caseSensitive);
  ASSERT_TRUE(regex) << c.pattern;
  EXPECT_EQ(regex->search(c.text, lower(c.text)), c.expected) << c.pattern << " on " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegexTest,
    ::testing::Values(
        RegexCase{"^https?:\\/\\/(35|104)\\.(\\d){1,3}\\.", "https://104.12.3.4/", false, true},
        RegexCase{"^https?:\\/\\/(35|104)\\.(\\d){1,3}\\.", "https://105.12.3.4/", false, false},
        RegexCase{"(https?:\\/\\/)104\\.154\\..{100,}", "https://104.154.1.1/short", false, false},
        RegexCase{"\\w{30,}\\.me\\/", "https://abcdefghijabcdefghijabcdefghij.me/x", false, true},
        RegexCase{"[a-f,0-9]{8,10}$", "x/12345678", false, true}, RegexCase{"[^a-z]+$", "abc", false, false},
        RegexCase{"\\bad\\b", "/ad/", false, true}, RegexCase{"\\bad\\b", "/bad/", false, false},
        RegexCase{"\\Bad", "/bad/", false, true}, RegexCase{"a|b|c", "xxc", false, true},
        RegexCase{"^(?:ab)+$", "ababab", false, true}, RegexCase{"^(?:ab)+$", "ababa", false, false},
        RegexCase{"x{2}y?z*", "axxq", false, true}, RegexCase{"[A-Z]{3}", "abc", false, true},
        RegexCase{"[A-Z]{3}", "abc", true, false}, RegexCase{"\\x41\\/", "A/", true, true},
        RegexCase{"a{,2}", "a{,2}", false, true}, RegexCase{"^$", "", false, true},
        RegexCase{"(a*)*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", false, false},
        RegexCase{"(a|aa)+$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false, false}));

TEST(RegexTest, UnsupportedConstructsDoNotCompile) {
  for (const char* pattern : {"(?=a)", "(?!a)", "(?<=a)b", "(a)\\1", "\\p{L}", "[", "(", "a)", "*a", "a**",
                              "[b-a]", "\\", "x{2000}", "[\xc3\xa9]", "(?<name>a)", "\\cA"}) {
    EXPECT_FALSE(Regex::compile(pattern, false)) << pattern;
  }
}

TEST(RegexTest, HugeInputsStayBounded) {
  auto regex = Regex::compile("(a|a)*(a|a)*(a|a)*b", false);
  ASSERT_TRUE(regex);
  std::string text(32768, 'a');
  EXPECT_FALSE(regex->search(text, text));
}

}  // namespace
}  // namespace adblock::engine
