/*
 * Checks the library at its C-style boundary: null, oversized or malformed arguments, ownership of
 * returned strings, manifest reports and the life of the engine. Fixture rules stand in for the
 * embedded lists, and hooks replace the manifest and the engine builder, so a test can count
 * builds or make one fail. Bad input gives false or no script, and the request goes through.
 * Version, date and licence don't depend on the engine, so they work before it is built and after
 * its build has failed.
 */
#include <gtest/gtest.h>

#include <string>

#include "library_fixture.h"

namespace adblock {
namespace {

using testing::kPage;
using testing::libraryWith;
using testing::take;

// One network rule and one hiding rule, so both matches and cosmeticScript have something to find
// when their arguments are accepted.
constexpr const char* kRules = "||ads.example^\n##.banner\n";

// Needs a length of at least 20, the size of the prefix, because the subtraction is unsigned. For
// 32768 it appends 32748 letters, and the URL still matches the rule for ads.example.
std::string urlOfLength(std::size_t length) {
  std::string url = "https://ads.example/";
  url.append(length - url.size(), 'a');
  return url;
}

struct MatchArguments {
  const char* name;
  std::string url;
  std::string source;
  std::string page;
  std::string type;
  std::string method;
  // A std::string can't hold a null pointer, so this flag makes the test pass nullptr in place of
  // method.
  bool nullMethod;
  bool expected;
};

class MatchesArgumentsTest : public ::testing::TestWithParam<MatchArguments> {};

TEST_P(MatchesArgumentsTest, AbsentOrOversizedArgumentsLetTheRequestThrough) {
  const MatchArguments& c = GetParam();
  auto library = libraryWith(kRules);
  EXPECT_EQ(library->matches(c.url.c_str(), c.source.c_str(), c.page.c_str(), c.type.c_str(),
                             c.nullMethod ? nullptr : c.method.c_str(), false),
            c.expected);
}

// Limits are tested on both sides: "script" plus 34 letters is 40 bytes and is still checked,
// while 35 letters make 41 and let the request through. The source is treated in two ways: invalid
// UTF-8 counts as absent, but valid text that isn't a URL still leads to a check and a block. The
// data URL contains the blocked host as text, to show that its scheme alone keeps it out.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchesArgumentsTest,
    ::testing::Values(
        MatchArguments{"blocked", "https://ads.example/x.js", kPage, kPage, "script", "GET", false, true},
        MatchArguments{"null_method", "https://ads.example/x.js", kPage, kPage, "script", "", true, false},
        MatchArguments{"type_of_40_bytes", "https://ads.example/x.js", kPage, kPage,
                       "script" + std::string(34, 'x'), "GET", false, true},
        MatchArguments{"type_of_41_bytes", "https://ads.example/x.js", kPage, kPage,
                       "script" + std::string(35, 'x'), "GET", false, false},
        MatchArguments{"method_of_41_bytes", "https://ads.example/x.js", kPage, kPage, "script",
                       std::string(41, 'G'), false, false},
        MatchArguments{"url_of_32768_bytes", urlOfLength(32768), kPage, kPage, "script", "GET", false, true},
        MatchArguments{"url_of_32769_bytes", urlOfLength(32769), kPage, kPage, "script", "GET", false, false},
        MatchArguments{"invalid_utf8_url", "https://ads.example/\xff", kPage, kPage, "script", "GET", false,
                       false},
        MatchArguments{"invalid_utf8_source", "https://ads.example/x.js", "https://news.example/\xc3", kPage,
                       "script", "GET", false, false},
        MatchArguments{"data_url", "data:text/javascript,ads.example", kPage, kPage, "script", "GET", false,
                       false},
        MatchArguments{"websocket_url", "wss://ads.example/socket", kPage, kPage, "websocket", "GET", false,
                       false},
        MatchArguments{"page_not_http", "https://ads.example/x.js", kPage, "about:blank", "script", "GET",
                       false, false},
        MatchArguments{"unparsable_source_still_checked", "https://ads.example/x.js", "not a url", kPage,
                       "script", "GET", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The other arguments form a request that kRules blocks, so each false is due to the one null.
TEST(CInterfaceTest, NullArgumentsAreAbsent) {
  auto library = libraryWith(kRules);
  const char* url = "https://ads.example/x.js";
  EXPECT_FALSE(library->matches(nullptr, kPage, kPage, "script", "GET", false));
  EXPECT_FALSE(library->matches(url, nullptr, kPage, "script", "GET", false));
  EXPECT_FALSE(library->matches(url, kPage, nullptr, "script", "GET", false));
  EXPECT_FALSE(library->matches(url, kPage, kPage, nullptr, "GET", false));
  EXPECT_EQ(take(library->cosmeticScript(nullptr, "{}", false)), "<null>");
  EXPECT_EQ(take(library->cosmeticScript(kPage, nullptr, false)), "<null>");
  EXPECT_FALSE(library->configure(true, nullptr));
}

TEST(CInterfaceTest, DomJsonLimitIsOneMebibyte) {
  auto library = libraryWith(kRules);
  // An array holding only spaces is valid JSON, and so is the same text with one more space behind
  // it. The two differ only in length, 1048576 and 1048577 bytes, so the refusal can't come from
  // parsing.
  std::string atLimit(1048576, ' ');
  atLimit.front() = '[';
  atLimit.back() = ']';
  std::string overLimit = atLimit + " ";
  EXPECT_NE(take(library->cosmeticScript(kPage, atLimit.c_str(), false)), "<null>");
  EXPECT_EQ(take(library->cosmeticScript(kPage, overLimit.c_str(), false)), "<null>");
}

// Both texts stay within their size limits, so the parser has to walk them: the page data is
// 200000 bytes of the 1048576 allowed, and the host list is 2 * 65536 = 131072, exactly its limit.
// The page data is accepted as an array without names, while the host list is refused because its
// element isn't a string.
TEST(CInterfaceTest, DeeplyNestedJsonIsHandledWithoutRecursion) {
  auto library = libraryWith(kRules);
  std::string dom(100000, '[');
  dom.append(100000, ']');
  EXPECT_NE(take(library->cosmeticScript(kPage, dom.c_str(), false)), "<null>");
  std::string hosts(65536, '[');
  hosts.append(65536, ']');
  EXPECT_FALSE(library->configure(true, hosts.c_str()));
}

// Both strings are held until they have been compared. If the first were released earlier, the
// allocator could hand out the same address again and the test would prove nothing.
TEST(CInterfaceTest, ReturnedStringsAreFreshAllocations) {
  auto library = libraryWith(kRules);
  char* first = library->licenseNotice();
  char* second = library->licenseNotice();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_STREQ(first, second);
  Library::releaseString(first);
  Library::releaseString(second);
  char* date = library->bundleDate();
  char* again = library->bundleDate();
  EXPECT_NE(date, again);
  Library::releaseString(date);
  Library::releaseString(again);
  // Releasing null must be harmless, so that a caller can pass on a result without checking it.
  Library::releaseString(nullptr);
}

TEST(CInterfaceTest, LicenceNoticeNamesTheEngineAndCarriesTheLicence) {
  auto library = libraryWith(kRules);
  std::string notice = take(library->licenseNotice());
  std::string preamble = "Varnel Linux binding for " + std::string(filterEngineName()) +
                         ". Corresponding sources are bundled in data/adblock/source.\n\n";
  // Fatal because substr below throws when the notice is shorter than the preamble.
  ASSERT_TRUE(notice.starts_with(preamble));
  EXPECT_EQ(notice.substr(preamble.size()), embeddedBundle().license);
  EXPECT_TRUE(embeddedBundle().license.starts_with("Mozilla Public License Version 2.0"));
}

struct ManifestCase {
  const char* name;
  const char* manifest;
  std::int64_t version;
  const char* date;
};

class ManifestTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestTest, VersionAndDateFollowTheManifest) {
  const ManifestCase& c = GetParam();
  std::string manifest = c.manifest;
  LibraryHooks hooks;
  // The view points into the lambda's own copy of the text, not into a temporary, so it stays
  // valid as long as that lambda does.
  hooks.manifest = [manifest] { return std::string_view(manifest); };
  auto library = libraryWith(kRules, hooks);
  EXPECT_EQ(library->bundleVersion(), c.version);
  EXPECT_EQ(take(library->bundleDate()), c.date);
}

// A version counts only when it is written as a plain integer that fits 64 bits:
// 9223372036854775807 is kept, and one more gives 0, as do a string, a fraction and an exponent.
// The fields are read separately, so a bad date leaves version 1 in place. A date with an embedded
// NUL can't be passed on whole as a C string, so null is returned instead of a shortened date.
INSTANTIATE_TEST_SUITE_P(
    Table, ManifestTest,
    ::testing::Values(ManifestCase{"complete", R"({"version":2026102701,"updatedAt":"2026-10-27T01:15:00Z"})",
                                   2026102701, "2026-10-27T01:15:00Z"},
                      ManifestCase{"negative_version", R"({"version":-5,"updatedAt":""})", -5, ""},
                      ManifestCase{"version_as_string", R"({"version":"7"})", 0, ""},
                      ManifestCase{"version_with_fraction", R"({"version":7.0})", 0, ""},
                      ManifestCase{"version_with_exponent", R"({"version":7e2})", 0, ""},
                      ManifestCase{"largest_version", R"({"version":9223372036854775807})", INT64_MAX, ""},
                      ManifestCase{"version_too_large", R"({"version":9223372036854775808})", 0, ""},
                      ManifestCase{"date_not_string", R"({"version":1,"updatedAt":20261027})", 1, ""},
                      ManifestCase{"date_with_nul", R"({"updatedAt":"a\u0000b"})", 0, "<null>"},
                      ManifestCase{"not_json", "{", 0, ""}, ManifestCase{"array", "[1]", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Asking for the version must not build the engine. The first match does so without a call to
// initialize, and the later initialize finds that engine and reports success without a second
// build.
TEST(CInterfaceTest, FirstMatchBuildsTheEngine) {
  int builds = 0;
  LibraryHooks hooks;
  hooks.manifest = [] { return testing::kFixtureManifest; };
  hooks.buildEngine = [&builds] {
    ++builds;
    return testing::engineFrom(kRules);
  };
  Library library(hooks);
  EXPECT_EQ(library.bundleVersion(), 42);
  EXPECT_EQ(builds, 0);
  EXPECT_TRUE(library.matches("https://ads.example/x.js", kPage, kPage, "script", "GET", false));
  EXPECT_TRUE(library.initialize());
  EXPECT_EQ(builds, 1);
}

// The exception stays inside the library, and the failure is remembered: two initialize calls, a
// match and a script request leave builds at 1. Settings can still be changed, and the reports
// still answer.
TEST(CInterfaceTest, FailedBuildIsFinalWhileReportsKeepWorking) {
  int builds = 0;
  LibraryHooks hooks;
  hooks.manifest = [] { return testing::kFixtureManifest; };
  // The return type is spelled out because the body only throws; it would otherwise be deduced as
  // void, which doesn't fit the hook.
  hooks.buildEngine = [&builds]() -> std::unique_ptr<engine::FilterEngine> {
    ++builds;
    throw std::runtime_error("broken build");
  };
  Library library(hooks);
  EXPECT_FALSE(library.initialize());
  EXPECT_FALSE(library.initialize());
  EXPECT_FALSE(library.matches("https://ads.example/x.js", kPage, kPage, "script", "GET", false));
  EXPECT_EQ(take(library.cosmeticScript(kPage, "{}", false)), "<null>");
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(library.configure(true, "[]"));
  EXPECT_EQ(library.bundleVersion(), 42);
  EXPECT_EQ(take(library.bundleDate()), "2026-01-02T03:04:00Z");
  EXPECT_NE(take(library.licenseNotice()), "<null>");
}

}  // namespace
}  // namespace adblock
