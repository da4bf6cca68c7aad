/*
 * Checks the engine's regular expressions: which patterns compile, what they match, and that hard
 * inputs still get the right answer. A pattern goes through Regex::compile, whose result is tested
 * before use, and then search() receives the text twice, as it stands and in lower case. Two
 * tables feed the same parameterized test with small cases, while the separate tests build texts
 * too long or too regular to write out. Where such a text is already lower case, it is passed for
 * both arguments.
 */
#include "engine/regex.h"

#include <gtest/gtest.h>

#include <string>

namespace adblock::engine {
namespace {

struct RegexCase {
  // Written as a C++ literal, so each backslash of the expression is doubled: "\\d" reaches the
  // compiler of the expression as \d.
  const char* pattern;
  // Ends at its first NUL byte, being a C string. Escapes such as "\xc3\xa9" put in single bytes,
  // here the two of one UTF-8 letter.
  const char* text;
  // Passed to compile(), not to search(): the choice belongs to the compiled expression.
  bool caseSensitive;
  bool expected;
};

// Serves both tables below. The plain TESTs share its name but not the class, and they don't clash
// with the parameterized ones, which are registered with a prefix, as in "Table/RegexTest".
class RegexTest : public ::testing::TestWithParam<RegexCase> {};

// Folds A to Z only and leaves other bytes alone, so UTF-8 letters survive and the result has the
// length of the input: byte k of one is byte k of the other, whatever the locale.
std::string lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

TEST_P(RegexTest, Searches) {
  const RegexCase& c = GetParam();
  auto regex = Regex::compile(c.pattern, c.caseSensitive);
  // Ends the case when the pattern is refused, as the next line dereferences the result.
  ASSERT_TRUE(regex) << c.pattern;
  // Both forms are needed: "^AB" compiled as case-sensitive must match "ABc" but not "abc", which
  // the lowered text alone could not tell apart.
  EXPECT_EQ(regex->search(c.text, lower(c.text)), c.expected) << c.pattern << " on " << c.text;
}

// Several rows sit right on a limit: "\\w{30,}" gets a host of exactly 30 letters, and "{8,10}$"
// gets 8 digits. "a{,2}" has no lower count and is read as plain text. In the last two rows the
// groups can divide the run of "a" in exponentially many ways, all of which fail, so a matcher
// that tries them one after another would not finish.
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

// Where a matcher could read the lists' expressions differently: the ends of the text, case, what "." and
// the class escapes hold (bytes, not characters), counted repeats, empty sets, and the lists' own patterns.
INSTANTIATE_TEST_SUITE_P(
    Meaning, RegexTest,
    ::testing::Values(
        // "^" and "$" are the ends of the whole text, never of a line.
        RegexCase{"a$", "a\n", false, false}, RegexCase{"^b", "a\nb", false, false},
        RegexCase{"(?:^|\\/)ad", "x/ad", false, true}, RegexCase{"x^", "x", false, false},
        RegexCase{"$x", "x", false, false}, RegexCase{"a|^b", "cb", false, false},
        // "." is any byte but CR and LF, the bytes of a UTF-8 letter one by one.
        RegexCase{"a.b", "a\rb", false, false}, RegexCase{"a.b", "a\nb", false, false},
        RegexCase{"a.b", "a\tb", false, true}, RegexCase{"^caf.$", "caf\xc3\xa9", false, false},
        RegexCase{"^caf..$", "caf\xc3\xa9", false, true},
        RegexCase{"^.{4}$", "\xc3\xa9\xc3\xa9", false, true}, RegexCase{"[^a]", "\xff", false, true},
        RegexCase{"^\\W$", "\xc3", false, true},
        // Class escapes are ASCII sets; "\s" holds the vertical tab too.
        RegexCase{"a\\sb", "a\vb", false, true}, RegexCase{"a\\Sb", "a\vb", false, false},
        RegexCase{"\\d", "\xd9\xa3", false, false}, RegexCase{"^[\\w-]+$", "a-b_c9", false, true},
        RegexCase{"^[\\W\\d]+$", "-9", false, true}, RegexCase{"[^\\s\\S]", "anything", false, false},
        RegexCase{"a|[^\\s\\S]", "a", false, true}, RegexCase{"[]a]", "]", false, true},
        RegexCase{"[a-]", "-", false, true}, RegexCase{"[\\b]", "\b", false, true},
        RegexCase{"[.]", "x", false, false}, RegexCase{"[$^]", "^", false, true},
        // A word boundary looks at ASCII word bytes only.
        RegexCase{"caf\\b", "caf\xc3\xa9", false, true}, RegexCase{"\\Bd", "add", false, true},
        RegexCase{"^\\b", "", false, false}, RegexCase{"^\\B$", "", false, true},
        // Case: letters of the pattern fold unless the filter matches case; classes fold before negation.
        RegexCase{"\\x41", "a", false, true}, RegexCase{"\\x41", "a", true, false},
        RegexCase{"[^a]", "A", false, false}, RegexCase{"[^a]", "A", true, true},
        RegexCase{"^[a-c]+$", "AbC", false, true}, RegexCase{"\\/Ad\\/", "/aD/", false, true},
        RegexCase{"[_-z]", "A", false, true}, RegexCase{"[_-z]", "A", true, false},
        // Counted repeats, exact, open and empty, greedy or lazy alike.
        RegexCase{"^a{3}$", "aaa", false, true}, RegexCase{"^a{3}$", "aaaa", false, false},
        RegexCase{"^a{2,3}$", "aaaa", false, false}, RegexCase{"^a{2,}$", "aaaaaaa", false, true},
        RegexCase{"^a{0}$", "", false, true}, RegexCase{"^(?:ab){2,3}?$", "ababab", false, true},
        RegexCase{"^a+?$", "aaa", false, true}, RegexCase{"^(?:)*$", "", false, true},
        RegexCase{"^(?:a|b){1000}$", "ab", false, false},
        // The runs of bytes a match holds are looked for in order, apart, and at the ends where anchored.
        RegexCase{"^abc$", "abc", false, true}, RegexCase{"^abc$", "abcabc", false, false},
        RegexCase{"^abc$", "xabc", false, false}, RegexCase{"^ab.*ab$", "ab", false, false},
        RegexCase{"^ab.*ab$", "abab", false, true}, RegexCase{"^ab.*ab$", "abxab", false, true},
        RegexCase{"ab.*ba", "aba", false, false}, RegexCase{"ab.*ba", "abba", false, true},
        RegexCase{"a.*a", "A-a", false, true}, RegexCase{"x\\.*\\.y", "x.y", false, true},
        RegexCase{"ab(?:c)?d", "abcd", false, true}, RegexCase{"ab(?:c)?d", "abd", false, true},
        RegexCase{"abc$", "abcabc", false, true}, RegexCase{"^abc", "abcabc", false, true},
        RegexCase{"^AB", "ABc", true, true}, RegexCase{"^AB", "abc", true, false},
        RegexCase{"^Ab.c$", "aBxC", false, true}, RegexCase{"b$|^a", "xa", false, false},
        // The lists' own expressions.
        RegexCase{"^https?:\\/\\/s3\\.*\\.amazonaws\\.com\\/[a-f0-9]{45,}\\/[a-f,0-9]{8,10}$",
                  "https://s3.amazonaws.com/0123456789abcdef0123456789abcdef0123456789abc/0a1b2c3d4e", false,
                  true},
        RegexCase{"^https?:\\/\\/s3\\.*\\.amazonaws\\.com\\/[a-f0-9]{45,}\\/[a-f,0-9]{8,10}$",
                  "https://s3.amazonaws.com/0123456789abcdef0123456789abcdef0123456789ab/0a1b2c3d4e", false,
                  false},
        RegexCase{"^https?:\\/\\/s3\\.*\\.amazonaws\\.com\\/[a-f0-9]{45,}\\/[a-f,0-9]{8,10}$",
                  "https://s3....amazonaws.com/0123456789abcdef0123456789abcdef0123456789abc/0a1b,c3d4e",
                  false, true},
        RegexCase{"^https?:\\/\\/s3\\.*\\.amazonaws\\.com\\/[a-f0-9]{45,}\\/[a-f,0-9]{8,10}$",
                  "https://s3.amazonaws.com/0123456789abcdef0123456789abcdef0123456789abc/0a1b2c3d4e5", false,
                  false},
        RegexCase{"(https?:\\/\\/)104\\.154\\..{100,}",
                  "https://104.154.1.1/"
                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                  false, true},
        RegexCase{"(https?:\\/\\/)104\\.154\\..{100,}",
                  "https://104.154.1.1/"
                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                  false, false},
        RegexCase{"(https?:\\/\\/)\\w{30,}\\.me\\/\\w{30,}\\.",
                  "https://abcdefghijabcdefghijabcdefghij.me/abcdefghijabcdefghijabcdefghij.js", false, true},
        RegexCase{"(https?:\\/\\/)\\w{30,}\\.me\\/\\w{30,}\\.",
                  "https://abcdefghijabcdefghijabcdefghi.me/abcdefghijabcdefghijabcdefghij.js", false, false},
        RegexCase{"^https?:\\/\\/.*\\.(club|news|live|online|store|top|today)\\/.*",
                  "https://cdn.a.b.today/x", false, true},
        RegexCase{"^https?:\\/\\/.*\\.(club|news|live|online|store|top|today)\\/.*",
                  "https://x.example/?u=a.topx/", false, false},
        RegexCase{"^https?:\\/\\/.*\\/[a-z0-9A-Z_]{2,15}\\.(php|jx|jsx|1ph|jsf|jz|jsm|j$)",
                  "https://x.example/a/b/loader_01.j", false, true},
        RegexCase{"^https?:\\/\\/.*\\/[a-z0-9A-Z_]{2,15}\\.(php|jx|jsx|1ph|jsf|jz|jsm|j$)",
                  "https://x.example/a/b/loader_0123456789.js", false, false}));

// A refusal shows as an empty result from compile(). The list covers lookaround, back references,
// named groups, unclosed or stray brackets, repeats with nothing to repeat, a reversed range and a
// lone backslash. EXPECT rather than ASSERT lets the loop go on and report each pattern that
// compiles.
TEST(RegexTest, UnsupportedConstructsDoNotCompile) {
  // "x{2000}" is refused for its count, while the tables accept a count of 1000. "[\xc3\xa9]"
  // would be a set of two bytes here, matching either half of the letter instead of the letter.
  for (const char* pattern : {"(?=a)", "(?!a)", "(?<=a)b", "(a)\\1", "\\p{L}", "[", "(", "a)", "*a", "a**",
                              "[b-a]", "\\", "x{2000}", "[\xc3\xa9]", "(?<name>a)", "\\cA"}) {
    EXPECT_FALSE(Regex::compile(pattern, false)) << pattern;
  }
}

// Repeats nested in counted repeats keep their meaning however far their counts multiply, and the size limit
// still counts every copy.
TEST(RegexTest, NestedCountedRepeats) {
  // 40 rounds of 30 make 1200 the only length that matches, so the text with one "a" removed must
  // fail.
  auto exact = Regex::compile("^(?:a{30}){40}$", false);
  ASSERT_TRUE(exact);
  std::string text(1200, 'a');
  EXPECT_TRUE(exact->search(text, text));
  text.pop_back();
  EXPECT_FALSE(exact->search(text, text));

  // Both counts are open: at least 50 units, each of at least 20 "ab" pairs and a closing "c". A
  // matcher has to keep the inner count apart from the outer one and start it afresh after every
  // "c".
  auto open = Regex::compile("^(?:(?:ab){20,}c){50,}$", false);
  ASSERT_TRUE(open);
  auto unit = [](int pairs) {
    std::string text;
    for (int k = 0; k < pairs; ++k) text += "ab";
    return text + "c";
  };
  std::string units;
  // The units hold 20, 21 and 22 pairs in turn, so their lengths differ and the outer count cannot
  // be derived from the length of the text.
  for (int i = 0; i < 49; ++i) units += unit(20 + i % 3);
  // 49 units are one short of the outer minimum.
  EXPECT_FALSE(open->search(units, units));
  // There are 50 units now, but the last has 19 pairs, and the surplus pairs of earlier units must
  // not make up for it.
  EXPECT_FALSE(open->search(units + unit(19), units + unit(19)));
  EXPECT_TRUE(open->search(units + unit(20), units + unit(20)));

  // The counts multiply to 19000 copies here and 20000 below, and the size limit lies between the
  // two. Each count is acceptable by itself, so the refusal comes from their product.
  EXPECT_TRUE(Regex::compile("^(?:a{1000}){19}$", false));
  EXPECT_FALSE(Regex::compile("^(?:a{1000}){20}$", false));
}

// The match lies past a long run that fails: a matcher that gives up after a number of steps lets such a URL
// through.
TEST(RegexTest, MatchPastALongFailingRun) {
  auto regex = Regex::compile("\\w{30,}\\.me\\/", false);
  ASSERT_TRUE(regex);
  // The 30000 "a" satisfy "\\w{30,}" from nearly every start, yet "-" follows them instead of
  // ".me/". Only the 40 "b" after it lead to a match.
  std::string text = "https://x.example/" + std::string(30000, 'a') + "-" + std::string(40, 'b') + ".me/x.js";
  EXPECT_TRUE(regex->search(text, text));
  // The tail ".me/x.js" has 8 bytes, so this replaces its first dot. "_" is a word byte and merely
  // lengthens the run, which leaves no ".me/" in the text.
  text.replace(text.size() - 8, 1, "_");
  EXPECT_FALSE(regex->search(text, text));
}

TEST(RegexTest, HugeInputsStayBounded) {
  // Each "a" can go through either of two equal branches, and the run can be shared among three
  // groups in many ways. With no "b" in the text all of them fail, so the work must not grow with
  // their number.
  auto regex = Regex::compile("(a|a)*(a|a)*(a|a)*b", false);
  ASSERT_TRUE(regex);
  std::string text(32768, 'a');
  EXPECT_FALSE(regex->search(text, text));
}

}  // namespace
}  // namespace adblock::engine
