#include <gtest/gtest.h>

#include "engine/domain_list.h"
#include "library_fixture.h"

namespace adblock::engine {
namespace {

struct SuffixCase {
  const char* host;
  // The registrable domain; the host itself where the list's test data says null (the host is a public
  // suffix).
  const char* registrable;
};

class RegistrableDomainTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(RegistrableDomainTest, FollowsTheList) {
  EXPECT_EQ(registrableDomain(GetParam().host), GetParam().registrable) << GetParam().host;
}

// The public suffix list's own test data, checkPublicSuffix() cases of tests/test_psl.txt at publicsuffix.org
// (Debian ships it as /usr/share/doc/publicsuffix/examples/test_psl.txt), for the hosts URLs give: lower
// case, punycode, without a leading dot.
INSTANTIATE_TEST_SUITE_P(
    PublicSuffixTestData, RegistrableDomainTest,
    ::testing::Values(
        SuffixCase{"example", "example"}, SuffixCase{"example.example", "example.example"},
        SuffixCase{"b.example.example", "example.example"},
        SuffixCase{"a.b.example.example", "example.example"}, SuffixCase{"biz", "biz"},
        SuffixCase{"domain.biz", "domain.biz"}, SuffixCase{"b.domain.biz", "domain.biz"},
        SuffixCase{"a.b.domain.biz", "domain.biz"}, SuffixCase{"com", "com"},
        SuffixCase{"example.com", "example.com"}, SuffixCase{"b.example.com", "example.com"},
        SuffixCase{"a.b.example.com", "example.com"}, SuffixCase{"uk.com", "uk.com"},
        SuffixCase{"example.uk.com", "example.uk.com"}, SuffixCase{"b.example.uk.com", "example.uk.com"},
        SuffixCase{"a.b.example.uk.com", "example.uk.com"}, SuffixCase{"test.ac", "test.ac"},
        SuffixCase{"mm", "mm"}, SuffixCase{"c.mm", "c.mm"}, SuffixCase{"b.c.mm", "b.c.mm"},
        SuffixCase{"a.b.c.mm", "b.c.mm"}, SuffixCase{"jp", "jp"}, SuffixCase{"test.jp", "test.jp"},
        SuffixCase{"www.test.jp", "test.jp"}, SuffixCase{"ac.jp", "ac.jp"},
        SuffixCase{"test.ac.jp", "test.ac.jp"}, SuffixCase{"www.test.ac.jp", "test.ac.jp"},
        SuffixCase{"kyoto.jp", "kyoto.jp"}, SuffixCase{"test.kyoto.jp", "test.kyoto.jp"},
        SuffixCase{"ide.kyoto.jp", "ide.kyoto.jp"}, SuffixCase{"b.ide.kyoto.jp", "b.ide.kyoto.jp"},
        SuffixCase{"a.b.ide.kyoto.jp", "b.ide.kyoto.jp"}, SuffixCase{"c.kobe.jp", "c.kobe.jp"},
        SuffixCase{"b.c.kobe.jp", "b.c.kobe.jp"}, SuffixCase{"a.b.c.kobe.jp", "b.c.kobe.jp"},
        SuffixCase{"city.kobe.jp", "city.kobe.jp"}, SuffixCase{"www.city.kobe.jp", "city.kobe.jp"},
        SuffixCase{"ck", "ck"}, SuffixCase{"test.ck", "test.ck"}, SuffixCase{"b.test.ck", "b.test.ck"},
        SuffixCase{"a.b.test.ck", "b.test.ck"}, SuffixCase{"www.ck", "www.ck"},
        SuffixCase{"www.www.ck", "www.ck"}, SuffixCase{"us", "us"}, SuffixCase{"test.us", "test.us"},
        SuffixCase{"www.test.us", "test.us"}, SuffixCase{"ak.us", "ak.us"},
        SuffixCase{"test.ak.us", "test.ak.us"}, SuffixCase{"www.test.ak.us", "test.ak.us"},
        SuffixCase{"k12.ak.us", "k12.ak.us"}, SuffixCase{"test.k12.ak.us", "test.k12.ak.us"},
        SuffixCase{"www.test.k12.ak.us", "test.k12.ak.us"},
        SuffixCase{"xn--85x722f.com.cn", "xn--85x722f.com.cn"},
        SuffixCase{"xn--85x722f.xn--55qx5d.cn", "xn--85x722f.xn--55qx5d.cn"},
        SuffixCase{"www.xn--85x722f.xn--55qx5d.cn", "xn--85x722f.xn--55qx5d.cn"},
        SuffixCase{"shishi.xn--55qx5d.cn", "shishi.xn--55qx5d.cn"},
        SuffixCase{"xn--55qx5d.cn", "xn--55qx5d.cn"},
        SuffixCase{"xn--85x722f.xn--fiqs8s", "xn--85x722f.xn--fiqs8s"},
        SuffixCase{"www.xn--85x722f.xn--fiqs8s", "xn--85x722f.xn--fiqs8s"},
        SuffixCase{"shishi.xn--fiqs8s", "shishi.xn--fiqs8s"}, SuffixCase{"xn--fiqs8s", "xn--fiqs8s"}));

// Rules of the list published 2025-10-24 that its 2023-02-09 release did not have ("aem.page",
// "hateblo.jp", "global.replit.dev", "binhphuoc.vn", "*.0e.vc") or had and has since dropped
// ("sandiego.museum", "*.uberspace.de").
INSTANTIATE_TEST_SUITE_P(NewerList, RegistrableDomainTest,
                         ::testing::Values(SuffixCase{"a.b.aem.page", "b.aem.page"},
                                           SuffixCase{"blog.hateblo.jp", "blog.hateblo.jp"},
                                           SuffixCase{"www.blog.hateblo.jp", "blog.hateblo.jp"},
                                           SuffixCase{"x.app.global.replit.dev", "app.global.replit.dev"},
                                           SuffixCase{"www.shop.binhphuoc.vn", "shop.binhphuoc.vn"},
                                           SuffixCase{"a.b.c.0e.vc", "b.c.0e.vc"},
                                           SuffixCase{"www.sandiego.museum", "sandiego.museum"},
                                           SuffixCase{"www.user.host.uberspace.de", "uberspace.de"}));

// Two sites under a suffix the list added since libpsl's copy are two parties, and entity entries ("name.*")
// see the newer suffixes too.
TEST(PublicSuffixTest, NewerSuffixesSeparateSites) {
  EXPECT_EQ(testing::decide("||tracker.aem.page^$third-party", "https://tracker.aem.page/t.js",
                            "https://shop.aem.page/"),
            1);
  EXPECT_EQ(testing::decide("||cdn.shop.aem.page^$third-party", "https://cdn.shop.aem.page/t.js",
                            "https://www.shop.aem.page/"),
            0);
  EXPECT_EQ(testing::decide("/track.$domain=news.*", "https://cdn.example/track.js",
                            "https://www.news.hateblo.jp/"),
            1);
}

}  // namespace
}  // namespace adblock::engine
