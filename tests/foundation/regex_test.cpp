/*
 * Checks that foundation::Regex, given a JavaScript pattern and its flags, finds and replaces what
 * JavaScript would, and throws FormatError for input it will not run. Tests of a single search
 * feed tables of cases to expectConforms(), which builds a Regex per row and compares the text of
 * its first match. Replacement has a table of its own, and positions, groups and errors are
 * checked directly. Many rows sit where PCRE2's own syntax or defaults differ from JavaScript's,
 * so a row that looks redundant may guard a separate translation step. The tests share no state
 * and run in any order.
 */
#include "foundation/regex.h"
#include "foundation/errors.h"

#include <gtest/gtest.h>
#include <QString>

#include <optional>
#include <vector>

namespace {

using foundation::Regex;

// What JavaScript's /pattern/flags.exec(subject) gives as the whole match (nothing for null).
struct Case {
  // Read up to the terminating zero, so a NUL has to be spelled as an escape. In a raw string such
  // as uR"([\x00-\x20\x7f\\])" the backslashes reach Regex unread by the C++ compiler.
  const char16_t* pattern;
  const char16_t* flags;
  QString subject;
  // No value means no match at all, which differs from an empty string, the result of a match of
  // zero length.
  std::optional<QString> match;
};

// The failure message names pattern, flags and subject, because a failed EXPECT_EQ does not end
// the loop and its line number is the same for each row.
void expectConforms(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const QString pattern = QString::fromUtf16(c.pattern);
    const auto found = Regex(pattern, QString::fromUtf16(c.flags)).match(c.subject);
    const std::optional<QString> actual = found ? std::optional(found->captured()) : std::nullopt;
    EXPECT_EQ(actual, c.match) << "/" << pattern.toStdString() << "/"
                               << QString::fromUtf16(c.flags).toStdString() << " on \""
                               << c.subject.toStdString() << "\"";
  }
}

// Takes a single UTF-16 unit, so it names invisible characters up to U+FFFF by number; a character
// beyond that needs a surrogate pair and is written as a literal.
QString one(char16_t unit) { return QString(QChar(unit)); }

// U+FEFF counts as white space in JavaScript, U+0085 and U+200B do not. Inside brackets \s and \S
// must keep their meaning beside other members and under negation: [^\Sa]+ on "a \t" skips the "a"
// and takes " \t". A hyphen next to \s is a literal, never a range, so [\s-_] accepts "-" and
// [_-\s] still accepts U+3000, while [\s_-] rejects "^".
TEST(Regex, WhiteSpaceIsJavaScriptsWhiteSpace) {
  expectConforms({
      {uR"(\s)", u"", one(0xFEFF), one(0xFEFF)},
      {uR"(\s)", u"", one(0x00A0), one(0x00A0)},
      {uR"(\s)", u"", one(0x2003), one(0x2003)},
      {uR"(\s)", u"", one(0x3000), one(0x3000)},
      {uR"(\s)", u"", one(0x2028), one(0x2028)},
      {uR"(\s)", u"", one(0x0B), one(0x0B)},
      {uR"(\s)", u"", one(0x0085), std::nullopt},
      {uR"(\s)", u"", one(0x200B), std::nullopt},
      {uR"(\S+)", u"", one(0x3000) + QStringLiteral("ab") + one(0xFEFF), QStringLiteral("ab")},
      {uR"([\s])", u"", QStringLiteral("x") + one(0x2029), one(0x2029)},
      {uR"([^\s])", u"", one(0xFEFF) + QStringLiteral("x"), QStringLiteral("x")},
      {uR"([\S])", u"", QStringLiteral(" y"), QStringLiteral("y")},
      {uR"([^\S])", u"", QStringLiteral("x") + one(0x00A0), one(0x00A0)},
      {uR"([\sa]+)", u"", QStringLiteral("b a") + one(0x3000) + QStringLiteral("a"),
       QStringLiteral(" a") + one(0x3000) + QStringLiteral("a")},
      {uR"([^\sa])", u"", QStringLiteral(" ab"), QStringLiteral("b")},
      {uR"([\Sa]+)", u"", QStringLiteral(" xa "), QStringLiteral("xa")},
      {uR"([^\Sa]+)", u"", QStringLiteral("a \t"), QStringLiteral(" \t")},
      {uR"(x[\s_-]y)", u"", QStringLiteral("x-y"), QStringLiteral("x-y")},
      {uR"(x[\s_-]y)", u"", QStringLiteral("x^y"), std::nullopt},
      {uR"(x[\s-_]y)", u"", QStringLiteral("x-y"), QStringLiteral("x-y")},
      {uR"(x[_-\s]y)", u"", QStringLiteral("x") + one(0x3000) + QStringLiteral("y"),
       QStringLiteral("x") + one(0x3000) + QStringLiteral("y")},
      {uR"(x[^\s_-]y)", u"", QStringLiteral("x-yx.y"), QStringLiteral("x.y")},
  });
}

// The four are \n, \r, U+2028 and U+2029; U+0085 is an ordinary character to the dot. With "u" the
// dot takes a whole surrogate pair, so "^.$" fits one emoji. "[^]" matches any character and "[]"
// none, where PCRE2 by default reads a "]" in that place as a member of the class.
TEST(Regex, DotStopsAtTheFourLineTerminatorsUnlessDotAll) {
  expectConforms({
      {u"a.b", u"", QStringLiteral("a\nb"), std::nullopt},
      {u"a.b", u"", QStringLiteral("a\rb"), std::nullopt},
      {u"a.b", u"", QStringLiteral("a") + one(0x2028) + QStringLiteral("b"), std::nullopt},
      {u"a.b", u"", QStringLiteral("a") + one(0x2029) + QStringLiteral("b"), std::nullopt},
      {u"a.b", u"", QStringLiteral("a") + one(0x0085) + QStringLiteral("b"),
       QStringLiteral("a") + one(0x0085) + QStringLiteral("b")},
      {u"a.b", u"s", QStringLiteral("a\nb"), QStringLiteral("a\nb")},
      {u"a.b", u"s", QStringLiteral("a") + one(0x2028) + QStringLiteral("b"),
       QStringLiteral("a") + one(0x2028) + QStringLiteral("b")},
      {u"^.$", u"u", QStringLiteral("😀"), QStringLiteral("😀")},
      {u"[^]", u"", QStringLiteral("\n"), QStringLiteral("\n")},
      {u"a[]", u"", QStringLiteral("a"), std::nullopt},
  });
}

// Without "m", "$" must not match before a final newline, as PCRE2's does by default. With "m",
// the lines end at the same four terminators as for the dot, so U+0085 starts no new line.
TEST(Regex, AnchorsAreInputBoundsAndLineBoundsOnlyWithM) {
  expectConforms({
      {u"a$", u"", QStringLiteral("a\n"), std::nullopt},
      {u"a$", u"m", QStringLiteral("a\n"), QStringLiteral("a")},
      {u"a$", u"m", QStringLiteral("a\r\nb"), QStringLiteral("a")},
      {u"^b", u"", QStringLiteral("a\nb"), std::nullopt},
      {u"^b", u"m", QStringLiteral("a\nb"), QStringLiteral("b")},
      {u"^b", u"m", QStringLiteral("a\rb"), QStringLiteral("b")},
      {u"^b", u"m", QStringLiteral("a") + one(0x2028) + QStringLiteral("b"), QStringLiteral("b")},
      {u"^b", u"m", QStringLiteral("a") + one(0x0085) + QStringLiteral("b"), std::nullopt},
      {u"^abc$", u"", QStringLiteral("abc"), QStringLiteral("abc")},
  });
  // "^" is the start of the input even when the search starts later.
  EXPECT_FALSE(Regex(QStringLiteral("^a")).match(QStringLiteral("aa"), 1).has_value());
  // In "a\n\nb" the sole empty line lies between the two newlines, at index 2.
  const auto blank = Regex(QStringLiteral("^$"), u"gm").matchAll(QStringLiteral("a\n\nb"));
  ASSERT_EQ(blank.size(), 1u);
  EXPECT_EQ(blank[0].start(), 2);
}

// Without "u", JavaScript compares upper-case forms but never lets a non-ASCII character fold to
// an ASCII one, so "s" misses U+017F and "k" misses U+212A; with "u" both match. "ß" has a
// two-letter upper case and therefore equals only itself here. The group name "seconds" contains
// the letter s, which must stay untouched while the "s" after the group still matches "S".
TEST(Regex, CaseFoldingFollowsTheUnicodeFlag) {
  expectConforms({
      {u"é", u"i", QStringLiteral("É"), QStringLiteral("É")},
      {u"σ", u"i", QStringLiteral("Σ"), QStringLiteral("Σ")},
      {u"ς", u"i", QStringLiteral("Σ"), QStringLiteral("Σ")},
      {u"[a-z]+", u"i", QStringLiteral("QuiZ"), QStringLiteral("QuiZ")},
      {u"ß", u"i", QStringLiteral("SS"), std::nullopt},
      {u"s", u"i", one(0x017F), std::nullopt},
      {u"s", u"iu", one(0x017F), one(0x017F)},
      {u"k", u"i", one(0x212A), std::nullopt},
      {u"K", u"iu", one(0x212A), one(0x212A)},
      {u"\u017F", u"i", QStringLiteral("s"), std::nullopt},
      {u"sk", u"i", QStringLiteral("SK"), QStringLiteral("SK")},
      {u"(?<seconds>\\d+)s", u"i", QStringLiteral("10S"), QStringLiteral("10S")},
      {u"password", u"", QStringLiteral("PASSWORD"), std::nullopt},
  });
}

// \p is a property only with "u"; without it, \p{L} is the literal text "p{L}". \d, \w and \b stay
// ASCII under either setting, so "é" is no word character and \bword\b matches inside "éword". The
// underscore is one, which is why "user_pin" is passed over and "PIN" found.
TEST(Regex, UnicodePropertiesAndAsciiOnlyShorthands) {
  expectConforms({
      {uR"(\p{L}+)", u"u", QStringLiteral("1éa2"), QStringLiteral("éa")},
      {uR"(\p{Letter}+)", u"u", QStringLiteral("1éa2"), QStringLiteral("éa")},
      {uR"(\p{Lu})", u"u", QStringLiteral("aB"), QStringLiteral("B")},
      {uR"(\p{Uppercase_Letter})", u"u", QStringLiteral("aB"), QStringLiteral("B")},
      {uR"(\p{General_Category=Decimal_Number})", u"u", QStringLiteral("x٣"), QStringLiteral("٣")},
      {uR"(\p{Script=Greek}+)", u"u", QStringLiteral("abγδ"), QStringLiteral("γδ")},
      {uR"(\p{sc=Cyrillic})", u"u", QStringLiteral("xж"), QStringLiteral("ж")},
      {uR"(\P{L})", u"u", QStringLiteral("ab1"), QStringLiteral("1")},
      {uR"(\p{L})", u"", QStringLiteral("ép{L}"), QStringLiteral("p{L}")},
      {uR"(\d)", u"", QStringLiteral("٣"), std::nullopt},
      {uR"(\d)", u"u", QStringLiteral("٣"), std::nullopt},
      {uR"(\w+)", u"", QStringLiteral("éab"), QStringLiteral("ab")},
      {uR"(\bword\b)", u"", QStringLiteral("éword"), QStringLiteral("word")},
      {uR"(\bpin\b)", u"i", QStringLiteral("pinned user_pin PIN-code"), QStringLiteral("PIN")},
  });
}

// Several of these mean something else to PCRE2: \v is a class of vertical space there and \A an
// anchor, but here they are U+000B and the letter "A". [[:alpha:]] is no POSIX class either: it is
// one of "[", ":", "a", "l", "p", "h" followed by a literal "]", hence ":]".
TEST(Regex, EscapesMeanWhatTheyMeanInJavaScript) {
  expectConforms({
      {uR"(\u00e9)", u"", QStringLiteral("é"), QStringLiteral("é")},
      {uR"(\uD83D\uDE00)", u"", QStringLiteral("😀"), QStringLiteral("😀")},
      {uR"(\u{1F600})", u"u", QStringLiteral("😀"), QStringLiteral("😀")},
      {uR"(\x41)", u"", QStringLiteral("A"), QStringLiteral("A")},
      {uR"(\v)", u"", one(0x0B), one(0x0B)},
      {uR"(\v)", u"", QStringLiteral("\n"), std::nullopt},
      {uR"(\A)", u"", QStringLiteral("A"), QStringLiteral("A")},
      {uR"([\x00-\x20\x7f\\])", u"", QStringLiteral("ab\\c"), QStringLiteral("\\")},
      {uR"([[:alpha:]])", u"", QStringLiteral("x:]"), QStringLiteral(":]")},
      {uR"((a)\1)", u"", QStringLiteral("baa"), QStringLiteral("aa")},
      {uR"((?<q>["'])x\k<q>)", u"", QStringLiteral("'x'"), QStringLiteral("'x'")},
  });
}

// Alternatives may differ in length, as "ab" and "c" do, as long as each is bounded. The unbounded
// a+ is refused by the constructor, before any search.
TEST(Regex, LookbehindWithABoundedLength) {
  expectConforms({
      {uR"((?<=\$)\d+)", u"", QStringLiteral("cost $42"), QStringLiteral("42")},
      {uR"((?<!\$)\b\d+)", u"", QStringLiteral("$4 and 5"), QStringLiteral("5")},
      {uR"((?<=ab|c)d)", u"", QStringLiteral("abd"), QStringLiteral("d")},
  });
  // JavaScript allows any lookbehind; PCRE2 does not, and saying so beats a silent wrong answer.
  EXPECT_THROW(Regex(QStringLiteral("(?<=a+)b")), foundation::FormatError);
}

TEST(Regex, ReplacementPatterns) {
  struct Replace {
    const char16_t* pattern;
    const char16_t* flags;
    const char16_t* subject;
    const char16_t* replacement;
    const char16_t* result;
  };
  // "$10" with one group is group 1 followed by "0", and "$3" with two groups stays as text.
  // "$<x>" is literal when the pattern has no named group, but an unknown name beside a named one
  // gives nothing. A group that took no part also gives nothing. Without "g" just the first match
  // is replaced.
  const Replace cases[] = {
      {uR"((\w+)\s(\w+))", u"", u"John Smith", u"$2 $1", u"Smith John"},
      {u"a", u"g", u"banana", u"[$&]", u"b[a]n[a]n[a]"},
      {u"a", u"", u"banana", u"[$&]", u"b[a]nana"},
      {uR"((?<year>\d{4})-(?<month>\d\d))", u"", u"on 2024-05", u"$<month>/$<year>", u"on 05/2024"},
      {u"b", u"", u"abc", u"[$`|$']", u"a[a|c]c"},
      {u"b", u"", u"abc", u"$$", u"a$c"},
      {u"(a)(b)", u"", u"ab", u"$3", u"$3"},
      {u"(a)", u"", u"a", u"$10", u"a0"},
      {u"(a)", u"", u"a", u"$01", u"a"},
      {u"(a)", u"", u"a", u"$<x>", u"$<x>"},
      {u"(?<x>a)", u"", u"a", u"$<y>!", u"!"},
      {u"x*", u"g", u"abc", u"-", u"-a-b-c-"},
      {u"(a)|(b)", u"g", u"ab", u"[$1$2]", u"[a][b]"},
      {uR"(\bbearer\s+[\w.~+/-]+=*)", u"gi", u"Authorization: Bearer abc.def==", u"[REDACTED]",
       u"Authorization: [REDACTED]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Regex(QString::fromUtf16(c.pattern), QString::fromUtf16(c.flags))
                  .replace(QString::fromUtf16(c.subject), QString::fromUtf16(c.replacement)),
              QString::fromUtf16(c.result))
        << QString::fromUtf16(c.pattern).toStdString() << " with "
        << QString::fromUtf16(c.replacement).toStdString();
  }
  // The callback's result stands in for each match: "1" has length 1 and "22" length 2, giving
  // "a1b2".
  const Regex digits(QStringLiteral("\\d+"), u"g");
  EXPECT_EQ(
      digits.replace(QStringLiteral("a1b22"),
                     [](const foundation::RegexMatch& m) { return QString::number(m.captured().size()); }),
      QStringLiteral("a1b2"));
}

TEST(Regex, MatchAllGivesPositionsGroupsAndSkipsOverEmptyMatches) {
  const auto numbers = Regex(QStringLiteral("\\d+"), u"g").matchAll(QStringLiteral("a1b22c333"));
  ASSERT_EQ(numbers.size(), 3u);
  EXPECT_EQ(numbers[1].captured(), QStringLiteral("22"));
  // Positions count from zero in UTF-16 units and end() is one past the match: "333" covers 6 to 8
  // and ends at 9.
  EXPECT_EQ(numbers[1].start(), 3);
  EXPECT_EQ(numbers[2].end(), 9);

  // The emoji takes two units, so the empty matches fall at 0, 2 and 3. Stepping by one unit would
  // add a match at 1, inside the surrogate pair.
  const auto empties = Regex(QString(), u"gu").matchAll(QStringLiteral("😀a"));
  ASSERT_EQ(empties.size(), 3u);
  EXPECT_EQ(empties[1].start(), 2);

  // The second alternative matches, so group 1 exists but took no part. The named group is also
  // numbered, as 2, and groupCount() leaves out the whole match.
  const auto either = Regex(QStringLiteral("(a)|(?<bee>b)")).match(QStringLiteral("b"));
  ASSERT_TRUE(either.has_value());
  EXPECT_FALSE(either->matched(1));
  EXPECT_TRUE(either->matched(QStringLiteral("bee")));
  EXPECT_EQ(either->captured(2), QStringLiteral("b"));
  EXPECT_EQ(either->groupCount(), 2);
}

TEST(Regex, TextWithLoneSurrogatesStillMatchesAndKeepsThem) {
  // U+D800 is followed by "b", not by a low surrogate, so it stands alone. It still counts as one
  // unit, which puts "b" at index 2, and replacing text after it must leave it unchanged.
  const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b password: x");
  const auto found = Regex(QStringLiteral("b")).match(text);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->start(), 2);
  const QString replaced =
      Regex(QStringLiteral("password: \\S+"), u"g").replace(text, QStringLiteral("password=[REDACTED]"));
  EXPECT_EQ(replaced, QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b password=[REDACTED]"));
}

TEST(Regex, RefusesWhatItCannotRunFaithfully) {
  // Refused are the "y" flag, a repeated flag, unclosed brackets, an unknown property and a
  // trailing backslash. \q fails because "u" forbids escapes without a meaning; without "u" such
  // an escape is the letter itself, as \A is above.
  for (const auto& [pattern, flags] : std::vector<std::pair<QString, QString>>{
           {QStringLiteral("a"), QStringLiteral("y")},
           {QStringLiteral("a"), QStringLiteral("gg")},
           {QStringLiteral("("), QString()},
           {QStringLiteral("[a"), QString()},
           {QStringLiteral("\\q"), QStringLiteral("u")},
           {QStringLiteral("\\p{Nope}"), QStringLiteral("u")},
           {QStringLiteral("a\\"), QString()},
       }) {
    EXPECT_THROW(Regex(pattern, flags), foundation::FormatError)
        << pattern.toStdString() << "/" << flags.toStdString();
  }
}

}  // namespace
