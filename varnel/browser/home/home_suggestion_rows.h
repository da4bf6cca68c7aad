#pragma once

#include "varnel_core/bookmark.h"
#include "varnel_core/browser_tab.h"
#include "varnel_core/history_entry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace varnel::browser {

enum class HomeSuggestionIcon { search, history, bookmark, tab, site };

// One row of the home search box's suggestion panel.
struct HomeSuggestion {
  QString title;
  // The query of a search row, the address of a URL row.
  QString value;
  // "Bookmark", "Open tab" or empty.
  QString badge;
  HomeSuggestionIcon icon = HomeSuggestionIcon::search;
  bool isUrl = false;
  // "Search the web for “…”": searches the text as it is, whatever it reads as.
  bool isWebSearch = false;
};

// Where the local rows come from, as the app holds them at the moment of the request.
struct HomeSuggestionSources {
  QList<HistoryEntry> history;  // newest first
  QList<Bookmark> bookmarks;
  QList<BrowserTab> tabs;  // strip order
};

// The rows under construction: in source order, with one case-insensitive seen-set across all sources.
class HomeSuggestionRows {
 public:
  static constexpr qsizetype kMaxRows = 6;
  static constexpr qsizetype kMaxRecentSearches = 4;

  // For a typed query (already trimmed, not empty): the query itself, then history, bookmarks and open
  // tabs whose title or address contains it in any letter case; each source stops once six rows are
  // listed. Text that could be an address or a search (foundation::readTypedText) gets the two rows
  // "Open …" and "Search the web for “…”" in place of the query, and a path followed by words the second
  // alone, with no other row, as in the address field.
  static HomeSuggestionRows forQuery(const QString& query, const HomeSuggestionSources& sources);
  // For an empty box: up to four recent searches, then the newest history entries.
  static HomeSuggestionRows forEmptyBox(const QStringList& recentSearches,
                                        const QList<HistoryEntry>& history);

  // Appends remote completions that no row has listed yet.
  void addRemote(const QStringList& completions);
  // What the panel shows: the first six rows.
  QList<HomeSuggestion> shown() const { return rows_.mid(0, kMaxRows); }
  const QList<HomeSuggestion>& all() const { return rows_; }

 private:
  void addSearch(const QString& text);
  void addTyped(const QString& query);
  void addUrl(const QString& url, const QString& title, HomeSuggestionIcon icon, const QString& badge);

  QList<HomeSuggestion> rows_;
  QSet<QString> seen_;
};

}  // namespace varnel::browser
