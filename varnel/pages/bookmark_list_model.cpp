/*
 * Keeps the full bookmark list and, beside it, the positions a search leaves; a row number is
 * looked up through those positions to reach a bookmark and its title. A new list or query
 * computes the positions again, and the list is swapped in between the begin and end signals the
 * view relies on. How much the view is told depends on comparing the shown ids before and after.
 */
#include "varnel/pages/bookmark_list_model.h"

#include "varnel/browser/url_cleaner.h"
#include "varnel/browser/widgets/page_kit/page_kit_rules.h"

#include <numeric>
#include <optional>

namespace varnel::pages {

namespace {

// Rows are compared by id, so a bookmark with an edited title or address still counts as the same
// row.
QStringList shownIds(const QList<Bookmark>& bookmarks, const QList<int>& shown) {
  QStringList ids;
  ids.reserve(shown.size());
  for (const int at : shown) ids.append(bookmarks[at].id);
  return ids;
}

// The positions of the bookmarks matching `query`; `index` is built when a search first needs it.
QList<int> matching(const QList<Bookmark>& bookmarks, const QStringList& titles,
                    std::optional<LibrarySearchIndex>& index, const QString& query) {
  // A blank query keeps every position, 0, 1, 2 for three bookmarks, and leaves the index unbuilt.
  if (query.trimmed().isEmpty()) {
    QList<int> all(bookmarks.size());
    std::iota(all.begin(), all.end(), 0);
    return all;
  }
  if (!index) {
    QList<LibrarySearchIndex::Entry> entries;
    entries.reserve(bookmarks.size());
    for (qsizetype i = 0; i < bookmarks.size(); ++i)
      entries.append({bookmarks[i].title, titles[i], bookmarks[i].url});
    index.emplace(entries);
  }
  return index->matches(query);
}

// Where `after` is `before` with one entry taken out, that entry's position.
std::optional<int> removedAt(const QStringList& before, const QStringList& after) {
  // Before a, b, c, d and after a, c, d: the scan stops at 1, the rest matches shifted by one, and
  // 1 is returned. With the last entry gone the scan runs to the end and the check has nothing
  // left to compare.
  if (after.size() + 1 != before.size()) return std::nullopt;
  int at = 0;
  while (at < after.size() && before[at] == after[at]) ++at;
  for (int i = at; i < after.size(); ++i) {
    if (before[i + 1] != after[i]) return std::nullopt;
  }
  return at;
}

}  // namespace

BookmarkListModel::BookmarkListModel(QObject* parent) : QAbstractListModel(parent) {}

void BookmarkListModel::setBookmarks(const QList<Bookmark>& bookmarks) {
  QStringList titles;
  titles.reserve(bookmarks.size());
  for (const Bookmark& bookmark : bookmarks) {
    titles.append(browser::UrlCleaner::bookmarkTitle(bookmark.title, bookmark.url));
  }
  // The index belongs to one list, so a new list starts without one; an active query builds it
  // right here.
  std::optional<LibrarySearchIndex> searchIndex;
  QList<int> shown = matching(bookmarks, titles, searchIndex, query_);
  // The old ids must be read before `take` replaces the members. It moves its captured values out,
  // so it may run only once.
  const QStringList before = shownIds(bookmarks_, shown_);
  const QStringList after = shownIds(bookmarks, shown);
  const auto take = [&] {
    bookmarks_ = bookmarks;
    titles_ = std::move(titles);
    index_ = std::move(searchIndex);
    shown_ = std::move(shown);
  };
  if (before == after) {
    // Same rows, texts may differ: a title that now takes another number of lines changes its row's
    // height, which the view measures again on a layout change, not on a data change.
    emit layoutAboutToBeChanged();
    take();
    emit layoutChanged();
  } else if (const std::optional<int> removed = removedAt(before, after)) {
    beginRemoveRows({}, *removed, *removed);
    take();
    endRemoveRows();
  } else {
    beginResetModel();
    take();
    endResetModel();
  }
}

void BookmarkListModel::setQuery(const QString& query) {
  if (query == query_) return;
  beginResetModel();
  query_ = query;
  shown_ = matching(bookmarks_, titles_, index_, query_);
  endResetModel();
}

int BookmarkListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant BookmarkListModel::data(const QModelIndex& index, int role) const {
  // `bookmarkAt` does no range check of its own, so an index past the current rows has to stop
  // here.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Bookmark& bookmark = bookmarkAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return displayTitleAt(index.row());
    case siteRole:
    case Qt::AccessibleDescriptionRole:
      return browser::PageKitRules::pageRowMeta(bookmark.url, std::nullopt, std::nullopt);
    case urlRole:
      return bookmark.url;
    default:
      return {};
  }
}

}  // namespace varnel::pages
