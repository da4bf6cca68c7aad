/*
 * Runs filter lists through a freshly built engine and checks what it decides for a request. Most
 * of the tests are rows of a table: one parameterised body hands a row's rules and request to
 * testing::decide, which builds the engine, builds the request, checks it and folds the result
 * into a number to compare. The rows are grouped by the filter feature they exercise, and the
 * group name becomes the prefix of the test name. Nothing is shared between rows, so they can run
 * alone or in any order. Two plain tests at the end call the engine's own interface, where a URL
 * must be computed or a refused request is itself the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/filter_engine.h"
#include "library_fixture.h"

namespace adblock::engine {
namespace {

// One row: a list, one request against it, and the decision expected. The rows fill it by position
// and six of the seven members have the same type, so swapping two of them, such as url and
// source, still compiles and quietly tests something else. Adding or moving a member means editing
// every row.
struct Case {
  // Ends up in the test's name, so within one group it must be unique and hold just letters,
  // digits and underscores; GoogleTest aborts on a duplicate or an invalid name.
  const char* name;
  // A whole list in one string, with "\n" between filters, so that a block and the exception or
  // badfilter line that acts on it are loaded together.
  const char* rules;
  const char* url;
  // URL of the page that makes the request. Party options, domain= and page-wide exceptions are
  // judged by this host, while the pattern itself is matched against url.
  const char* source;
  const char* type;
  // Letter case doesn't matter: "POST" satisfies $method=post, and the rows also pass "get" and
  // "put" in lower case.
  const char* method;
  // The code decide returns: 0 not blocked, 1 blocked, 2 a block that an exception overrides. No
  // row expects -1, the code for a request that can't be built, so a mistyped URL fails its row
  // instead of passing as "not blocked".
  int expected;
};

// Has no members because the state of a run lives inside decide. The groups below all instantiate
// this one suite, so a new feature needs new rows rather than a new test body.
class EngineTableTest : public ::testing::TestWithParam<Case> {};

TEST_P(EngineTableTest, Decides) {
  const Case& c = GetParam();
  // Inside adblock::engine the bare name testing finds adblock::testing, the fixture's namespace,
  // before GoogleTest's. That is why GoogleTest's own names are written with a leading "::" in
  // this code. The arguments all convert to string_view, so the compiler won't notice if their
  // order changes.
  EXPECT_EQ(testing::decide(c.rules, c.url, c.source, c.type, c.method), c.expected);
}

// Gives a row its readable name, as in Party/EngineTableTest.Decides/first_party_only. Without it
// GoogleTest would number the rows, and inserting one would rename those after it.
std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Party, EngineTableTest,
    ::testing::Values(Case{"third_party_from_other_site", "||tracker.example^$third-party",
                           "https://tracker.example/t.js", "https://news.example/", "script", "GET", 1},
                      Case{"same_site_subdomain_is_first_party", "||tracker.example^$third-party",
                           "https://cdn.tracker.example/t.js", "https://www.tracker.example/", "script",
                           "GET", 0},
                      Case{"registrable_domain_under_two_label_suffix", "||cdn.shop.co.uk^$3p",
                           "https://cdn.shop.co.uk/a.js", "https://www.shop.co.uk/", "script", "GET", 0},
                      Case{"public_suffix_hosts_are_different_sites", "||a.github.io^$third-party",
                           "https://a.github.io/x.js", "https://b.github.io/", "script", "GET", 1},
                      Case{"first_party_only", "||self.example/ads/$1p", "https://self.example/ads/a.png",
                           "https://www.self.example/", "image", "GET", 1},
                      Case{"first_party_only_from_elsewhere", "||self.example/ads/$first-party",
                           "https://self.example/ads/a.png", "https://other.example/", "image", "GET", 0},
                      Case{"not_third_party", "||self.example/ads/$~third-party",
                           "https://self.example/ads/a.png", "https://other.example/", "image", "GET", 0}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Domains, EngineTableTest,
    ::testing::Values(Case{"listed_domain", "/banner.$domain=news.example|~sports.news.example",
                           "https://cdn.example/banner.gif", "https://news.example/", "image", "GET", 1},
                      Case{"subdomain_of_listed", "/banner.$domain=news.example|~sports.news.example",
                           "https://cdn.example/banner.gif", "https://www.news.example/", "image", "GET", 1},
                      Case{"negated_subdomain", "/banner.$domain=news.example|~sports.news.example",
                           "https://cdn.example/banner.gif", "https://live.sports.news.example/", "image",
                           "GET", 0},
                      Case{"unlisted_domain", "/banner.$domain=news.example",
                           "https://cdn.example/banner.gif", "https://other.example/", "image", "GET", 0},
                      Case{"only_negations", "/promo.$domain=~shop.example", "https://cdn.example/promo.js",
                           "https://other.example/", "script", "GET", 1},
                      Case{"only_negations_excluded", "/promo.$domain=~shop.example",
                           "https://cdn.example/promo.js", "https://m.shop.example/", "script", "GET", 0},
                      Case{"entity", "/track.$domain=search.*", "https://cdn.example/track.js",
                           "https://www.search.co.uk/", "script", "GET", 1},
                      Case{"entity_needs_the_suffix", "/track.$domain=search.*",
                           "https://cdn.example/track.js", "https://search.co.uk.evil.example/", "script",
                           "GET", 0},
                      Case{"tokenless_with_domain", "$popup,domain=popfrom.example",
                           "https://anything.example/", "https://popfrom.example/page", "popup", "GET", 1},
                      Case{"tokenless_with_domain_elsewhere", "$popup,domain=popfrom.example",
                           "https://anything.example/", "https://other.example/", "popup", "GET", 0}),
    caseName);

// A filter that names no type leaves popups and top-level pages alone: "||plain.example^" gives 0
// for popup and main_frame, and blocking those takes $popup or $document. $popup in turn doesn't
// reach scripts or frames at the same address. A list of types admits just those listed, and
// ~image admits a font but not an image. The method rows follow the same pattern, with ~get
// letting a put request match.
INSTANTIATE_TEST_SUITE_P(
    Types, EngineTableTest,
    ::testing::Values(Case{"popup_blocks_popup", "||pop.example^$popup", "https://pop.example/x",
                           "https://news.example/", "popup", "GET", 1},
                      Case{"popup_never_blocks_script", "||pop.example^$popup", "https://pop.example/x.js",
                           "https://news.example/", "script", "GET", 0},
                      Case{"popup_never_blocks_frame", "||pop.example^$popup", "https://pop.example/x",
                           "https://news.example/", "sub_frame", "GET", 0},
                      Case{"plain_filter_not_popup", "||plain.example^", "https://plain.example/x",
                           "https://news.example/", "popup", "GET", 0},
                      Case{"plain_filter_not_document", "||plain.example^", "https://plain.example/",
                           "https://plain.example/", "main_frame", "GET", 0},
                      Case{"document_option_blocks_page", "||bad.example^$document", "https://bad.example/",
                           "https://bad.example/", "main_frame", "GET", 1},
                      Case{"type_matches", "||t.example^$image,script", "https://t.example/a",
                           "https://n.example/", "image", "GET", 1},
                      Case{"type_not_listed", "||t.example^$image,script", "https://t.example/a",
                           "https://n.example/", "xmlhttprequest", "GET", 0},
                      Case{"negated_type", "||t.example^$~image", "https://t.example/a", "https://n.example/",
                           "image", "GET", 0},
                      Case{"negated_type_other", "||t.example^$~image", "https://t.example/a",
                           "https://n.example/", "font", "GET", 1},
                      Case{"method_matches", "||api.example^$method=post", "https://api.example/a",
                           "https://n.example/", "xmlhttprequest", "POST", 1},
                      Case{"method_differs", "||api.example^$method=post", "https://api.example/a",
                           "https://n.example/", "xmlhttprequest", "get", 0},
                      Case{"negated_method", "||api.example^$method=~get", "https://api.example/a",
                           "https://n.example/", "xmlhttprequest", "put", 1}),
    caseName);

// These exceptions match the page rather than the requested URL. $document on the page overrides
// the block and gives 2, since the block was still found. $genericblock instead switches off
// filters that aren't tied to a domain, so "/adunit." finds nothing and the answer is 0, not 2,
// while the filter with domain=site.example still blocks. $generichide must leave request
// decisions alone, hence 1.
INSTANTIATE_TEST_SUITE_P(
    PageExceptions, EngineTableTest,
    ::testing::Values(Case{"document_exception_overrides", "||ads.example^\n@@||trusted.example^$document",
                           "https://ads.example/a.js", "https://trusted.example/page", "script", "GET", 2},
                      Case{"document_exception_elsewhere", "||ads.example^\n@@||trusted.example^$document",
                           "https://ads.example/a.js", "https://news.example/", "script", "GET", 1},
                      Case{"genericblock_disables_generic", "/adunit.\n@@||site.example^$genericblock",
                           "https://cdn.example/adunit.js", "https://site.example/", "script", "GET", 0},
                      Case{"genericblock_keeps_specific",
                           "/sponsor.$domain=site.example\n@@||site.example^$genericblock",
                           "https://cdn.example/sponsor.js", "https://site.example/", "script", "GET", 1},
                      Case{"generichide_does_not_allow_requests",
                           "||ads.example^\n@@||site.example^$generichide", "https://ads.example/a.js",
                           "https://site.example/", "script", "GET", 1}),
    caseName);

// "||" may match only at the start of a host label: ads.example.com fits "||ads.example." but
// bads.example.com doesn't. "^" stands for a separator or the end of the URL, so "||example.com^"
// accepts ":" in example.com:8080 and refuses the "." in example.com.evil.net. One dot ending the
// host is the exception, for the request and the page alike. Several rows put a pattern's edge
// byte outside the URL: "-banner." on a URL ending in "a-banner" needs a byte past the end, and
// ".https:" needs one before the start; both must fail without reading there.
INSTANTIATE_TEST_SUITE_P(
    Anchors, EngineTableTest,
    ::testing::Values(Case{"host_prefix", "||ads.example.", "https://ads.example.com/x", "https://n.example/",
                           "script", "GET", 1},
                      Case{"host_prefix_other_tld", "||ads.example.", "https://ads.example.net/",
                           "https://n.example/", "script", "GET", 1},
                      Case{"host_prefix_needs_label_start", "||ads.example.", "https://bads.example.com/",
                           "https://n.example/", "script", "GET", 0},
                      Case{"host_prefix_needs_dot", "||ads.example.", "https://ads.examples.com/",
                           "https://n.example/", "script", "GET", 0},
                      Case{"tld_wildcard", "||example.*/banner", "https://example.de/banner.gif",
                           "https://n.example/", "image", "GET", 1},
                      Case{"tld_wildcard_subdomain", "||example.*/banner", "https://www.example.co.uk/banner",
                           "https://n.example/", "image", "GET", 1},
                      Case{"tld_wildcard_path_differs", "||example.*/banner", "https://example.de/other",
                           "https://n.example/", "image", "GET", 0},
                      Case{"host_separator", "||example.com^", "https://example.com.evil.net/",
                           "https://n.example/", "script", "GET", 0},
                      Case{"host_subdomain", "||example.com^", "https://a.b.example.com:8080/x",
                           "https://n.example/", "script", "GET", 1},
                      Case{"host_suffix_is_not_label", "||example.com^", "https://notexample.com/",
                           "https://n.example/", "script", "GET", 0},
                      Case{"host_with_trailing_dot", "||example.com^", "https://ads.example.com./x",
                           "https://n.example/", "script", "GET", 1},
                      Case{"page_host_with_trailing_dot", "||ads.example^\n@@||trusted.example^$document",
                           "https://ads.example/a.js", "https://trusted.example./page", "script", "GET", 2},
                      Case{"start_anchor", "|https://start.example/x", "https://start.example/xyz",
                           "https://n.example/", "script", "GET", 1},
                      Case{"start_anchor_elsewhere", "|start.example/x", "https://start.example/xyz",
                           "https://n.example/", "script", "GET", 0},
                      Case{"end_anchor", ".swf|", "https://m.example/movie.swf", "https://n.example/",
                           "object", "GET", 1},
                      Case{"end_anchor_query", ".swf|", "https://m.example/movie.swf?x=1",
                           "https://n.example/", "object", "GET", 0},
                      Case{"separator_at_end", "||sep.example/path^", "https://sep.example/path",
                           "https://n.example/", "script", "GET", 1},
                      Case{"token_between_separators", "-banner.", "https://x.example/a-banner.gif",
                           "https://n.example/", "image", "GET", 1},
                      Case{"token_separator_past_url_end", "-banner.", "https://x.example/a-banner",
                           "https://n.example/", "image", "GET", 0},
                      Case{"token_separator_before_url_start", ".https:", "https://x.example/",
                           "https://n.example/", "image", "GET", 0},
                      Case{"wildcard_between_tokens", "/adv*/img.", "https://x.example/advert/img.png",
                           "https://n.example/", "image", "GET", 1},
                      Case{"case_insensitive", "||CaSe.example/BANNER", "https://case.example/banner",
                           "https://n.example/", "image", "GET", 1},
                      Case{"match_case", "||mc.example/Path$match-case", "https://mc.example/path",
                           "https://n.example/", "image", "GET", 0},
                      Case{"match_case_exact", "||mc.example/Path$match-case", "https://mc.example/Path",
                           "https://n.example/", "image", "GET", 1},
                      Case{"fragment_ignored", "||frag.example/a#b", "https://frag.example/a#b",
                           "https://n.example/", "image", "GET", 0}),
    caseName);

// Precedence runs from $important, through exceptions, to plain blocks. An important block gives 1
// even against a $document exception for the page. An exception with nothing to override gives 0,
// because 2 is kept for a block that was found and then lifted. An exception limited to images
// doesn't rescue a script.
INSTANTIATE_TEST_SUITE_P(
    ExceptionsAndImportant, EngineTableTest,
    ::testing::Values(Case{"exception_overrides", "||ads.example^\n@@||ads.example/allowed^",
                           "https://ads.example/allowed/a.js", "https://n.example/", "script", "GET", 2},
                      Case{"exception_not_matching", "||ads.example^\n@@||ads.example/allowed^",
                           "https://ads.example/other.js", "https://n.example/", "script", "GET", 1},
                      Case{"important_beats_exception", "||ads.example^$important\n@@||ads.example^",
                           "https://ads.example/a.js", "https://n.example/", "script", "GET", 1},
                      Case{"important_beats_document_exception",
                           "||ads.example^$important\n@@||n.example^$document", "https://ads.example/a.js",
                           "https://n.example/", "script", "GET", 1},
                      Case{"exception_alone_allows", "@@||ads.example^", "https://ads.example/a.js",
                           "https://n.example/", "script", "GET", 0},
                      Case{"exception_with_type", "||ads.example^\n@@||ads.example^$image",
                           "https://ads.example/a.js", "https://n.example/", "script", "GET", 1}),
    caseName);

// A $badfilter line blocks nothing itself; it cancels the filter that equals it once the badfilter
// option is taken away. Options are compared as a set, so $script,third-party is cancelled by
// $third-party,badfilter,script. A filter with the same pattern but other options survives, as the
// $image row shows. Exceptions can be cancelled too: with the "@@" line gone the plain block
// counts again, giving 1 instead of 2.
INSTANTIATE_TEST_SUITE_P(
    Badfilter, EngineTableTest,
    ::testing::Values(
        Case{"badfilter_disables", "||bad.example^$third-party\n||bad.example^$third-party,badfilter",
             "https://bad.example/a.js", "https://n.example/", "script", "GET", 0},
        Case{"badfilter_option_order",
             "||x.example^$script,third-party\n||x.example^$third-party,badfilter,script",
             "https://x.example/a.js", "https://n.example/", "script", "GET", 0},
        Case{"badfilter_leaves_others", "||bad.example^$image\n||bad.example^$third-party,badfilter",
             "https://bad.example/a.png", "https://n.example/", "image", "GET", 1},
        Case{"badfilter_exception", "||ads.example^\n@@||ads.example^\n@@||ads.example^$badfilter",
             "https://ads.example/a.js", "https://n.example/", "script", "GET", 1}),
    caseName);

// Backslashes are doubled for C++, so the first expression reads /^https?:\/\/[a-z]{8}\.xyz\//.
// Its {8} accepts the eight letters of abcdefgh and refuses the seven of abcdefg. Matching ignores
// case unless $match-case is given, so AD12.js fits "ad[0-9]+". Lookahead and backreferences
// aren't supported: the URLs in those rows would match if they were, and the expected 0 shows that
// the filter is left out.
INSTANTIATE_TEST_SUITE_P(
    Regex, EngineTableTest,
    ::testing::Values(Case{"regex_matches", "/^https?:\\/\\/[a-z]{8}\\.xyz\\//$script",
                           "https://abcdefgh.xyz/a.js", "https://n.example/", "script", "GET", 1},
                      Case{"regex_quantifier", "/^https?:\\/\\/[a-z]{8}\\.xyz\\//$script",
                           "https://abcdefg.xyz/a.js", "https://n.example/", "script", "GET", 0},
                      Case{"regex_type", "/^https?:\\/\\/[a-z]{8}\\.xyz\\//$script",
                           "https://abcdefgh.xyz/a.js", "https://n.example/", "xmlhttprequest", "GET", 0},
                      Case{"regex_caseless", "/\\/ad[0-9]+\\.js$/", "https://x.example/AD12.js",
                           "https://n.example/", "script", "GET", 1},
                      Case{"regex_match_case", "/\\/banner\\d+/$match-case", "https://x.example/BANNER1",
                           "https://n.example/", "image", "GET", 0},
                      Case{"regex_alternation", "/\\.(club|xyz)\\/.*/$domain=n.example", "https://q.xyz/a",
                           "https://n.example/", "script", "GET", 1},
                      Case{"regex_lookahead_dropped", "/(?=ads)/", "https://ads.example/",
                           "https://n.example/", "script", "GET", 0},
                      Case{"regex_backreference_dropped", "/(a)\\1/", "https://aa.example/",
                           "https://n.example/", "script", "GET", 0},
                      // "/$" inside an expression is an escaped slash before its end anchor, not where
                      // options start.
                      Case{"regex_slash_before_end_anchor", "/^https?:\\/\\/ads\\.example\\/$/",
                           "https://ads.example/", "https://n.example/", "script", "GET", 1},
                      Case{"regex_slash_before_end_anchor_only_there", "/^https?:\\/\\/ads\\.example\\/$/",
                           "https://ads.example/x", "https://n.example/", "script", "GET", 0},
                      Case{"regex_anchored_alternative", "/\\/pixel\\/$|\\/beacon\\.gif$/",
                           "https://t.example/beacon.gif", "https://n.example/", "image", "GET", 1},
                      Case{"regex_end_anchor_then_options", "/\\/ads\\/$/$image", "https://x.example/ads/",
                           "https://n.example/", "image", "GET", 1},
                      Case{"regex_end_anchor_then_options_type", "/\\/ads\\/$/$image",
                           "https://x.example/ads/", "https://n.example/", "script", "GET", 0}),
    caseName);

// Every URL here fits its filter's pattern, so an engine that merely ignored the option would
// block and return 1. The expected 0 shows that a filter with an option the engine can't honour is
// dropped whole, since applying it without the option would block more than the list asked for.
// $generichide has meaning on an exception but not on a block. The last row is the control: the
// same shape with supported options still blocks.
INSTANTIATE_TEST_SUITE_P(
    Dropped, EngineTableTest,
    ::testing::Values(Case{"csp", "||csp.example^$csp=script-src 'none'", "https://csp.example/",
                           "https://n.example/", "script", "GET", 0},
                      Case{"redirect", "||redir.example^$redirect=noopjs", "https://redir.example/a.js",
                           "https://n.example/", "script", "GET", 0},
                      Case{"rewrite", "||rw.example^$rewrite=abp-resource:blank-js",
                           "https://rw.example/a.js", "https://n.example/", "script", "GET", 0},
                      Case{"removeparam", "||rp.example^$removeparam=utm", "https://rp.example/?utm=1",
                           "https://n.example/", "script", "GET", 0},
                      Case{"header", "||h.example^$header=x-ad", "https://h.example/", "https://n.example/",
                           "script", "GET", 0},
                      Case{"denyallow", "||d.example^$denyallow=a.example", "https://d.example/",
                           "https://n.example/", "script", "GET", 0},
                      Case{"unknown", "||z.example^$frobnicate", "https://z.example/", "https://n.example/",
                           "script", "GET", 0},
                      Case{"unknown_method", "||m.example^$method=brew", "https://m.example/",
                           "https://n.example/", "script", "GET", 0},
                      Case{"page_option_on_block", "||g.example^$generichide", "https://g.example/",
                           "https://n.example/", "script", "GET", 0},
                      Case{"supported_still_works", "||ok.example^$script,third-party",
                           "https://ok.example/a.js", "https://n.example/", "script", "GET", 1}),
    caseName);

// An expression filter blocks a URL whose match lies past a long run of word bytes that fails to match, as
// a page may build to get a request through.
TEST(EngineTest, RegexMatchPastALongRun) {
  const std::string_view pieces[] = {"/\\w{30,}\\.me\\//$script\n"};
  auto engine = FilterEngine::build(pieces);
  // The thirty thousand "a" bytes satisfy \w{30,} but are followed by "-" instead of ".me/", so
  // each start among them fails. The forty "b" bytes after the dash are enough for the thirty
  // required, which puts the real match more than 30,000 bytes in. A backtracking search that
  // rescans the run from every start would need hundreds of millions of steps, and one that gives
  // up at a limit would miss the match.
  std::string url = "https://x.example/" + std::string(30000, 'a') + "-" + std::string(40, 'b') + ".me/x.js";
  auto request = Request::make(url, "https://n.example/", "script", "GET");
  // Must be ASSERT, not EXPECT: the next line dereferences the request, so the test has to stop
  // here if none was made.
  ASSERT_TRUE(request);
  EXPECT_TRUE(engine->check(*request).blocked);
}

// The first URL has no scheme and the second has no host after its scheme, and both must yield no
// request. Callers have to test the result before using it, as decide does when it returns -1.
TEST(EngineTest, RequestNeedsAParsableUrl) {
  EXPECT_FALSE(Request::make("not a url", "https://n.example/", "script", "GET"));
  EXPECT_FALSE(Request::make("https://", "https://n.example/", "script", "GET"));
  EXPECT_TRUE(Request::make("https://a.example/", "", "script", "GET"));
}

}  // namespace
}  // namespace adblock::engine
