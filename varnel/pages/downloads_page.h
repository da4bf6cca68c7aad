#pragma once

#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/pages/downloads_view.h"

#include <QList>
#include <QMap>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace varnel::app {
class DownloadLocationNotifier;
}
namespace varnel::services {
class DownloadNotifier;
}
namespace varnel::browser {
class DownloadRow;
class TabManager;
}  // namespace varnel::browser
namespace varnel::design {
class IconButton;
class MessageBar;
}  // namespace varnel::design

namespace varnel::pages {

// The downloads of the current privacy mode: running transfers, then finished ones filtered by
// category and search, the total size of the completed files, the download folder and clearing.
// Rows are kept per download and updated in place, so a progress tick redraws only its own row.
class DownloadsPage : public QWidget {
  Q_OBJECT

 public:
  explicit DownloadsPage(foundation::ProviderContainer& container, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QPushButton* categoryChip(const QString& category) const { return chips_.value(category); }
  design::IconButton* optionsButton() const { return options_; }
  design::IconButton* folderButton() const { return folder_; }
  QLabel* summaryCount() const { return count_; }
  QLabel* summaryBytes() const { return bytes_; }
  design::MessageBar* messages() const { return messages_; }
  QWidget* currentContent() const;
  // The rows shown, active transfers first, top to bottom.
  QList<browser::DownloadRow*> shownRows() const { return order_; }

  // The clearing menu: "Clear download history", "Clear history and delete files".
  QMenu* optionsMenu();
  void showLocationDialog();

 private:
  struct Layout {
    QStringList active;
    QStringList history;
    bool operator==(const Layout&) const = default;
  };

  void refresh();
  void relayout(const DownloadsView& view);
  void selectCategory(const QString& category);
  browser::DownloadRow* rowFor(const DownloadItem& item);

  foundation::ProviderContainer& container_;
  std::shared_ptr<services::DownloadNotifier> downloads_;
  std::shared_ptr<browser::TabManager> tabs_;
  std::shared_ptr<app::DownloadLocationNotifier> location_;
  foundation::Subscription downloadsSubscription_;
  foundation::Subscription tabsSubscription_;
  foundation::Subscription locationSubscription_;
  QString category_ = QStringLiteral("All");
  QString query_;
  design::IconButton* options_;
  design::IconButton* folder_;
  QStackedLayout* content_;
  QWidget* empty_;
  QWidget* listView_;
  QLabel* count_;
  QLabel* bytes_;
  QLineEdit* search_;
  QMap<QString, QPushButton*> chips_;
  QWidget* activeHeader_;
  QLabel* activeBadge_;
  QLabel* historyHeader_;
  QWidget* noMatches_;
  QVBoxLayout* activeRows_;
  QVBoxLayout* historyRows_;
  design::MessageBar* messages_;
  QMap<QString, browser::DownloadRow*> rows_;
  QList<browser::DownloadRow*> order_;
  Layout layout_;
  bool laidOut_ = false;
};

}  // namespace varnel::pages
