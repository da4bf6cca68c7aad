#pragma once

#include "varnel_core/history_entry.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel::pages {

// One line of the history list: a day heading or the entry at `entry` of the shown list.
struct HistoryListLine {
  std::optional<QString> heading;
  int entry = -1;
};

// The history list in its own order with a day heading before every entry whose day differs from
// the one before it: an entry out of date order opens a new heading even for a day seen earlier.
QList<HistoryListLine> historyListLines(const QList<HistoryEntry>& entries, const QList<int>& shown);

}  // namespace varnel::pages
