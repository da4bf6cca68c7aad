#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/subscription.h"
#include "varnel/pages/research_editor_dialog.h"
#include "varnel/pages/research_time_pickers.h"
#include "varnel/pages/saved_check_rules.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/public_address.h"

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
class SavedCheckCard;

// Research the agent runs once at a chosen time while the browser is open: the list of tasks with their
// saved answers, and the editor to schedule, reschedule, cancel and delete them. Below them, the page
// watches and reminders the assistant and the agent saved, each of which the user can remove. Running
// them is the automation runner's work; this page only writes and shows the store's records. Pressing a
// source address hands it to `openAddress` (by default the page closes with it, and the browser opens it).
class ScheduledResearchPage : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kSaveFailed =
      QStringLiteral("This change could not be saved. Please try again.");

  // `resolve` finds the addresses of a task's start page, which must all be public for the task to be
  // saved.
  ScheduledResearchPage(std::shared_ptr<services::BrowserAutomationStore> store,
                        std::function<void(const QString& address)> openAddress = {},
                        ResearchTimePickers pickers = ResearchTimePickers::dialogs(),
                        services::HostResolver resolve = services::resolveHost, QWidget* parent = nullptr);

  bool isLoading() const { return loading_; }
  QAbstractButton* scheduleButton() const { return schedule_; }
  QList<ResearchTaskCard*> cards() const;
  ResearchTaskCard* card(const QString& taskId) const;
  // The watches' and reminders' cards, by "watch-" or "reminder-" and the record's id.
  QList<SavedCheckCard*> checkCards() const { return checkCards_; }
  SavedCheckCard* checkCard(const QString& key) const;
  // The editor while it is open.
  ResearchEditorDialog* editor() const { return editor_; }
  design::MessageBar* messages() const { return messages_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<> load();
  QCoro::Task<> edit(std::optional<services::AutomationResearchTask> task);
  QCoro::Task<> change(std::function<QCoro::Task<>()> action);
  // Asks the removal's question, then removes the watch or reminder.
  QCoro::Task<> confirmRemoval(ConfirmQuestion question, std::function<QCoro::Task<>()> action);
  void rebuild();
  void rebuildChecks();
  void addCheckCard(const scheduled_research::SavedCheckView& view, std::function<QCoro::Task<>()> removal);
  void placeScheduleButton();

  std::shared_ptr<services::BrowserAutomationStore> store_;
  std::function<void(const QString&)> openAddress_;
  ResearchTimePickers pickers_;
  services::HostResolver resolve_;
  bool loading_ = true;
  QSet<QString> expanded_;
  QVBoxLayout* cardsColumn_;
  QProgressBar* progress_;
  QWidget* loadError_;
  QLabel* loadErrorText_;
  QLabel* empty_;
  QList<ResearchTaskCard*> cards_;
  QVBoxLayout* checksColumn_;
  QLabel* watchesHeading_;
  QLabel* remindersHeading_;
  QList<SavedCheckCard*> checkCards_;
  QAbstractButton* schedule_;
  QPointer<ResearchEditorDialog> editor_;
  design::MessageBar* messages_;
  foundation::Subscription storeSubscription_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
