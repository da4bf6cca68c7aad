/*
 * Pins down which rows the home box suggests, in what order and with which badge. The tests build
 * history, bookmarks and tabs with small helpers, pass them to forQuery() or forEmptyBox(), and
 * compare the rows as text through describe(). Remote completions come in a second step,
 * addRemote(), which changes an existing set of rows.
 */
#include "varnel/browser/home/home_suggestion_rows.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using varnel::Bookmark;
using varnel::BrowserTab;
using varnel::HistoryEntry;
using varnel::browser::HomeSuggestion;
using varnel::browser::HomeSuggestionIcon;
using varnel::browser::HomeSuggestionRows;
using varnel::browser::HomeSuggestionSources;

HistoryEntry visit(const QString& url, const QString& title) {
  HistoryEntry entry;
  entry.url = url;
  entry.title = title;
  return entry;
}

Bookmark bookmark(const QString& url, const QString& title) {
  Bookmark mark;
  mark.url = url;
  mark.title = title;
  return mark;
}

BrowserTab tab(const QString& url, const QString& title, bool isPrivate = false) {
  BrowserTab open;
  open.url = url;
  open.title = title;
  open.isPrivate = isPrivate;
  return open;
}

// "value|badge" per row, so one comparison shows order, sources and badges.
QStringList describe(const QList<HomeSuggestion>& rows) {
  QStringList out;
  for (const HomeSuggestion& row : rows) {
    out.append(row.value + QLatin1Char('|') + row.badge + (row.isUrl ? QStringLiteral("|url") : QString()));
  }
  return out;
}

TEST(HomeSuggestionRows, TypedQueryListsSourcesInOrderOnceEach) {
  HomeSuggestionSources sources;
  // Matching ignores case and looks at address and title: Dogs drops out, while the third visit
  // stays on its address alone, as its title is empty.
  sources.history = {visit("https://cats.example/", "All about Cats"), visit("https://dogs.example/", "Dogs"),
                     visit("https://example.org/CATS", "")};
  // The first bookmark matches too, but history has already listed its address, so only the second
  // adds a row.
  sources.bookmarks = {bookmark("https://cats.example/", "Cats bookmark"),
                       bookmark("https://shop.example/cat-food", "Food")};
  // All three titles match, yet only the last tab gets a row: the first is private and the second
  // has no address.
  sources.tabs = {tab("https://secret.example/cats", "Cats (private)", true), tab("", "Cats new tab"),
                  tab("https://news.example/", "Cat news")};
  const HomeSuggestionRows rows = HomeSuggestionRows::forQuery("Cat", sources);
  EXPECT_EQ(
      describe(rows.shown()),
      QStringList({"Cat|", "https://cats.example/||url", "https://example.org/CATS||url",
                   "https://shop.example/cat-food|Bookmark|url", "https://news.example/|Open tab|url"}));
  // The title is the history entry's, not the bookmark's for the same address: the earlier source
  // wins.
  EXPECT_EQ(rows.shown()[1].title, QStringLiteral("All about Cats"));
  EXPECT_EQ(rows.shown()[1].icon, HomeSuggestionIcon::history);
  EXPECT_EQ(rows.shown()[3].icon, HomeSuggestionIcon::bookmark);
  EXPECT_EQ(rows.shown()[4].icon, HomeSuggestionIcon::tab);
}

TEST(HomeSuggestionRows, RemoteCompletionsComeLastWithoutCaseRepeats) {
  HomeSuggestionSources sources;
  sources.history = {visit("https://weather.example/", "Weather today")};
  HomeSuggestionRows rows = HomeSuggestionRows::forQuery("weather", sources);
  // Four completions give two rows: "WEATHER" repeats the typed query and "Weather Tomorrow" the
  // entry before it, apart from case. The first spelling is kept.
  rows.addRemote({"WEATHER", "weather tomorrow", "Weather Tomorrow", "weather radar"});
  EXPECT_EQ(describe(rows.shown()), QStringList({"weather|", "https://weather.example/||url",
                                                 "weather tomorrow|", "weather radar|"}));
}

TEST(HomeSuggestionRows, SixLocalMatchesLeaveNoRoomForRemoteRows) {
  HomeSuggestionSources sources;
  for (int i = 0; i < 9; ++i) {
    sources.history.append(
        visit(QStringLiteral("https://a.example/%1").arg(i), QStringLiteral("a %1").arg(i)));
  }
  sources.bookmarks = {bookmark("https://a.example/bookmarked", "a bookmarked")};
  HomeSuggestionRows rows = HomeSuggestionRows::forQuery("a", sources);
  EXPECT_EQ(rows.all().size(), HomeSuggestionRows::kMaxRows);
  rows.addRemote({"a remote"});
  // The remote row is stored past the limit and only shown() cuts it off, so all() can be longer
  // than what the box displays.
  EXPECT_EQ(rows.all().size(), HomeSuggestionRows::kMaxRows + 1);
  EXPECT_EQ(rows.shown().size(), HomeSuggestionRows::kMaxRows);
  // The typed query takes the first of six places and visits 0 to 4 the other five.
  EXPECT_EQ(rows.shown().last().value, QStringLiteral("https://a.example/4"));
}

TEST(HomeSuggestionRows, EmptyBoxTakesFourRecentSearchesThenHistory) {
  // "rust" repeats "Rust" and is skipped, which makes "chess" the fifth distinct search, one past
  // the limit of four.
  const QStringList recent = {"Rust", "rust", "qt widgets", "coroutines", "gardening", "chess"};
  const QList<HistoryEntry> history = {
      visit("https://one.example/", "One"), visit("https://two.example/", "Two"),
      visit("https://one.example/", "One again"), visit("https://three.example/", "Three")};
  const HomeSuggestionRows rows = HomeSuggestionRows::forEmptyBox(recent, history);
  EXPECT_EQ(describe(rows.shown()), QStringList({"Rust|", "qt widgets|", "coroutines|", "gardening|",
                                                 "https://one.example/||url", "https://two.example/||url"}));
}

}  // namespace
