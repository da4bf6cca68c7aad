/*
 * Each edit passes change(), inherited from StoredListHolder, a lambda that copies the current
 * list, alters the copy and returns it whole. No edit touches state() itself, and isBookmarked()
 * reads it directly. Each lambda owns its argument, so it stays valid however late change() runs
 * it.
 */
#include "varnel/app/bookmark_notifier.h"

#include <utility>

namespace varnel::app {

using storage::LocalStore;

BookmarkNotifier::BookmarkNotifier(LocalStorePtr store)
    : StoredListHolder(std::move(store), LocalStore::kBookmarksKey, &LocalStore::loadBookmarks,
                       &LocalStore::saveBookmarks) {}

QCoro::Task<void> BookmarkNotifier::addBookmark(Bookmark bookmark) {
  return change(
      [bookmark = std::move(bookmark)](const QList<Bookmark>& current) -> std::optional<QList<Bookmark>> {
        QList<Bookmark> next = current;
        for (auto& existing : next) {
          // The return below ends the loop at the first match: with two stored entries for one
          // URL, the second keeps its old title and folder.
          if (existing.url != bookmark.url) continue;
          BookmarkChanges merged;
          // Trimming serves the test alone: a title of two spaces leaves merged.title unset, while
          // " News " is stored with its spaces.
          if (!bookmark.title.trimmed().isEmpty()) merged.title = bookmark.title;
          if (bookmark.folderId) merged.folderId = bookmark.folderId;
          existing = existing.copyWith(merged);
          return next;
        }
        next.append(bookmark);
        return next;
      });
}

QCoro::Task<void> BookmarkNotifier::updateBookmark(Bookmark bookmark) {
  return change(
      [bookmark = std::move(bookmark)](const QList<Bookmark>& current) -> std::optional<QList<Bookmark>> {
        QList<Bookmark> next = current;
        // No early exit here, unlike in addBookmark(), so duplicates of an id are replaced too,
        // each in its own place.
        for (auto& existing : next) {
          if (existing.id == bookmark.id) existing = bookmark;
        }
        return next;
      });
}

QCoro::Task<void> BookmarkNotifier::deleteBookmark(QString id) {
  return change([id = std::move(id)](const QList<Bookmark>& current) -> std::optional<QList<Bookmark>> {
    QList<Bookmark> next = current;
    next.removeIf([&id](const Bookmark& bookmark) { return bookmark.id == id; });
    return next;
  });
}

QCoro::Task<void> BookmarkNotifier::removeByUrl(QString url) {
  return change([url = std::move(url)](const QList<Bookmark>& current) -> std::optional<QList<Bookmark>> {
    QList<Bookmark> next = current;
    // Removes each entry with this URL; without a match the returned list equals the current one.
    next.removeIf([&url](const Bookmark& bookmark) { return bookmark.url == url; });
    return next;
  });
}

bool BookmarkNotifier::isBookmarked(const QString& url) const {
  for (const auto& bookmark : state()) {
    if (bookmark.url == url) return true;
  }
  return false;
}

const foundation::Provider<std::shared_ptr<BookmarkNotifier>> bookmarkProvider(
    QStringLiteral("bookmarkProvider"),
    [](foundation::Ref& ref) { return std::make_shared<BookmarkNotifier>(ref.read(localStoreProvider)); });

}  // namespace varnel::app
