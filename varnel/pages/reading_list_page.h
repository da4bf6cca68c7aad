#pragma once

#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/browser/widgets/page_kit/list_page_frame.h"
#include "varnel/pages/library_page_support.h"
#include "varnel_core/reading_list_item.h"

#include <QWidget>

#include <memory>
#include <vector>

class QMenu;
class QPushButton;
class QVBoxLayout;

namespace varnel::app {
class ReadingListNotifier;
}
namespace varnel::services {
class FaviconCache;
}
namespace varnel::platform {
class ShareSheet;
}
namespace varnel::design {
class IconButton;
class MessageBar;
}  // namespace varnel::design

namespace varnel::pages {

class SwipeToDelete;

// The saved pages still to read, or those read. Opening one marks it read and loads it in the active
// tab (the page closes with its address); items are marked, shared, removed or all cleared.
class ReadingListPage : public QWidget {
  Q_OBJECT

 public:
  static inline const QString& kNoSharing = kSharingUnavailable;

  explicit ReadingListPage(foundation::ProviderContainer& container, QWidget* parent = nullptr);

  QPushButton* toReadTab() const { return toReadTab_; }
  QPushButton* readTab() const { return readTab_; }
  design::IconButton* clearButton() const { return frame_.action(); }
  QWidget* currentContent() const;
  const std::vector<SwipeToDelete*>& rows() const { return rows_; }
  design::MessageBar* messages() const { return frame_.messages(); }

  // The item's menu: "Open page", "Mark as read" or "Mark as unread", "Share link", "Remove".
  QMenu* optionsMenu(const ReadingListItem& item);
  void open(const ReadingListItem& item);
  void confirmClear();

 private:
  void setItems(const QList<ReadingListItem>& items);
  void setShowRead(bool showRead);
  void rebuild();
  SwipeToDelete* buildRow(const ReadingListItem& item);
  void share(const ReadingListItem& item);

  std::shared_ptr<app::ReadingListNotifier> readingList_;
  std::shared_ptr<services::FaviconCache> favicons_;
  std::shared_ptr<platform::ShareSheet> shareSheet_;
  foundation::Subscription subscription_;
  QList<ReadingListItem> items_;
  bool showRead_ = false;
  browser::ListPageFrame frame_;
  QWidget* filter_;
  QPushButton* toReadTab_;
  QPushButton* readTab_;
  QWidget* emptyList_;
  QWidget* nothingRead_;
  QWidget* allRead_;
  QWidget* listView_;
  QVBoxLayout* listColumn_;
  std::vector<SwipeToDelete*> rows_;
};

}  // namespace varnel::pages
