#pragma once

#include "varnel/services/omnibox_search_texts.h"
#include "varnel/services/omnibox_suggestion.h"
#include "varnel_core/bookmark.h"
#include "varnel_core/browser_tab.h"
#include "varnel_core/history_entry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace varnel::services {

// What the local rows are built from: the app's current state, as its holders hold it.
struct OmniboxLocalSources {
  // In strip order.
  QList<BrowserTab> tabs{};
  // Newest first.
  QList<HistoryEntry> history{};
  // In the stored order.
  QList<Bookmark> bookmarks{};
  // Kept from keystroke to keystroke, so each entry's texts are worked out once; without it, a call
  // works out those of every list it reaches.
  std::shared_ptr<OmniboxSearchTexts> searchTexts{};
};

// The omnibox rows as pure functions of their inputs, so the toolbar only applies them.
class OmniboxRows {
 public:
  static constexpr qsizetype kMaxLocalRows = 7;
  static constexpr qsizetype kMaxRemoteRows = 3;
  static constexpr qsizetype kMaxShownRows = 8;

  // The typed search, then matching open tabs, history entries and bookmarks, one row per address: those
  // whose title, address or address as the field shows it holds the typed text in any letter case. Text
  // that could be an address or a search (foundation::readTypedText) gets the two rows "Open …" and
  // "Search the web for “…”" in place of the typed search, and a path followed by words the second alone,
  // with no other row.
  static QList<OmniboxSuggestion> buildLocal(const QString& query, const OmniboxLocalSources& sources);
  // Search rows for remote completions, without the query itself or repeats in another letter case.
  static QList<OmniboxSuggestion> remoteRows(const QString& query, const QStringList& completions);
  // The row that hands the text to the assistant.
  static OmniboxSuggestion askVarnelRow(const QString& query);
  // The listed rows with the remote rows appended, skipping titles already listed in any letter case,
  // up to kMaxShownRows rows.
  static QList<OmniboxSuggestion> mergeRemote(const QList<OmniboxSuggestion>& rows,
                                              const QList<OmniboxSuggestion>& remote);
};

}  // namespace varnel::services
