#pragma once

#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "foundation/subscription.h"
#include "varnel_core/browser_profile.h"

#include <QWidget>

#include <memory>
#include <vector>

class QStackedLayout;
class QVBoxLayout;

namespace varnel::app {
class ProfileNotifier;
}
namespace varnel::design {
class MessageBar;
}

namespace varnel::pages {

class SwipeToDelete;

// The browser profiles: tapping one chooses it (in memory only), a swipe deletes one unless it is the
// chosen or the last one, and a button adds a profile.
class ProfilePage : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kActiveRefused = QStringLiteral("Cannot delete active profile. Switch first.");
  static inline const QString kLastRefused = QStringLiteral("Cannot delete the last profile.");

  explicit ProfilePage(foundation::ProviderContainer& container, QWidget* parent = nullptr);

  const std::vector<SwipeToDelete*>& rows() const { return rows_; }
  QWidget* currentContent() const;
  design::MessageBar* messages() const { return messages_; }

  void showAddProfileDialog();
  // Whether the row of `profileId` may go; tells the user why not.
  bool allowDelete(const QString& profileId);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QWidget* buildRow(const BrowserProfile& profile, bool chosen);

  std::shared_ptr<app::ProfileNotifier> profiles_;
  std::shared_ptr<foundation::StateHolder<QString>> activeId_;
  foundation::Subscription profilesSubscription_;
  foundation::Subscription activeSubscription_;
  QStackedLayout* content_;
  QWidget* loading_;
  QWidget* listView_;
  QVBoxLayout* listColumn_;
  QWidget* addButton_;
  std::vector<SwipeToDelete*> rows_;
  design::MessageBar* messages_;
};

}  // namespace varnel::pages
