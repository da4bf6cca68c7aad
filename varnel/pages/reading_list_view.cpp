/*
 * Splits the saved pages by their read flag, keeping their order within each side, and words the
 * tab labels.
 */
#include "varnel/pages/reading_list_view.h"

namespace varnel::pages {

ReadingListView ReadingListView::of(const QList<ReadingListItem>& items) {
  ReadingListView view;
  for (const ReadingListItem& item : items) {
    (item.isRead ? view.read : view.unread).append(item);
  }
  return view;
}

// A count of 3 gives "To read (3)"; 0 gives the bare name.
QString ReadingListView::label(const QString& name, qsizetype count) {
  return count >= 1 ? QStringLiteral("%1 (%2)").arg(name).arg(count) : name;
}

}  // namespace varnel::pages
