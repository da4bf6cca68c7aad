#pragma once

#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/browser/widgets/page_kit/list_page_frame.h"
#include "varnel/pages/library_search_index.h"
#include "varnel_core/history_entry.h"

#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace varnel::app {
class HistoryNotifier;
}
namespace varnel::services {
class FaviconCache;
}
namespace varnel::design {
class IconButton;
}
namespace varnel::browser {
class VarnelSearchField;
}

namespace varnel::pages {

class SwipeToDelete;

// The browsing history by day, newest first and searchable; an entry opens in the active tab (the page
// closes with its address), and entries are removed one by one or all at once after a question.
class HistoryPage : public QWidget {
  Q_OBJECT

 public:
  explicit HistoryPage(foundation::ProviderContainer& container, QWidget* parent = nullptr);

  browser::VarnelSearchField* searchField() const { return search_; }
  design::IconButton* clearButton() const { return frame_.action(); }
  // Day headings and entry rows as shown, top to bottom.
  QList<QWidget*> lines() const;
  const std::vector<SwipeToDelete*>& rows() const { return rows_; }

  void setQuery(const QString& query);
  void showEntrySheet(const HistoryEntry& entry);
  void showPageInfo(const HistoryEntry& entry);
  void confirmClear();

 private:
  void setEntries(const QList<HistoryEntry>& entries);
  void rebuildList();
  SwipeToDelete* buildRow(const HistoryEntry& entry);
  void removeEntry(const QString& id);

  std::shared_ptr<app::HistoryNotifier> history_;
  std::shared_ptr<services::FaviconCache> favicons_;
  foundation::Subscription subscription_;
  QList<HistoryEntry> entries_;
  LibrarySearchIndex index_;
  QString query_;
  browser::ListPageFrame frame_;
  browser::VarnelSearchField* search_;
  QWidget* emptyState_;
  QWidget* noMatches_;
  QWidget* listView_;
  QVBoxLayout* listColumn_;
  std::vector<SwipeToDelete*> rows_;
};

}  // namespace varnel::pages
