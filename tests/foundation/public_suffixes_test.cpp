#include "foundation/public_suffixes.h"

#include <gtest/gtest.h>

namespace {

struct SuffixCase {
  const char* name;
  bool publicSuffix;
};

class PublicSuffixTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(PublicSuffixTest, FollowsTheListsOwnRules) {
  EXPECT_EQ(foundation::isPublicSuffix(QString::fromUtf8(GetParam().name)), GetParam().publicSuffix)
      << GetParam().name;
}

// The public suffix list's own test data, checkPublicSuffix() cases of tests/test_psl.txt at publicsuffix.org
// (Debian ships it as /usr/share/doc/publicsuffix/examples/test_psl.txt): a name without a registrable
// domain of its own is a public suffix, one with a registrable domain is not. Names the list does not know
// ("example", which the data reads by the implicit "*" rule) count as no public suffix here.
INSTANTIATE_TEST_SUITE_P(
    PublicSuffixTestData, PublicSuffixTest,
    ::testing::Values(SuffixCase{"COM", true}, SuffixCase{"biz", true}, SuffixCase{"com", true},
                      SuffixCase{"uk.com", true}, SuffixCase{"mm", true}, SuffixCase{"c.mm", true},
                      SuffixCase{"jp", true}, SuffixCase{"ac.jp", true}, SuffixCase{"kyoto.jp", true},
                      SuffixCase{"ide.kyoto.jp", true}, SuffixCase{"c.kobe.jp", true}, SuffixCase{"ck", true},
                      SuffixCase{"test.ck", true}, SuffixCase{"us", true}, SuffixCase{"ak.us", true},
                      SuffixCase{"k12.ak.us", true}, SuffixCase{"公司.cn", true}, SuffixCase{"中国", true},
                      SuffixCase{"xn--55qx5d.cn", true}, SuffixCase{"xn--fiqs8s", true},
                      SuffixCase{"example.com", false}, SuffixCase{"b.example.uk.com", false},
                      SuffixCase{"test.ac", false}, SuffixCase{"www.ck", false},
                      SuffixCase{"city.kobe.jp", false}, SuffixCase{"食狮.公司.cn", false},
                      SuffixCase{"shishi.xn--fiqs8s", false}, SuffixCase{"example", false}));

// Top-level names in the scripts of the users' languages, each also in its ASCII form, and names no list
// holds.
INSTANTIATE_TEST_SUITE_P(Scripts, PublicSuffixTest,
                         ::testing::Values(SuffixCase{"рф", true}, SuffixCase{"xn--p1ai", true},
                                           SuffixCase{"भारत", true}, SuffixCase{"xn--h2brj9c", true},
                                           SuffixCase{"РФ", true}, SuffixCase{"in", true},
                                           SuffixCase{"उदाहरण", false}, SuffixCase{"localhost", false},
                                           SuffixCase{"lan", false}, SuffixCase{"", false},
                                           SuffixCase{"a b", false}));

}  // namespace
