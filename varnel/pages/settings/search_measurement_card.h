#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/subscription.h"
#include "varnel/pages/settings/settings_confirm_dialog.h"
#include "varnel/pages/settings/settings_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace varnel::services {
class SearchMeasurementService;
}

namespace varnel::pages {

// The opt-in to sharing search usage counts and the request to erase what was shared. It follows the
// measurement service and the privacy settings, and is busy while one of its two actions runs.
class SearchMeasurementCard : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kNotSaved = QStringLiteral("The measurement preference could not be saved.");
  static inline const QString kDeleted =
      QStringLiteral("Shared measurement records deleted. Sharing is off.");
  static inline const QString kNotConfirmed =
      QStringLiteral("Deletion could not be confirmed. Check your connection and try again.");

  explicit SearchMeasurementCard(SettingsContext context, QWidget* parent = nullptr);

  bool isBusy() const { return busy_; }
  // The question being asked, while one is open.
  SettingsConfirmDialog* question() const { return question_; }

 private:
  void rebuildLater();
  void rebuild();
  void setBusy(bool busy);
  QCoro::Task<bool> ask(const QString& title, const QString& text, const QString& confirm);
  QCoro::Task<> setSharing(bool on);
  QCoro::Task<> deleteShared();

  SettingsContext context_;
  std::shared_ptr<services::SearchMeasurementService> service_;
  std::vector<foundation::Subscription> watching_;
  QPointer<QWidget> card_;
  QPointer<SettingsConfirmDialog> question_;
  bool busy_ = false;
  bool rebuildPending_ = false;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
