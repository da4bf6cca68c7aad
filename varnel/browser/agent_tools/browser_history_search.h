#pragma once

#include "foundation/time.h"
#include "varnel_core/history_entry.h"

#include <QList>
#include <QString>

namespace varnel::browser {

// Finds history pages that match a short description ("that recipe site"): the query's words, less
// filler words, are matched in each title and decoded address, a few common words also match related
// words, and the strength of the match is mixed with how recent the visit was.
class BrowserHistorySearch {
 public:
  // At most `limit` entries, best first; `now` is read once by the caller.
  static QList<HistoryEntry> search(const QList<HistoryEntry>& entries, const QString& query, int limit,
                                    foundation::Time now);
  static QList<HistoryEntry> search(const QList<HistoryEntry>& entries, const QString& query, int limit);
};

}  // namespace varnel::browser
