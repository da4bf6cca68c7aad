#pragma once

#include "foundation/subscription.h"
#include "varnel/browser/home/discover_card_content.h"

#include <QCoroTask>
#include <QFrame>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace foundation {
class ProviderContainer;
}

namespace varnel::browser {

// A story's square thumbnail: the picture once it has loaded, else the article placeholder.
class NewsThumbnail : public QWidget {
  Q_OBJECT

 public:
  NewsThumbnail(const std::optional<QString>& url, int edge, QWidget* parent = nullptr);

  bool showsPlaceholder() const { return image_.isNull(); }

 signals:
  void settled();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> load(QString url);

  QImage image_;
};

// The Discover news card: up to three stories of the news feed with their age and thumbnail, a refresh,
// and the switch that turns Discover off and on. It follows the feed and switch providers and releases
// the feed provider when it goes, which abandons a fetch nobody waits for any more.
class DiscoverCard : public QFrame {
  Q_OBJECT

 public:
  DiscoverCard(foundation::ProviderContainer& container, std::function<void(const QString&)> openUrl,
               QWidget* parent = nullptr);
  ~DiscoverCard() override;

  void setWide(bool wide);
  void refreshLook() { scheduleRebuild(); }
  QMenu* settingsMenu() const { return menu_; }

  // The header's refresh: past the cache, keeping the stories on screen until the new ones arrive.
  void refreshNews();
  void retry();
  // Stores the switch and reads it again; turning it off also drops the cached feed.
  QCoro::Task<void> setTrends(bool on);

 private:
  void scheduleRebuild();
  void rebuild();
  void fillHeader();
  void fillBody();
  QWidget* message(const QString& text, const QString& button, std::function<void()> action);
  QWidget* storyRow(const services::TrendingSearch& story);

  foundation::ProviderContainer& container_;
  std::function<void(const QString&)> openUrl_;
  foundation::Subscription enabled_;
  foundation::Subscription feed_;
  DiscoverCardContent content_;
  bool wide_ = true;
  bool rebuildPending_ = false;
  QVBoxLayout* layout_;
  QWidget* header_ = nullptr;
  QWidget* body_ = nullptr;
  QMenu* menu_;
};

}  // namespace varnel::browser
