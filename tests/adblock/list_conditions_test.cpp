#include "engine/list_conditions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "library_fixture.h"

namespace adblock::engine {
namespace {

struct ConditionCase {
  const char* expression;
  std::optional<bool> holds;
};

class ConditionTest : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(ConditionTest, Evaluates) {
  EXPECT_EQ(conditionHolds(GetParam().expression), GetParam().holds) << GetParam().expression;
}

// Names and forms as the lists write them: EasyPrivacy's "!#if ext_ublock", "!#if cap_html_filtering" and
// "!#if !env_safari" blocks, and the operators of the filter syntax's "!#if" directive.
INSTANTIATE_TEST_SUITE_P(
    Names, ConditionTest,
    ::testing::Values(ConditionCase{"ext_ublock", false}, ConditionCase{"!ext_ublock", true},
                      ConditionCase{"ext_ubol", false}, ConditionCase{"ext_abp", false},
                      ConditionCase{"adguard", false}, ConditionCase{"adguard_ext_chromium", false},
                      ConditionCase{"env_chromium", true}, ConditionCase{"env_firefox", false},
                      ConditionCase{"!env_safari", true}, ConditionCase{"env_mobile", false},
                      ConditionCase{"cap_html_filtering", false}, ConditionCase{"false", false},
                      ConditionCase{"a_name_no_one_defined", false}));

INSTANTIATE_TEST_SUITE_P(
    Operators, ConditionTest,
    ::testing::Values(ConditionCase{" env_chromium ", true},
                      ConditionCase{"env_chromium && !env_mobile", true},
                      ConditionCase{"env_chromium && env_firefox", false},
                      ConditionCase{"env_firefox || env_chromium", true},
                      // "&&" binds tighter than "||": read left to right this would be false.
                      ConditionCase{"env_chromium || ext_ublock && env_firefox", true},
                      ConditionCase{"!(ext_ublock || ext_ubol)", true},
                      ConditionCase{"(ext_ublock || env_chromium) && !env_safari", true},
                      ConditionCase{"!!env_chromium", true}, ConditionCase{"((env_chromium))", true}));

INSTANTIATE_TEST_SUITE_P(Malformed, ConditionTest,
                         ::testing::Values(ConditionCase{"", std::nullopt},
                                           ConditionCase{"   ", std::nullopt},
                                           ConditionCase{"env_chromium &&", std::nullopt},
                                           ConditionCase{"|| env_chromium", std::nullopt},
                                           ConditionCase{"(env_chromium", std::nullopt},
                                           ConditionCase{"env_chromium)", std::nullopt},
                                           ConditionCase{"env_chromium env_firefox", std::nullopt},
                                           ConditionCase{"env-chromium", std::nullopt},
                                           ConditionCase{"env_chromium & env_firefox", std::nullopt}));

TEST(ConditionTest, DeepNestingIsRefusedNotOverflowed) {
  std::string deep = std::string(100000, '(') + "env_chromium" + std::string(100000, ')');
  EXPECT_EQ(conditionHolds(deep), std::nullopt);
  EXPECT_EQ(conditionHolds(std::string(100000, '!') + "env_chromium"), std::nullopt);
}

// Which of a list's filters apply, with blocks nested, "!#else" branches, a stray "!#endif", a malformed
// condition and a block left open at the end of the list.
TEST(ListConditionsTest, BlocksDecideWhichFiltersApply) {
  const std::string list =
      "||a.example^\n"
      "!#if env_chromium\n"
      "||b.example^\n"
      "!#if ext_ublock\n"
      "||c.example^\n"
      "!#else\n"
      "||d.example^\n"
      "!#endif\n"
      "!#else\n"
      "||e.example^\n"
      "!#endif\n"
      "!#if (ext_ublock || ext_abp) && env_chromium\n"
      "||f.example^\n"
      "!#if env_chromium\n"
      "||g.example^\n"
      "!#endif\n"
      "!#else\n"
      "||h.example^\n"
      "!#endif\n"
      "!#endif\n"
      "||i.example^\n"
      "!#if env_chromium &&\n"
      "||j.example^\n"
      "!#endif\n"
      "  !#if  !ext_ublock \r\n"
      "||k.example^\r\n"
      "!#endif\r\n"
      "!#if ext_ublock\n"
      "||l.example^\n";
  auto engine = testing::engineFrom(list);
  for (char host = 'a'; host <= 'l'; ++host) {
    std::string url = std::string("https://") + host + ".example/x.js";
    auto request = Request::make(url, testing::kPage, "script", "GET");
    bool expected = std::string("abdhik").find(host) != std::string::npos;
    EXPECT_EQ(engine->check(*request).blocked, expected) << url;
  }
  const LineReport& report = engine->lineReport();
  EXPECT_EQ(report.filters, 6u);
  EXPECT_EQ(report.excluded, 6u);
  // The stray "!#endif" and the malformed condition.
  EXPECT_EQ(report.refused, (std::map<std::string, std::size_t, std::less<>>{{"unreadable !#if block", 2}}));
}

// EasyPrivacy's own lines: its "!#if ext_ublock" block holds two important filters that would override the
// list's exceptions for mustar.meitetsu.co.jp and phileweb.com; the "!#if !env_safari" block applies here.
TEST(ListConditionsTest, EasyPrivacyBlocksForOtherBlockersStayOut) {
  const std::string list =
      "||clarity.ms^\n"
      "||googletagmanager.com^\n"
      "!#if ext_ublock\n"
      "! phileweb.com\n"
      "||clarity.ms/tag/$script,domain=phileweb.com,important\n"
      "phileweb.com##+js(set-attr, span[class] img.lazyload[width], src, [data-src])\n"
      "! mustar.meitetsu.co.jp\n"
      "||googletagmanager.com/gtm.js$domain=mustar.meitetsu.co.jp,important\n"
      "mustar.meitetsu.co.jp##body[style=\"opacity: 0;\"]:style(opacity: 1 !important;)\n"
      "! EOF\n"
      "!#endif\n"
      "!#if !env_safari\n"
      "||googletagmanager.com/gtm.js$domain=nexon.com,important\n"
      "!#endif\n"
      "@@||googletagmanager.com/gtm.js$domain=mustar.meitetsu.co.jp|nexon.com\n"
      "@@||clarity.ms/tag/$script,domain=phileweb.com\n";
  struct Case {
    const char* url;
    const char* page;
    const char* type;
    int expected;
  } cases[] = {
      {"https://www.googletagmanager.com/gtm.js?id=GTM-1", "https://mustar.meitetsu.co.jp/", "script", 2},
      {"https://www.clarity.ms/tag/abc123", "https://www.phileweb.com/news/", "script", 2},
      {"https://www.googletagmanager.com/gtm.js?id=GTM-1", "https://www.nexon.com/", "script", 1},
      {"https://www.googletagmanager.com/gtm.js?id=GTM-1", "https://news.example/", "script", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::decide(list, c.url, c.page, c.type), c.expected) << c.url << " from " << c.page;
  }
}

struct ListsCase {
  const char* name;
  const char* first;
  const char* second;
  const char* blocked;  // the hosts, a to d, whose rules apply
  std::size_t excluded;
  std::size_t refused;
};

class EachListTest : public ::testing::TestWithParam<ListsCase> {};

// Each list's blocks are its own: a block left open at the end of one list, in either branch, ends with it,
// and a stray "!#endif" in the next list closes nothing of the one before. The lines a block leaves out are
// counted only when they are rules, not comments or blank lines.
TEST_P(EachListTest, BlocksEndWithTheirList) {
  const ListsCase& c = GetParam();
  const std::string_view lists[] = {c.first, c.second};
  auto engine = FilterEngine::build(lists);
  for (char host = 'a'; host <= 'd'; ++host) {
    std::string url = std::string("https://") + host + ".example/x.js";
    auto request = Request::make(url, testing::kPage, "script", "GET");
    bool expected = std::string(c.blocked).find(host) != std::string::npos;
    EXPECT_EQ(engine->check(*request).blocked, expected) << url;
  }
  const LineReport& report = engine->lineReport();
  EXPECT_EQ(report.excluded, c.excluded);
  std::size_t refused = 0;
  for (const auto& [reason, count] : report.refused) refused += count;
  EXPECT_EQ(refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EachListTest,
    ::testing::Values(ListsCase{"open_block",
                                "||a.example^\n!#if ext_ublock\n! for one blocker only\n\n||b.example^\n",
                                "||c.example^\n||d.example^\n", "acd", 1, 0},
                      ListsCase{"open_else", "!#if env_chromium\n||a.example^\n!#else\n||b.example^",
                                "||c.example^\n!#endif\n||d.example^", "acd", 1, 1},
                      ListsCase{"open_nested",
                                "!#if !ext_ublock\n!#if ext_abp\n! EOF\n||a.example^\n||b.example^",
                                "||c.example^\n||d.example^\n", "cd", 2, 0},
                      ListsCase{"last_line_unended", "||a.example^", "||b.example^\n", "ab", 0, 0}),
    [](const ::testing::TestParamInfo<ListsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace adblock::engine
