#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/subscription.h"
#include "varnel/pages/research_editor_dialog.h"
#include "varnel/pages/research_time_pickers.h"
#include "varnel/services/browser_automation_store.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace varnel::design {
class MessageBar;
}

namespace varnel::pages {

class ResearchTaskCard;

// Research the agent runs once at a chosen time while the browser is open: the list of tasks with their
// saved answers, and the editor to schedule, reschedule, cancel and delete them. Running them is the
// automation runner's work; this page only writes and shows the store's tasks. Pressing a source
// address hands it to `openAddress` (by default the page closes with it, and the browser opens it).
class ScheduledResearchPage : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kSaveFailed =
      QStringLiteral("This change could not be saved. Please try again.");

  ScheduledResearchPage(std::shared_ptr<services::BrowserAutomationStore> store,
                        std::function<void(const QString& address)> openAddress = {},
                        ResearchTimePickers pickers = ResearchTimePickers::dialogs(),
                        QWidget* parent = nullptr);

  bool isLoading() const { return loading_; }
  QAbstractButton* scheduleButton() const { return schedule_; }
  QList<ResearchTaskCard*> cards() const;
  ResearchTaskCard* card(const QString& taskId) const;
  // The editor while it is open.
  ResearchEditorDialog* editor() const { return editor_; }
  design::MessageBar* messages() const { return messages_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<> load();
  QCoro::Task<> edit(std::optional<services::AutomationResearchTask> task);
  QCoro::Task<> change(std::function<QCoro::Task<>()> action);
  void rebuild();
  void placeScheduleButton();

  std::shared_ptr<services::BrowserAutomationStore> store_;
  std::function<void(const QString&)> openAddress_;
  ResearchTimePickers pickers_;
  bool loading_ = true;
  QSet<QString> expanded_;
  QVBoxLayout* cardsColumn_;
  QProgressBar* progress_;
  QWidget* loadError_;
  QLabel* loadErrorText_;
  QLabel* empty_;
  QList<ResearchTaskCard*> cards_;
  QAbstractButton* schedule_;
  QPointer<ResearchEditorDialog> editor_;
  design::MessageBar* messages_;
  foundation::Subscription storeSubscription_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
