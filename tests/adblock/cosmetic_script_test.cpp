/*
 * Checks the script that hides page elements, from the choice of selectors to the exact text.
 * cosmeticScript takes the page address and a JSON object of the classes and ids found on the
 * page, picks the selectors that apply, turns them into CSS and wraps that as a string literal in
 * a script. The later tests call the CSS, literal and script builders directly, to reach limits
 * and characters that are awkward to produce through a filter list.
 */
#include "cosmetic_script.h"

#include <gtest/gtest.h>

#include <string>

#include "library_fixture.h"

namespace adblock {
namespace {

using testing::take;

// Each rule has a part in the tests below: generic class and id rules need the name in the page
// data, while site rules and the href rule apply without one. The last three lines, a script rule,
// a procedural selector and a style rule, must add nothing to the output.
constexpr const char* kFixtureList =
    "! cosmetic fixture\n"
    "##.banner\n"
    "###top-ad\n"
    "##.ad-box > img\n"
    "##[href^=\"https://ads.example/\"]\n"
    "news.example##.sponsored\n"
    "news.example#@#.banner\n"
    "~quiet.example##.promo\n"
    "quiet.example#@#[href^=\"https://ads.example/\"]\n"
    "nogeneric.example##.local-ad\n"
    "@@||nogeneric.example^$generichide\n"
    "@@||bare.example^$elemhide\n"
    "bare.example##.never\n"
    "news.example##+js(set-constant, x, 1)\n"
    "news.example#?#div:-abp-has(.ad)\n"
    "news.example##.bad{color:red}\n";

// Builds a new library for each call, so no result can depend on an earlier page.
std::string scriptFor(const char* page, const char* dom) {
  auto library = testing::libraryWith(kFixtureList);
  return take(library->cosmeticScript(page, dom, false));
}

// Selectors come out in byte order, "#" before "." before "[", whatever their order in the list.
// Although "banner" is in the page data, the exception for news.example removes it; ".ad-box >
// img" is missing because the page reports no such class. The second call shows that the text is
// the same for a newly built library.
TEST(CosmeticScriptTest, ScriptIsExactlyTheExpectedText) {
  std::string expected =
      "(()=>{if(location.href!==\"https://news.example/\")return;let "
      "s=document.getElementById('__varnel_ad_filter');if(!s){s=document.createElement('style');"
      "s.id='__varnel_ad_filter';(document.head||document.documentElement).appendChild(s);}s.textContent="
      "\"#top-ad{display:none!important;}\\n"
      ".promo{display:none!important;}\\n"
      ".sponsored{display:none!important;}\\n"
      "[href^=\\\"https://ads.example/\\\"]{display:none!important;}\\n\";})()";
  std::string dom = R"({"classes":["banner","promo","other"],"ids":["top-ad"],"extra":1})";
  EXPECT_EQ(scriptFor("https://news.example/", dom.c_str()), expected);
  EXPECT_EQ(scriptFor("https://news.example/", dom.c_str()), expected);
}

TEST(CosmeticScriptTest, GenericHideLeavesOnlySiteSpecificSelectors) {
  std::string script = scriptFor("https://nogeneric.example/", R"({"classes":["banner"],"ids":["top-ad"]})");
  EXPECT_NE(script.find(".local-ad{display"), std::string::npos);
  EXPECT_EQ(script.find("banner"), std::string::npos);
  EXPECT_EQ(script.find("top-ad"), std::string::npos);
  EXPECT_EQ(script.find("[href"), std::string::npos);
}

// A script is still returned, with empty text, so it clears a style element left by an earlier
// run. That differs from an allowed host, which gets no script at all.
TEST(CosmeticScriptTest, ElemHideExceptionEmptiesTheStyle) {
  std::string script = scriptFor("https://bare.example/", R"({"classes":["banner"]})");
  EXPECT_TRUE(script.ends_with("s.textContent=\"\";})()")) << script;
}

TEST(CosmeticScriptTest, NegatedDomainsAndExceptionsApply) {
  std::string script = scriptFor("https://www.quiet.example/", R"({"classes":["promo","banner"]})");
  EXPECT_EQ(script.find("promo"), std::string::npos);
  EXPECT_EQ(script.find("[href"), std::string::npos);
  EXPECT_NE(script.find(".banner{display"), std::string::npos);
}

TEST(CosmeticScriptTest, PageDataShapes) {
  // Valid JSON of the wrong shape counts as a page without names: site rules still apply, and the
  // generic id rule doesn't. Only text that can't be parsed, the empty string included, gives
  // null.
  for (const char* dom : {"{}", "[]", "null", R"({"classes":"banner","ids":null})"}) {
    std::string script = scriptFor("https://news.example/", dom);
    EXPECT_NE(script.find(".sponsored{"), std::string::npos) << dom;
    EXPECT_EQ(script.find("top-ad"), std::string::npos) << dom;
  }
  EXPECT_EQ(scriptFor("https://news.example/", "{classes:[]}"), "<null>");
  EXPECT_EQ(scriptFor("https://news.example/", ""), "<null>");
}

// A name of 256 bytes is used and one of 257 is skipped. "last" stands behind 3000 other ids and
// is left out by the count limit; behind two numbers it is found, so entries that aren't strings
// are passed over without ending the list.
TEST(CosmeticScriptTest, NameLengthAndCountLimits) {
  std::string name256(256, 'n'), name257(257, 'm');
  std::string list = "##." + name256 + "\n##." + name257 + "\n###last\n";
  auto library = testing::libraryWith(list);
  std::string dom = R"({"classes":[")" + name256 + R"(",")" + name257 + R"("],"ids":[)";
  for (int i = 0; i < 3000; ++i) dom += "\"i" + std::to_string(i) + "\",";
  dom += R"(7,"last"]})";
  std::string script = take(library->cosmeticScript("https://news.example/", dom.c_str(), false));
  EXPECT_NE(script.find("." + name256 + "{"), std::string::npos);
  EXPECT_EQ(script.find(name257), std::string::npos);
  EXPECT_EQ(script.find("#last"), std::string::npos);
  std::string fewer = R"({"ids":[1,2,"last"]})";
  EXPECT_NE(take(library->cosmeticScript("https://news.example/", fewer.c_str(), false)).find("#last{"),
            std::string::npos);
}

TEST(CosmeticScriptTest, AllowedHostGivesNullNotAnEmptyScript) {
  auto library = testing::libraryWith(kFixtureList);
  ASSERT_TRUE(library->configure(true, "[\"news.example\"]"));
  EXPECT_EQ(take(library->cosmeticScript("https://news.example/", "{}", false)), "<null>");
  EXPECT_NE(take(library->cosmeticScript("https://news.example/", "{}", true)), "<null>");
}

// Braces, "@", control characters and selectors over 4096 bytes are dropped one by one without
// spoiling the rest. The survivors are sorted, and the repeated "a" is written once.
TEST(HidingCssTest, UnsafeAndOversizedSelectorsAreSkipped) {
  const std::string longest(4096, 'y');
  const std::string tooLong(4097, 'z');
  std::vector<std::string> selectors{"b",     "a{x}",  "@import", "c\x01", "d\xc2\x85",
                                     "e\x7f", tooLong, longest,   "a",     "a"};
  std::string expected = "a{display:none!important;}\nb{display:none!important;}\n";
  expected += longest;
  expected += "{display:none!important;}\n";
  EXPECT_EQ(buildHidingCss(selectors), expected);
}

TEST(HidingCssTest, BudgetKeepsASortedPrefix) {
  std::vector<std::string> selectors;
  for (int i = 0; i < 100; ++i) {
    std::string selector = ".";
    // Starting at 1000 gives each number four digits, so byte order equals numeric order and the
    // kept prefix can be predicted.
    selector += std::to_string(1000 + i);
    selector.append(4000, 'x');
    selectors.push_back(selector);
  }
  selectors.push_back(".9");
  std::string css = buildHidingCss(selectors);
  EXPECT_LE(css.size(), 262138u);
  std::size_t rules = 0;
  for (char c : css) rules += c == '\n';
  // Each rule is 4,031 bytes; with the 32-byte margin the 66th would overrun the budget.
  EXPECT_EQ(rules, 65u);
  // 65 rules take 65 * 4031 = 262015 bytes, and the 28 bytes of the ".9" rule would still fit
  // below 262138. Its absence shows that output stops at the first rule that doesn't fit, without
  // trying smaller ones behind it.
  EXPECT_EQ(css.find(".9{"), std::string::npos);
  EXPECT_TRUE(css.starts_with(".1000x"));
}

TEST(JsonLiteralTest, EscapesExactlyTheSpecifiedCharacters) {
  EXPECT_EQ(jsonStringLiteral("a\"b\\c/d"), "\"a\\\"b\\\\c/d\"");
  EXPECT_EQ(jsonStringLiteral("\b\t\n\f\r\x01\x1f\x7f"), "\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\"");
  EXPECT_EQ(jsonStringLiteral("\xe2\x80\xa8\xc3\xa9"), "\"\xe2\x80\xa8\xc3\xa9\"");
}

// The host keeps its capital letter, so the address isn't normalised, and its quotes are escaped
// so that they can't end the literal early.
TEST(CosmeticScriptTest, PageUrlIsWrittenAsPassed) {
  std::string script = buildCosmeticScript("https://News.example/a?b=\"c\"", "");
  EXPECT_TRUE(script.starts_with("(()=>{if(location.href!==\"https://News.example/a?b=\\\"c\\\"\")return;"));
}

}  // namespace
}  // namespace adblock
