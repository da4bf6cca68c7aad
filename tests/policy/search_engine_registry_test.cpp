/*
 * Checks the list of search engines, how a stored choice is mapped to one of them and how a query
 * is put into its address. The result depends on shared state: whether a cloud origin is set for
 * Olvek Search, which the tests change with a scoped override object. Without one, Google is the
 * default and Olvek Search carries a note; with one, Olvek Search is the default. Tests that
 * create no override therefore expect the api.olvek.invalid address.
 */
#include "varnel/browser/search_engine_registry.h"

#include "print_qstring.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <gtest/gtest.h>

namespace varnel::browser {
namespace {

// A cloud of the build's own, so Olvek Search can answer and is the default.
const QUrl kOwnCloud(QStringLiteral("https://api.cloud.example"));

TEST(SearchEngineRegistryTest, ListsTheFiveEnginesInPickerOrder) {
  QStringList ids;
  for (const SearchEngine& engine : SearchEngineRegistry::engines()) ids << engine.id;
  EXPECT_EQ(ids, QStringList({"google", "olvek", "brave", "duckduckgo", "bing"}));
  for (const SearchEngine& engine : SearchEngineRegistry::engines()) {
    EXPECT_EQ(engine.official, engine.id == u"olvek") << engine.id.toStdString();
    EXPECT_TRUE(engine.urlTemplate.startsWith(u"https://")) << engine.id.toStdString();
    // Templates use one of two placeholders, and buildSearchUri has to handle both; in either case
    // the query comes last, so nothing follows it in the address.
    EXPECT_TRUE(engine.urlTemplate.endsWith(u"?q=%s") || engine.urlTemplate.endsWith(u"?q={query}"));
  }
  EXPECT_EQ(SearchEngineRegistry::engines().at(3).urlTemplate,
            QStringLiteral("https://duckduckgo.com/?q={query}"));
}

TEST(SearchEngineRegistryTest, OlvekSearchIsTheCloudsOwnSearchPage) {
  EXPECT_EQ(SearchEngineRegistry::olvek().urlTemplate,
            QStringLiteral("https://api.olvek.invalid/search?q=%s"));
  {
    // The override lasts until the end of this block, so it is gone before the loopback one below
    // is created. The same olvek() call gives a new template each time, which means its result
    // must follow the current origin and not be cached.
    const services::OlvekCloudOriginOverride origin(kOwnCloud);
    EXPECT_EQ(SearchEngineRegistry::olvek().urlTemplate,
              QStringLiteral("https://api.cloud.example/search?q=%s"));
    EXPECT_EQ(SearchEngineRegistry::resolve(QStringLiteral("olvek")).urlTemplate,
              QStringLiteral("https://api.cloud.example/search?q=%s"));
  }
  const services::OlvekCloudOriginOverride loopback(QUrl(QStringLiteral("http://127.0.0.1:8123")));
  EXPECT_EQ(SearchEngineRegistry::olvek().urlTemplate, QStringLiteral("http://127.0.0.1:8123/search?q=%s"));
}

// An unknown value such as "yahoo" falls back to the default, but a stored "olvek" is respected
// even when it cannot answer yet. The fallback here is google, so these checks prove that "olvek"
// and "Varnel" are really recognized.
TEST(SearchEngineRegistryTest, WithoutACloudGoogleIsTheDefaultButAStoredOlvekStays) {
  EXPECT_EQ(SearchEngineRegistry::defaultEngine().id, QStringLiteral("google"));
  EXPECT_EQ(SearchEngineRegistry::resolve(std::nullopt).id, QStringLiteral("google"));
  EXPECT_EQ(SearchEngineRegistry::resolve(QStringLiteral("yahoo")).id, QStringLiteral("google"));
  EXPECT_EQ(SearchEngineRegistry::resolve(QStringLiteral("olvek")).id, QStringLiteral("olvek"));
  EXPECT_EQ(SearchEngineRegistry::resolve(QStringLiteral("Varnel")).id, QStringLiteral("olvek"));
  EXPECT_EQ(SearchEngineRegistry::availabilityNote(SearchEngineRegistry::olvek()),
            QStringLiteral("needs an Olvek cloud"));
  EXPECT_EQ(SearchEngineRegistry::availabilityNote(SearchEngineRegistry::resolve(QStringLiteral("bing"))),
            std::nullopt);

  const services::OlvekCloudOriginOverride origin(kOwnCloud);
  EXPECT_EQ(SearchEngineRegistry::defaultEngine().id, QStringLiteral("olvek"));
  EXPECT_EQ(SearchEngineRegistry::availabilityNote(SearchEngineRegistry::olvek()), std::nullopt);
}

// The optional keeps an absent setting apart from a stored empty string; both are expected to give
// the default.
struct ResolveCase {
  std::optional<const char*> value;
  const char* id;
};

class ResolveTest : public ::testing::TestWithParam<ResolveCase> {
 protected:
  // gtest builds a new fixture for each row, so the override is in force for the whole test body
  // and ends with it. The fallback in this table is therefore olvek.
  const services::OlvekCloudOriginOverride origin_{kOwnCloud};
};

TEST_P(ResolveTest, MapsStoredChoices) {
  const ResolveCase& c = GetParam();
  // The value is read only when present, since dereferencing an empty optional is undefined.
  const std::optional<QString> value =
      c.value ? std::optional<QString>(QString::fromUtf8(*c.value)) : std::optional<QString>();
  EXPECT_EQ(SearchEngineRegistry::resolve(value).id, QString::fromUtf8(c.id)) << c.value.value_or("(absent)");
}

// Matching ignores case and outer spaces, so "  bing  " is found, but inner spaces count: "goo
// gle" is unknown and falls back. Older-style display names such as "olvek search" are accepted as
// well as ids.
INSTANTIATE_TEST_SUITE_P(Table, ResolveTest,
                         ::testing::Values(ResolveCase{std::nullopt, "olvek"}, ResolveCase{"", "olvek"},
                                           ResolveCase{"   ", "olvek"}, ResolveCase{"google", "google"},
                                           ResolveCase{"Bing", "bing"}, ResolveCase{"  bing  ", "bing"},
                                           ResolveCase{"DuckDuckGo", "duckduckgo"},
                                           ResolveCase{"BRAVE", "brave"},
                                           ResolveCase{"Olvek AI Search", "olvek"},
                                           ResolveCase{"oLVEK ai SEARCH", "olvek"},
                                           ResolveCase{"olvek search", "olvek"},
                                           ResolveCase{"Varnel", "olvek"}, ResolveCase{"olvek", "olvek"},
                                           ResolveCase{"yahoo", "olvek"}, ResolveCase{"goo gle", "olvek"}));

// A raw "&" would end the q parameter early, and a raw "+" is commonly read as a space, so they
// become %26 and %2B. Letters outside ASCII are encoded byte by byte from UTF-8: "é" gives %C3%A9.
// The checks ask for FullyEncoded because QUrl's default form would decode some of these escapes
// again.
TEST(SearchEngineTest, EncodesTheQueryAsAUriComponent) {
  const SearchEngine& google = SearchEngineRegistry::resolve(QStringLiteral("google"));
  EXPECT_EQ(google.buildSearchUri(QStringLiteral("a b&c")).query(QUrl::FullyEncoded),
            QStringLiteral("q=a%20b%26c"));
  EXPECT_EQ(google.buildSearchUri(QStringLiteral("1+1=2")).toString(QUrl::FullyEncoded),
            QStringLiteral("https://www.google.com/search?q=1%2B1%3D2"));
  EXPECT_EQ(google.buildSearchUri(QStringLiteral("it's (ok)!~*")).query(QUrl::FullyEncoded),
            QStringLiteral("q=it's%20(ok)!~*"));
  EXPECT_EQ(google.buildSearchUri(QStringLiteral("café")).query(QUrl::FullyEncoded),
            QStringLiteral("q=caf%C3%A9"));
}

// The query itself contains both placeholder texts. It must be encoded and inserted once: "100%s"
// becomes "100%25s", and a second replacement pass over the result must not find anything to fill.
TEST(SearchEngineTest, APercentSInTheQueryIsNotAPlaceholder) {
  const SearchEngine olvek = SearchEngineRegistry::olvek();
  EXPECT_EQ(olvek.buildSearchUri(QStringLiteral("100%s {query}")).toString(QUrl::FullyEncoded),
            QStringLiteral("https://api.olvek.invalid/search?q=100%25s%20%7Bquery%7D"));
  const SearchEngine& bing = SearchEngineRegistry::resolve(QStringLiteral("bing"));
  EXPECT_EQ(bing.buildSearchUri(QStringLiteral("%s")).toString(QUrl::FullyEncoded),
            QStringLiteral("https://www.bing.com/search?q=%25s"));
}

TEST(SearchEngineTest, ComparesByValue) {
  SearchEngine copy = SearchEngineRegistry::defaultEngine();
  EXPECT_EQ(copy, SearchEngineRegistry::defaultEngine());
  // The id is left alone, so this shows that equality looks beyond the id.
  copy.name = QStringLiteral("Other");
  EXPECT_NE(copy, SearchEngineRegistry::defaultEngine());
}

}  // namespace
}  // namespace varnel::browser
