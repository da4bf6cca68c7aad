/*
 * Works purely on the list it is given and keeps nothing between calls: the start time, the hidden
 * ids and the ids whose time is running all come from the caller. hiddenAtStart yields a first
 * hidden set, and hideSteps says which ended downloads to add to it at once and which after a
 * delay. view then filters by privacy and by that set, and picks one download from what is left.
 */
#include "varnel/browser/widgets/download_indicator_rules.h"

#include <algorithm>

namespace varnel::browser {

namespace {

bool running(const DownloadItem& item) {
  return item.status == DownloadStatus::active || item.status == DownloadStatus::pending;
}

bool ended(const DownloadItem& item) {
  return item.status == DownloadStatus::completed || item.status == DownloadStatus::failed;
}

// An item without a creation time does not count as older, so it is treated like one created after
// the start.
bool createdBefore(const DownloadItem& item, const foundation::Time& startedAt) {
  return item.createdAt && *item.createdAt < startedAt;
}

}  // namespace

QSet<QString> DownloadIndicatorRules::hiddenAtStart(const QList<DownloadItem>& items) {
  QSet<QString> hidden;
  for (const DownloadItem& item : items) {
    if (ended(item) || item.status == DownloadStatus::cancelled) hidden.insert(item.id);
  }
  return hidden;
}

DownloadIndicatorRules::HideSteps DownloadIndicatorRules::hideSteps(const QList<DownloadItem>& items,
                                                                    const foundation::Time& startedAt,
                                                                    const QSet<QString>& hidden,
                                                                    const QSet<QString>& timing) {
  HideSteps steps;
  for (const DownloadItem& item : items) {
    if (!ended(item)) continue;
    // Tested before the two sets, so an old item is reported again on each call even when it is
    // hidden already.
    if (createdBefore(item, startedAt)) {
      steps.hideNow.insert(item.id);
    } else if (!hidden.contains(item.id) && !timing.contains(item.id)) {
      steps.startTimers.append(item.id);
    }
  }
  return steps;
}

DownloadIndicatorRules::View DownloadIndicatorRules::view(const QList<DownloadItem>& items, bool wantPrivate,
                                                          const foundation::Time& startedAt,
                                                          const QSet<QString>& hidden,
                                                          const QString& askedAbout) {
  // Pointers into items, which outlives this call; the chosen item is copied into the view.
  QList<const DownloadItem*> visible;
  for (const DownloadItem& item : items) {
    if (item.isPrivate != wantPrivate) continue;
    const bool shown =
        running(item) || (ended(item) && !createdBefore(item, startedAt) && !hidden.contains(item.id));
    if (shown) visible.append(&item);
  }
  View view;
  if (visible.isEmpty()) return view;
  // A file that waits for the user's choice comes first: it is what the user has to answer for, and of
  // several, the one the open warning names.
  const auto first = [&visible](const auto& wanted) -> const DownloadItem* {
    const auto found = std::ranges::find_if(visible, wanted);
    return found == visible.end() ? nullptr : *found;
  };
  // If the asked download no longer waits or was filtered out above, this finds nothing and the
  // next rule decides.
  const DownloadItem* shown = first(
      [&askedAbout](const DownloadItem* item) { return item->awaitingChoice && item->id == askedAbout; });
  if (!shown) shown = first([](const DownloadItem* item) { return item->awaitingChoice; });
  if (!shown) shown = first([](const DownloadItem* item) { return item->status == DownloadStatus::active; });
  // Here just pending and ended downloads are left, and the last in list order is taken.
  if (!shown) shown = visible.last();
  view.shown = *shown;
  // The shown download is not counted: three visible ones give 2.
  view.more = static_cast<int>(visible.size()) - 1;
  return view;
}

}  // namespace varnel::browser
