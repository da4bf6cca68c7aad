#include "host/forward_url.h"
#include "host/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct UrlCase {
  std::string name;
  std::string url;
  bool accepted;
};

std::string ofLength(std::size_t length) {
  std::string url(length, 'a');
  url.replace(0, 15, "https://a.test/");
  return url;
}

class ForwardableUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(ForwardableUrl, FollowsTheAcceptanceRule) {
  EXPECT_EQ(host::isForwardableUrl(GetParam().url), GetParam().accepted) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForwardableUrl,
    testing::Values(
        UrlCase{"https", "https://example.com/a?b=c#d", true}, UrlCase{"http", "http://example.com", true},
        UrlCase{"capital scheme", "HTTPS://EXAMPLE.COM", true},
        UrlCase{"mixed-case scheme", "hTtP://example.com", true}, UrlCase{"scheme only", "https://", false},
        UrlCase{"non-ASCII in valid UTF-8",
                "https://b\xC3\xBC"
                "cher.example/\xE2\x82\xAC",
                true},
        UrlCase{"exactly 16384 bytes", ofLength(16384), true}, UrlCase{"16385 bytes", ofLength(16385), false},
        UrlCase{"empty", "", false}, UrlCase{"ftp", "ftp://example.com", false},
        UrlCase{"no slashes", "https:example.com", false},
        UrlCase{"leading space", " https://example.com", false},
        UrlCase{"space", "https://example.com/a b", false}, UrlCase{"tab", "https://example.com/\t", false},
        UrlCase{"newline", "https://example.com/\n", false},
        UrlCase{"double quote", "https://example.com/\"", false},
        UrlCase{"backslash", "https://example.com\\a", false},
        UrlCase{"DEL", "https://example.com/\x7F", false},
        UrlCase{"NUL", std::string("https://example.com/\0a", 22), false},
        UrlCase{"invalid UTF-8", "https://example.com/\xC3", false},
        UrlCase{"overlong UTF-8", "https://example.com/\xC0\xAF", false},
        UrlCase{"UTF-8 surrogate", "https://example.com/\xED\xA0\x80", false},
        UrlCase{"javascript", "javascript:alert(1)", false},
        // Addresses a tab would refuse are refused here too, not accepted and then dropped.
        UrlCase{"user info", "https://user:secret@example.com/", false},
        UrlCase{"no host", "https:///path", false},
        UrlCase{"port 99999", "https://example.com:99999/", false},
        UrlCase{"port 0", "http://example.com:0/", false},
        UrlCase{"port 65535", "http://example.com:65535/", true}),
    [](const testing::TestParamInfo<UrlCase>& info) { return "case" + std::to_string(info.index); });

TEST(ChooseForwardUrl, OnlyASingleAcceptableArgumentIsHandedOver) {
  EXPECT_EQ(host::chooseForwardUrl({"https://example.com"}), "https://example.com");
  EXPECT_EQ(host::chooseForwardUrl({}), "");
  EXPECT_EQ(host::chooseForwardUrl({"https://a.example", "https://b.example"}), "");
  EXPECT_EQ(host::chooseForwardUrl({"ftp://example.com"}), "");
  EXPECT_EQ(host::chooseForwardUrl({""}), "");
}

TEST(ArgumentUtf8, InvalidTextBecomesEmpty) {
  EXPECT_EQ(host::argumentUtf8("https://example.com"), "https://example.com");
  EXPECT_EQ(host::argumentUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(host::argumentUtf8("caf\xE9"), "");
}

TEST(ArgumentUtf8, KeepsAtMost32767CodeUnits) {
  EXPECT_EQ(host::argumentUtf8(std::string(40000, 'a')).size(), 32767u);
  // U+1F600 takes two UTF-16 code units, so 16,384 of them are 32,768 units.
  const std::string face = "\xF0\x9F\x98\x80";
  std::string pairs;
  for (int index = 0; index < 16384; ++index) {
    pairs += face;
  }
  EXPECT_EQ(host::argumentUtf8(pairs), "") << "the cut would split the last pair";
  std::string shifted = pairs;
  shifted.insert(shifted.begin(), 'a');
  std::string expected = shifted;
  expected.resize(1 + 16383 * 4);
  EXPECT_EQ(host::argumentUtf8(shifted), expected) << "the cut falls between pairs";
}

TEST(CommandLineArguments, SkipsTheProgramPath) {
  const char* argv[] = {"/usr/bin/varnel", "https://example.com", "caf\xE9"};
  EXPECT_EQ(host::commandLineArgumentsUtf8(3, argv), (std::vector<std::string>{"https://example.com", ""}));
}

}  // namespace
