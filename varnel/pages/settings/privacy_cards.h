/*
 * Declares the widget behind the ad-blocking and pop-up settings cards, with the state shared by
 * its rebuild and its two coroutines. It holds both services through shared_ptr, so they live at
 * least as long as the widget, and holds the cards and dialogs through QPointer, which reads null
 * once its target is destroyed.
 */
#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/subscription.h"
#include "varnel/pages/settings/exceptions_dialog.h"
#include "varnel/pages/settings/settings_confirm_dialog.h"
#include "varnel/pages/settings/settings_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace varnel::browser {
class AdBlockService;
}
namespace varnel::security {
class PopupPermissions;
}

namespace varnel::pages {

// The first cards of the privacy category: ads and trackers, then pop-ups and site exceptions. Both
// follow their service.
class PrivacyCards : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kInvalidHosts =
      QStringLiteral("Enter domains such as example.com, without https or paths.");

  PrivacyCards(SettingsContext context, QWidget* parent = nullptr);

  // Null until a dialog has been made and again after it is destroyed, so check the result on each
  // use.
  ExceptionsDialog* exceptionsDialog() const { return exceptions_; }
  SettingsConfirmDialog* resetQuestion() const { return question_; }

 private:
  void rebuild();
  QWidget* adBlockCard(QWidget* parent);
  QWidget* popupCard(QWidget* parent);
  QCoro::Task<> editExceptions();
  QCoro::Task<> resetSiteExceptions();

  SettingsContext context_;
  std::shared_ptr<browser::AdBlockService> adBlock_;
  std::shared_ptr<security::PopupPermissions> popups_;
  // Declared after the services, so the subscriptions are destroyed before the services are
  // released.
  std::vector<foundation::Subscription> watching_;
  QPointer<QWidget> cards_;
  QPointer<ExceptionsDialog> exceptions_;
  QPointer<SettingsConfirmDialog> question_;
  bool rebuildPending_ = false;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
