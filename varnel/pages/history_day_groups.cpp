/*
 * Turns the matched positions into display lines by comparing each entry's day label with the last
 * one.
 */
#include "varnel/pages/history_day_groups.h"

#include "varnel/browser/url_cleaner.h"

namespace varnel::pages {

QList<HistoryListLine> historyListLines(const QList<HistoryEntry>& entries, const QList<int>& shown) {
  QList<HistoryListLine> lines;
  // The worst case is a heading per entry: 3 matches give at most 6 lines.
  lines.reserve(shown.size() * 2);
  std::optional<QString> previous;
  for (const int index : shown) {
    QString day = browser::UrlCleaner::dayGroup(entries[index].visitedAt);
    if (day != previous) {
      lines.append({day, -1});
      previous = std::move(day);
    }
    lines.append({std::nullopt, index});
  }
  return lines;
}

}  // namespace varnel::pages
