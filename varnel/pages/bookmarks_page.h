#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/pages/library_search_index.h"
#include "varnel_core/bookmark.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QStackedLayout;
class QVBoxLayout;

namespace varnel::app {
class BookmarkNotifier;
}
namespace varnel::services {
class FaviconCache;
}
namespace varnel::platform {
class Clipboard;
class ShareSheet;
}  // namespace varnel::platform
namespace varnel::design {
class MessageBar;
}
namespace varnel::browser {
class VarnelSearchField;
}

namespace varnel::pages {

class SwipeToDelete;

// The bookmarks, searchable, each opening in the active tab (the page closes with its address), with
// a sheet to edit, copy, share, inspect or remove it, and a dialog to add one by hand.
class BookmarksPage : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kLinkCopied = QStringLiteral("Link copied");
  static inline const QString kNoSharing = QStringLiteral("Sharing is not available on this platform.");

  explicit BookmarksPage(foundation::ProviderContainer& container, QWidget* parent = nullptr);

  browser::VarnelSearchField* searchField() const { return search_; }
  // The rows of the bookmarks in list order, shown or hidden by the search.
  const std::vector<SwipeToDelete*>& rows() const { return rows_; }
  design::MessageBar* messages() const { return messages_; }

  void setQuery(const QString& query);
  void showEntrySheet(const Bookmark& bookmark);
  void showPageInfo(const Bookmark& bookmark);
  void openBookmarkDialog(std::optional<Bookmark> editing);

 private:
  void rebuild(const QList<Bookmark>& bookmarks);
  void applyQuery();
  QWidget* buildRow(const Bookmark& bookmark);
  void copyLink(const Bookmark& bookmark);
  void share(const Bookmark& bookmark);

  std::shared_ptr<app::BookmarkNotifier> bookmarks_;
  std::shared_ptr<services::FaviconCache> favicons_;
  std::shared_ptr<platform::Clipboard> clipboard_;
  std::shared_ptr<platform::ShareSheet> shareSheet_;
  foundation::Subscription subscription_;
  QList<Bookmark> list_;
  LibrarySearchIndex index_;
  QString query_;
  browser::VarnelSearchField* search_;
  QStackedLayout* content_;
  QWidget* emptyState_;
  QWidget* noMatches_;
  QWidget* listView_;
  QVBoxLayout* listColumn_;
  std::vector<SwipeToDelete*> rows_;
  design::MessageBar* messages_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
