#pragma once

#include "foundation/async/timer_source.h"
#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "foundation/time.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;

namespace varnel::services {
class DownloadNotifier;
}

namespace varnel::browser {

class DownloadRow;
class SurfaceGuard;
class TabManager;

// The card at the bottom of the browser while downloads run and for a few seconds after each ends:
// one compact download row and, when more downloads are shown, a button to the downloads page. It
// shows only downloads of the active tab's privacy. Without anything to show it takes no space.
class DownloadIndicator : public QWidget {
  Q_OBJECT

 public:
  DownloadIndicator(foundation::ProviderContainer& container, std::function<void()> onOpenDownloads,
                    QWidget* parent = nullptr);

  void setCompact(bool compact);
  // The download whose "Download this file?" warning is open, shown before any other; "" once none is.
  void setAskedAbout(const QString& downloadId);
  // The row shown, none while the card is hidden.
  DownloadRow* row() const;
  QPushButton* moreButton() const { return more_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void startHideTimer(const QString& id);

  foundation::ProviderContainer& container_;
  std::shared_ptr<services::DownloadNotifier> downloads_;
  std::shared_ptr<TabManager> tabs_;
  std::function<void()> onOpenDownloads_;
  bool compact_ = false;
  foundation::Time startedAt_;
  QSet<QString> hiddenIds_;
  QString askedAbout_;
  QHash<QString, std::shared_ptr<foundation::async::TimerHandle>> hideTimers_;

  SurfaceGuard* guard_ = nullptr;
  QWidget* card_ = nullptr;
  DownloadRow* row_ = nullptr;
  QPushButton* more_ = nullptr;
  std::vector<foundation::Subscription> subscriptions_;
};

}  // namespace varnel::browser
