#pragma once

#include "varnel/pages/library_search_index.h"
#include "varnel_core/bookmark.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

#include <optional>

namespace varnel::pages {

// The bookmarks a search leaves, in list order, as the bookmarks page lists them: one row each with
// its display title and its site. The texts a row shows and a search compares are derived once per
// list (the latter at its first search), not per keystroke or per paint. A list that differs from the
// last by one removed bookmark, or only in what its bookmarks say, keeps the rows around it, so the
// view keeps its place.
class BookmarkListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { urlRole = Qt::UserRole + 1, siteRole };

  explicit BookmarkListModel(QObject* parent = nullptr);

  void setBookmarks(const QList<Bookmark>& bookmarks);
  // Keeps the bookmarks whose title, display title, host or address holds the query, trimmed and
  // compared lower-cased; a blank query keeps them all.
  void setQuery(const QString& query);

  bool hasBookmarks() const { return !bookmarks_.isEmpty(); }
  const Bookmark& bookmarkAt(int row) const { return bookmarks_[shown_[row]]; }
  QString displayTitleAt(int row) const { return titles_[shown_[row]]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QList<Bookmark> bookmarks_;
  QStringList titles_;
  // Built on the first search of a list: a list that is only looked at needs none.
  std::optional<LibrarySearchIndex> index_;
  QString query_;
  QList<int> shown_;
};

}  // namespace varnel::pages
