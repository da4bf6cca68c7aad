#include "varnel/services/omnibox_rows.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using varnel::Bookmark;
using varnel::BrowserTab;
using varnel::HistoryEntry;
using varnel::services::OmniboxLocalSources;
using varnel::services::OmniboxRows;
using varnel::services::OmniboxSearchTexts;
using varnel::services::OmniboxSuggestion;
using varnel::services::OmniboxSuggestionKind;

BrowserTab tab(const QString& id, const QString& url, const QString& title, bool isPrivate = false) {
  BrowserTab result;
  result.tabId = id;
  result.url = url;
  result.title = title;
  result.isPrivate = isPrivate;
  return result;
}

HistoryEntry visit(const QString& url, const QString& title) { return HistoryEntry{"1", url, title, {}}; }

Bookmark mark(const QString& url, const QString& title) {
  return Bookmark{"1", url, title, std::nullopt, {}};
}

// "k:value" per row, so a table states a whole result in one line.
QStringList describe(const QList<OmniboxSuggestion>& rows) {
  QStringList out;
  for (const OmniboxSuggestion& row : rows) {
    const char* kind = "";
    switch (row.kind) {
      case OmniboxSuggestionKind::search:
        kind = "s";
        break;
      case OmniboxSuggestionKind::history:
        kind = "h";
        break;
      case OmniboxSuggestionKind::openTab:
        kind = "t";
        break;
      case OmniboxSuggestionKind::bookmark:
        kind = "b";
        break;
      case OmniboxSuggestionKind::askVarnel:
        kind = "a";
        break;
      case OmniboxSuggestionKind::openAddress:
        kind = "o";
        break;
      case OmniboxSuggestionKind::webSearch:
        kind = "w";
        break;
    }
    out << QString::fromLatin1(kind) + ":" + row.value;
  }
  return out;
}

OmniboxLocalSources sources() {
  OmniboxLocalSources s;
  s.tabs = {tab("t1", "https://news.example.com/", "News"),
            tab("t2", "https://secret.example.com/", "Hidden", true), tab("t3", "", "New Tab"),
            tab("t4", "varnel://home", "Home")};
  s.history = {visit("https://news.example.com/", "News again"), visit("https://cats.example.org/", "Cats"),
               visit("https://Example.com/", "Example")};
  s.bookmarks = {mark("https://cats.example.org/", "Cats bookmark"),
                 mark("https://docs.example.net/", "Docs")};
  return s;
}

struct LocalCase {
  const char* name;
  QString query;
  QStringList expected;
};

class LocalRows : public ::testing::TestWithParam<LocalCase> {};

TEST_P(LocalRows, Build) {
  EXPECT_EQ(describe(OmniboxRows::buildLocal(GetParam().query, sources())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalRows,
    ::testing::Values(
        LocalCase{"empty_query_lists_distinct_urls",
                  "  ",
                  {"t:https://news.example.com/", "h:https://cats.example.org/", "h:https://Example.com/",
                   "b:https://docs.example.net/"}},
        LocalCase{"filter_by_title_or_url", " CATS ", {"s:CATS", "h:https://cats.example.org/"}},
        LocalCase{"typed_url_hides_equal_entry", "https://example.com/", {"s:https://example.com/"}},
        LocalCase{"prefix_of_url_still_listed",
                  "https://example.com",
                  {"s:https://example.com", "h:https://Example.com/"}},
        LocalCase{"no_match", "zebra", {"s:zebra"}},
        // Text the user chooses for: the two rows in place of the typed search, neither the text as such.
        LocalCase{"address_or_search",
                  " devbox/admin?token=s3cret ",
                  {"o:http://devbox/admin?token=s3cret", "w:devbox/admin?token=s3cret"}},
        LocalCase{"path_and_words", "./configure: permission denied", {"w:./configure: permission denied"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalRowsLimit, StopsAtSevenRows) {
  OmniboxLocalSources s;
  for (int i = 0; i < 20; ++i) {
    s.history.append(visit(QStringLiteral("https://site%1.example/").arg(i), QStringLiteral("Site")));
  }
  const auto rows = OmniboxRows::buildLocal("site", s);
  ASSERT_EQ(rows.size(), 7);
  EXPECT_EQ(rows[0].kind, OmniboxSuggestionKind::search);
  EXPECT_EQ(rows[6].value, QStringLiteral("https://site5.example/"));
}

// Whether one history title matches a query, as the full lowercase of both decides it, for titles in
// and outside ASCII.
struct TitleMatchCase {
  const char* name;
  QString title;
  QString query;
  bool listed;
};

class TitleMatch : public ::testing::TestWithParam<TitleMatchCase> {};

TEST_P(TitleMatch, FollowsLowercase) {
  OmniboxLocalSources s;
  s.history = {visit("https://a.example/", GetParam().title)};
  const auto rows = OmniboxRows::buildLocal(GetParam().query, s);
  EXPECT_EQ(rows.size() == 2, GetParam().listed) << describe(rows).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, TitleMatch,
    ::testing::Values(
        TitleMatchCase{"mixed_case_middle", "Zebra Facts", "RA FA", true},
        TitleMatchCase{"at_the_end", "Zebra Facts", "facts", true},
        TitleMatchCase{"longer_than_title", "Zeb", "zebra", false},
        TitleMatchCase{"partial_overlap_then_match", "aab", "ab", true},
        TitleMatchCase{"symbols_are_not_letters", "a@b", "A`B", false},
        TitleMatchCase{"accented_title", QStringLiteral("\u00C9COLE Guide"), QStringLiteral("\u00E9cole"),
                       true},
        TitleMatchCase{"kelvin_sign_query", "Kiwi", QStringLiteral("\u212A"), true},
        TitleMatchCase{"dotted_capital_i_title", QStringLiteral("\u0130stanbul"), "stan", true},
        TitleMatchCase{"no_match_outside_ascii", QStringLiteral("Stra\u00DFe"), "strasse", false},
        TitleMatchCase{
            "devanagari_title",
            QStringLiteral("\u0926\u0948\u0928\u093F\u0915 \u0938\u092E\u093E\u091A\u093E\u0930 News"),
            QStringLiteral("\u0938\u092E\u093E\u091A\u093E\u0930 n"), true},
        TitleMatchCase{"devanagari_other_word", QStringLiteral("\u0926\u0948\u0928\u093F\u0915"),
                       QStringLiteral("\u0938\u092E"), false},
        TitleMatchCase{"cyrillic_capitals",
                       QStringLiteral("\u041D\u041E\u0412\u041E\u0421\u0422\u0418 \u0434\u043D\u044F"),
                       QStringLiteral("\u043D\u043E\u0432\u043E\u0441\u0442\u0438"), true},
        TitleMatchCase{"greek_capital_sigma", QStringLiteral("\u039F\u0394\u039F\u03A3"),
                       QStringLiteral("\u03BF\u03B4\u03BF\u03C3"), true},
        TitleMatchCase{"deseret_capitals_outside_the_bmp", QStringLiteral("\U00010400\U00010401 x"),
                       QStringLiteral("\U00010428\U00010429"), true},
        TitleMatchCase{"dotted_capital_i_lowers_to_two_units", QStringLiteral("\u0130stanbul"),
                       QStringLiteral("i\u0307stan"), true},
        TitleMatchCase{"lone_surrogate_in_title",
                       QStringLiteral("a") + QChar(char16_t(0xD800)) + QStringLiteral(" Zebra"), "zebra",
                       true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every character of the Basic Multilingual Plane is found by the full lowercase of itself, amid text.
TEST(TitleMatchEveryCharacter, FollowsQtLowercase) {
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (QChar::isSurrogate(c)) continue;
    const QString title = QStringLiteral("<") + QChar(char16_t(c)) + QStringLiteral(">");
    OmniboxLocalSources s;
    s.history = {visit("https://a.example/", title)};
    const auto rows = OmniboxRows::buildLocal(title.toLower(), s);
    ASSERT_EQ(rows.size(), 2) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

// The address field shows the letters of an address's escapes; what a person types from it finds the
// address, as its stored, escaped form does.
TEST(LocalRowsShownAddress, WhatTheFieldShowsFindsTheAddress) {
  const QString stored = QStringLiteral(
      "http://127.0.0.1:8861/%D0%A0%D0%BE%D1%81%D1%81%D0%B8%D1%8F/%D1%81%D1%82%D0%B0%D1%82%D1%8C%D1%8F.html");
  OmniboxLocalSources library;
  library.history = {visit(QStringLiteral("https://other.example/%D1%81%D1%82%D0%BE%D0%BB"), "Стол"),
                     visit(stored, "")};
  const QString lookAlike = QStringLiteral("https://a.example/x%E3%83%8Ey");
  library.bookmarks = {mark(QStringLiteral("https://he.example/%D7%A9%D7%9C%D7%95%D7%9D"), ""),
                       mark(lookAlike, "")};
  const struct {
    const char* typed;
    QStringList found;
  } cases[] = {
      {"статья", {"s:статья", "h:" + stored}},
      {"Россия/ст", {"s:Россия/ст", "h:" + stored}},
      {"РОССИЯ/СТАТЬЯ.HTML", {"s:РОССИЯ/СТАТЬЯ.HTML", "h:" + stored}},
      {"127.0.0.1:8861/Россия", {"s:127.0.0.1:8861/Россия", "h:" + stored}},
      {"%D0%A0%D0%BE", {"s:%D0%A0%D0%BE", "h:" + stored}},
      {"8861/%d0%a0", {"s:8861/%d0%a0", "h:" + stored}},
      {"שלום", {"s:שלום", "b:https://he.example/%D7%A9%D7%9C%D7%95%D7%9D"}},
      {"статьи", {"s:статьи"}},
      // What the field keeps escaped, a look-alike of a slash, is found as the field shows it only.
      {"ノ", {"s:ノ"}},
      {"%E3%83%8E", {"s:%E3%83%8E", "b:" + lookAlike}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(OmniboxRows::buildLocal(QString::fromUtf8(c.typed), library)), c.found) << c.typed;
  }
}

// The search texts kept from keystroke to keystroke follow the lists as they are now: a list handed in
// again is read from what was worked out, a changed one (an entry added, renamed in place, removed) anew.
TEST(LocalRowsSearchTexts, FollowTheListsAsTheyAreNow) {
  OmniboxLocalSources library;
  library.searchTexts = std::make_shared<OmniboxSearchTexts>();
  const QString table = QStringLiteral("https://shop.example/%D1%81%D1%82%D0%BE%D0%BB");
  library.history = {visit(table, "Furniture"), visit("https://b.example/", "Bees")};
  const auto found = [&library](const char* typed) {
    return describe(OmniboxRows::buildLocal(QString::fromUtf8(typed), library));
  };
  EXPECT_EQ(found("стол"), (QStringList{"s:стол", "h:" + table}));
  EXPECT_EQ(found("стол"), (QStringList{"s:стол", "h:" + table})) << "read again from what was worked out";

  library.history.prepend(visit("https://c.example/", "Wasps"));
  EXPECT_EQ(found("стол"), (QStringList{"s:стол", "h:" + table}));
  EXPECT_EQ(found("wasp"), (QStringList{"s:wasp", "h:https://c.example/"}));

  library.history[2].title = QStringLiteral("Hornets");
  EXPECT_EQ(found("bees"), QStringList{"s:bees"});
  EXPECT_EQ(found("hornet"), (QStringList{"s:hornet", "h:https://b.example/"}));

  library.history.removeFirst();
  library.history[0].url = QStringLiteral("https://shop.example/chairs");
  EXPECT_EQ(found("стол"), QStringList{"s:стол"});
  EXPECT_EQ(found("wasp"), QStringList{"s:wasp"});
  EXPECT_EQ(found("chairs"), (QStringList{"s:chairs", "h:https://shop.example/chairs"}));
}

TEST(LocalRowsFields, TabRowCarriesHostAndId) {
  const auto rows = OmniboxRows::buildLocal("news", sources());
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[1].kind, OmniboxSuggestionKind::openTab);
  EXPECT_EQ(rows[1].title, QStringLiteral("News"));
  EXPECT_EQ(rows[1].subtitle, QStringLiteral("news.example.com"));
  EXPECT_EQ(rows[1].tabId, QStringLiteral("t1"));
  EXPECT_EQ(rows[0].subtitle, QString());
  EXPECT_FALSE(rows[0].tabId.has_value());
}

struct RemoteCase {
  const char* name;
  QString query;
  QStringList completions;
  QStringList expected;
};

class RemoteRows : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(RemoteRows, Build) {
  EXPECT_EQ(describe(OmniboxRows::remoteRows(GetParam().query, GetParam().completions)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteRows,
    ::testing::Values(RemoteCase{"empty_query", " ", {"a"}, {}},
                      RemoteCase{"skips_query_and_repeats",
                                 "Cats",
                                 {"cats", "cats toys", "CATS TOYS", "cat"},
                                 {"s:cats toys", "s:cat"}},
                      RemoteCase{"three_at_most", "x", {"a", "b", "c", "d"}, {"s:a", "s:b", "s:c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AskRow, TitleAndValue) {
  const OmniboxSuggestion blank = OmniboxRows::askVarnelRow("   ");
  EXPECT_EQ(blank.kind, OmniboxSuggestionKind::askVarnel);
  EXPECT_EQ(blank.title, QStringLiteral("Ask OLVEK about this"));
  EXPECT_EQ(blank.value, QString());
  const OmniboxSuggestion asked = OmniboxRows::askVarnelRow(" why sky ");
  EXPECT_EQ(asked.title, QStringLiteral("Ask OLVEK: why sky"));
  EXPECT_EQ(asked.value, QStringLiteral("why sky"));
}

OmniboxSuggestion searchRow(const QString& text) {
  return OmniboxSuggestion{OmniboxSuggestionKind::search, text, QString(), text, std::nullopt};
}

struct MergeCase {
  const char* name;
  QStringList listed;
  QStringList remote;
  QStringList expected;
};

class MergeRows : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeRows, Merge) {
  QList<OmniboxSuggestion> listed;
  for (const QString& title : GetParam().listed) listed.append(searchRow(title));
  QList<OmniboxSuggestion> remote;
  for (const QString& title : GetParam().remote) remote.append(searchRow(title));
  EXPECT_EQ(describe(OmniboxRows::mergeRemote(listed, remote)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MergeRows,
    ::testing::Values(
        MergeCase{"appends", {"cats"}, {"cat toys", "cat food"}, {"s:cats", "s:cat toys", "s:cat food"}},
        MergeCase{"dedupes_titles_ignoring_case",
                  {"Cats", "News"},
                  {"CATS", "news", "cat toys"},
                  {"s:Cats", "s:News", "s:cat toys"}},
        MergeCase{"stops_at_eight",
                  {"1", "2", "3", "4", "5", "6", "7"},
                  {"a", "b", "c"},
                  {"s:1", "s:2", "s:3", "s:4", "s:5", "s:6", "s:7", "s:a"}},
        MergeCase{"full_list_unchanged",
                  {"1", "2", "3", "4", "5", "6", "7", "8"},
                  {"a"},
                  {"s:1", "s:2", "s:3", "s:4", "s:5", "s:6", "s:7", "s:8"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
