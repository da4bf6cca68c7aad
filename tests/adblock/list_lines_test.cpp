#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "engine/filter_engine.h"
#include "engine/filter_parser.h"
#include "library_fixture.h"

namespace adblock::engine {
namespace {

// EasyPrivacy's rules against pages reaching services on the visitor's own machine, verbatim.
constexpr const char* kLocalServiceRules =
    "||0.0.0.0^$third-party,domain=~0.0.0.0|~127.0.0.1|~[::1]|~[::]|~local|~localhost\n"
    "||[::]^$third-party,domain=~0.0.0.0|~127.0.0.1|~[::1]|~[::]|~local|~localhost\n";

struct RequestCase {
  const char* url;
  const char* page;
  int expected;
};

class LocalServiceTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(LocalServiceTest, Decides) {
  const RequestCase& c = GetParam();
  EXPECT_EQ(testing::decide(kLocalServiceRules, c.url, c.page, "xmlhttprequest"), c.expected)
      << c.url << " from " << c.page;
}

INSTANTIATE_TEST_SUITE_P(
    EasyPrivacy, LocalServiceTest,
    ::testing::Values(RequestCase{"http://0.0.0.0:8080/api", "https://evil.example/", 1},
                      RequestCase{"http://[::]:631/printers", "https://evil.example/", 1},
                      RequestCase{"http://0.0.0.0:3000/", "http://localhost:3000/", 0},
                      RequestCase{"http://[::]:3000/", "http://[::1]:3000/app", 0},
                      // The same address written longhand is the same page.
                      RequestCase{"http://0.0.0.0:3000/", "http://[0:0:0:0:0:0:0:1]/", 0},
                      RequestCase{"http://0.0.0.0:3000/", "http://127.0.0.1:5000/", 0},
                      RequestCase{"http://[::]:8080/", "http://printer.local/", 0},
                      RequestCase{"http://0.0.0.0:8080/", "http://[::]/", 0},
                      RequestCase{"http://[::1]:8080/", "https://evil.example/", 0}));

// A filter kept for pages on an IPv6 host is found from such a page, written any way the URL allows.
TEST(LocalServiceTest, PositiveIpv6EntryFindsItsPage) {
  const char* rules = "/local-probe.js$domain=[::1]";
  EXPECT_EQ(testing::decide(rules, "https://cdn.example/local-probe.js", "http://[::1]:8080/"), 1);
  EXPECT_EQ(testing::decide(rules, "https://cdn.example/local-probe.js", "http://[0::1]/"), 1);
  EXPECT_EQ(testing::decide(rules, "https://cdn.example/local-probe.js", "http://[::2]/"), 0);
  EXPECT_EQ(testing::decide(rules, "https://cdn.example/local-probe.js", "https://news.example/"), 0);
}

struct DomainEntryCase {
  const char* entry;
  const char* name;  // nullptr when the line is refused
  bool negated;
};

class DomainEntryTest : public ::testing::TestWithParam<DomainEntryCase> {};

// IPv6 addresses in "domain=" are written in brackets, as in URLs, and kept in the form URLs give hosts
// (WHATWG URL Standard, IPv6 serializer).
TEST_P(DomainEntryTest, Reads) {
  const DomainEntryCase& c = GetParam();
  ParsedFilter parsed = parseFilterLine(std::string("||x.example^$domain=") + c.entry);
  if (c.name == nullptr) {
    ASSERT_TRUE(std::holds_alternative<RefusedLine>(parsed)) << c.entry;
    EXPECT_EQ(std::get<RefusedLine>(parsed).reason, "unreadable domain");
    return;
  }
  ASSERT_TRUE(std::holds_alternative<ParsedNetworkFilter>(parsed)) << c.entry;
  const auto& domains = std::get<ParsedNetworkFilter>(parsed).domains;
  ASSERT_EQ(domains.size(), 1u);
  EXPECT_EQ(domains[0].name, c.name);
  EXPECT_EQ(domains[0].negated, c.negated);
  EXPECT_FALSE(domains[0].entity);
}

INSTANTIATE_TEST_SUITE_P(
    Ipv6, DomainEntryTest,
    ::testing::Values(DomainEntryCase{"~[::1]", "[::1]", true}, DomainEntryCase{"~[::]", "[::]", true},
                      DomainEntryCase{"[0:0::1]", "[::1]", false},
                      DomainEntryCase{"[2001:DB8:0:0:1:0:0:1]", "[2001:db8::1:0:0:1]", false},
                      DomainEntryCase{"[::ffff:127.0.0.1]", "[::ffff:7f00:1]", false},
                      DomainEntryCase{"[::1].*", nullptr, false}, DomainEntryCase{"[::1", nullptr, false},
                      DomainEntryCase{"[example.com]", nullptr, false},
                      DomainEntryCase{"[1:2:3:4:5:6:7:8:9]", nullptr, false},
                      DomainEntryCase{"~[::1]:80", nullptr, false}));

struct RefusedCase {
  const char* line;
  const char* reason;
};

class RefusedLineTest : public ::testing::TestWithParam<RefusedCase> {};

// A line the engine cannot apply is counted under its reason and costs nothing but itself: the filters
// around it still apply.
TEST_P(RefusedLineTest, IsCountedAndSkippedAlone) {
  const RefusedCase& c = GetParam();
  auto engine = testing::engineFrom(std::string("||before.example^\n") + c.line + "\n||after.example^\n");
  const LineReport& report = engine->lineReport();
  EXPECT_EQ(report.refused, (std::map<std::string, std::size_t, std::less<>>{{c.reason, 1}})) << c.line;
  EXPECT_EQ(report.filters, 2u);
  for (const char* url : {"https://before.example/a.js", "https://after.example/a.js"}) {
    auto request = Request::make(url, testing::kPage, "script", "GET");
    EXPECT_TRUE(engine->check(*request).blocked) << url << " after " << c.line;
  }
}

// Lines of EasyList and EasyPrivacy, and of the filter syntax they use, that this engine does not apply.
INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedLineTest,
    ::testing::Values(
        RefusedCase{"||static.chartbeat.com/js/chartbeat.js$script,redirect=chartbeat.js", "option redirect"},
        RefusedCase{"||innovid.com/media/encoded/*.mp4$rewrite=abp-resource:blank-mp4,domain=ktla.com",
                    "option rewrite"},
        RefusedCase{
            "$csp=child-src 'none'; frame-src *; worker-src 'none',domain=thepiratebay.org|vidoza.net",
            "option csp"},
        RefusedCase{"||tracker.example^$~important", "option ~important"},
        RefusedCase{"usaa.com##+js(set-cookie, GPC, 1, , reload, 1)", "scriptlet"},
        RefusedCase{"abema.tv##^script:has-text(NREUM)", "HTML filter"},
        RefusedCase{"anikore.jp##html[class^=\"loading\"]:style(visibility: visible !important;)",
                    "procedural selector"},
        RefusedCase{"kaufland.*#?#.recommender-wrapper:-abp-contains(Gesponsert)", "extended selector"},
        RefusedCase{"example.com#@?#.sponsored:-abp-has(.label)", "extended selector"},
        RefusedCase{"example.com#$#body { overflow: auto !important; }", "style injection"},
        RefusedCase{"example.com#%#window.ads = [];", "script injection"},
        RefusedCase{"||x.example^$domain=news.example|~", "unreadable domain"},
        RefusedCase{"example.com,##.ad", "unreadable domain"},
        RefusedCase{"||x.example^$method=brew", "unknown method"},
        RefusedCase{"||x.example^$generichide", "page option on a blocking filter"},
        RefusedCase{"||x.example^$image,~image", "no request type left"},
        RefusedCase{"/(?=ads)/$script", "unsupported regular expression"},
        // Option values that hold a "$" of their own, and options that are no names at all.
        RefusedCase{"||x.example^$removeparam=/^utm_[a-z]+$/", "option removeparam"},
        RefusedCase{"@@||x.example^$replace=/ads$//", "option replace"},
        RefusedCase{"||x.example^$script,/banner$", "unreadable options"},
        RefusedCase{"||x.example^$/banner/", "unreadable options"},
        RefusedCase{"||x.example/a b^", "space in pattern"},
        RefusedCase{"!#include easylist_specific.txt", "!#include"},
        RefusedCase{"!#endif", "unreadable !#if block"}));

}  // namespace
}  // namespace adblock::engine
