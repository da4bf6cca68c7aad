#pragma once

#include "foundation/provider_container.h"
#include "varnel/app/stored_list_holder.h"
#include "varnel_core/bookmark.h"

#include <memory>

namespace varnel::app {

// The user's bookmarks in stored order. URLs are compared exactly, without any normalising.
class BookmarkNotifier : public StoredListHolder<Bookmark> {
 public:
  explicit BookmarkNotifier(LocalStorePtr store);

  // Appends the bookmark, or merges it into the first one with the same URL, which keeps its id, URL,
  // creation time and place: the new title unless it is blank, the new folder when one is given.
  QCoro::Task<void> addBookmark(Bookmark bookmark);
  // Replaces every bookmark with the same id; saves also when none matched.
  QCoro::Task<void> updateBookmark(Bookmark bookmark);
  QCoro::Task<void> deleteBookmark(QString id);
  QCoro::Task<void> removeByUrl(QString url);
  bool isBookmarked(const QString& url) const;
};

extern const foundation::Provider<std::shared_ptr<BookmarkNotifier>> bookmarkProvider;

}  // namespace varnel::app
