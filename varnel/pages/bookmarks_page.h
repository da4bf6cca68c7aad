#pragma once

#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/browser/widgets/page_kit/list_page_frame.h"
#include "varnel/pages/library_page_support.h"
#include "varnel_core/bookmark.h"

#include <QWidget>

#include <memory>
#include <optional>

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
class VarnelBottomNav;
class VarnelSearchField;
}  // namespace varnel::browser

namespace varnel::pages {

class BookmarkListModel;
class BookmarkListView;

// The bookmarks, searchable, each opening in the active tab (the page closes with its address), with
// a sheet to edit, copy, share, inspect or remove it, and a dialog to add one by hand. A narrow window
// shows the compact bottom navigation, whose items other than Menu leave the page.
class BookmarksPage : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kLinkCopied = QStringLiteral("Link copied");
  static inline const QString& kNoSharing = kSharingUnavailable;

  explicit BookmarksPage(foundation::ProviderContainer& container, QWidget* parent = nullptr);

  browser::VarnelSearchField* searchField() const { return search_; }
  // The bookmarks the search leaves, in list order, one row each.
  BookmarkListModel* model() const { return model_; }
  BookmarkListView* list() const { return list_; }
  browser::VarnelBottomNav* bottomNav() const { return bottomNav_; }
  design::MessageBar* messages() const { return frame_.messages(); }

  void setQuery(const QString& query);
  void showEntrySheet(const Bookmark& bookmark);
  void showPageInfo(const Bookmark& bookmark);
  void openBookmarkDialog(std::optional<Bookmark> editing);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setBookmarks(const QList<Bookmark>& bookmarks);
  void showContent();
  void remove(const QString& id);
  void copyLink(const Bookmark& bookmark);
  void share(const Bookmark& bookmark);

  std::shared_ptr<app::BookmarkNotifier> bookmarks_;
  std::shared_ptr<services::FaviconCache> favicons_;
  std::shared_ptr<platform::Clipboard> clipboard_;
  std::shared_ptr<platform::ShareSheet> shareSheet_;
  foundation::Subscription subscription_;
  browser::ListPageFrame frame_;
  browser::VarnelSearchField* search_;
  QWidget* emptyState_;
  QWidget* noMatches_;
  BookmarkListModel* model_;
  BookmarkListView* list_;
  browser::VarnelBottomNav* bottomNav_;
};

}  // namespace varnel::pages
