#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/json.h"
#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/app/browsing_data_selection.h"
#include "varnel/app/privacy_data_cleaner.h"
#include "varnel/pages/confirm_dialog.h"
#include "varnel/pages/privacy_center_rules.h"
#include "varnel/security/site_permission_grant.h"
#include "varnel/services/browser_automation_store.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace varnel::design {
class MessageBar;
}

namespace varnel::pages {

// What the browser hands the privacy center for its live web profile.
struct PrivacyCenterArguments {
  std::function<QCoro::Task<void>(bool cache, bool cookies)> onClearEngineData;
  bool hasRegularEngine = false;
  std::function<QCoro::Task<void>()> onClearSiteStorage;
  std::optional<QString> siteStorageNote;
  std::function<QCoro::Task<void>(security::SitePermissionGrant grant)> onRevokeSitePermission;
};

// The parts of the app the privacy center opens: the clear-data dialog and the pages it pushes.
struct PrivacyCenterLinks {
  // The user's choice of what to clear, or none when cancelled.
  std::function<QCoro::Task<std::optional<app::BrowsingDataSelection>>(
      QWidget* context, bool hasRegularEngine, bool canClearStorage, std::optional<QString> storageNote)>
      chooseDataToClear;
  std::function<QWidget*()> newPolicyPage;
  std::function<QWidget*()> newAccountPage;
  std::function<QWidget*()> newVaultPage;
};

// Every privacy switch, clearing of local data and of site icons, the export of regular browsing
// records, site permissions, saved form profiles and drafts, the agent's safety records and their
// retention, connected services and the account, and the region for privacy-rights information. One action
// runs at a time; every change goes through the holder or store that owns it.
class PrivacyCenterContent : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kActionFailed =
      QStringLiteral("The change could not be completed. Your saved state has not been reported as changed.");
  static inline const QString kLoadFailed = QStringLiteral("Some saved preferences could not be loaded.");
  static inline const QString kExported = QStringLiteral("Regular browser data exported to the chosen file.");

  // Who scrolls the cards: the content on a page of its own, or the page it is part of, which then
  // shows it at its full height.
  enum class Scrolling { own, host };

  PrivacyCenterContent(foundation::ProviderContainer& container, PrivacyCenterArguments arguments,
                       PrivacyCenterLinks links, QWidget* parent = nullptr,
                       Scrolling scrolling = Scrolling::own);

  bool isLoaded() const { return loaded_; }
  bool isBusy() const { return busy_; }
  int retentionDays() const { return retentionDays_; }
  int recordCount() const { return static_cast<int>(records_.size()); }
  design::MessageBar* messages() const { return messages_; }

  // The switch row labelled `label`, for the user's click.
  void setSwitch(const QString& label, bool on);
  void setRetention(int days);
  void clearSafetyRecords();
  void clearBrowsingData();
  void clearSiteIcons();
  void exportData();
  void setRegion(const QString& region);
  void checkBackendProviders();
  // Asks, then removes the saved form profile or draft from the keyring.
  void deleteProfile(const services::AutomationProfile& profile);
  void deleteDraft(const services::AutomationFormDraft& draft);

 private:
  using Action = std::function<QCoro::Task<void>()>;

  static QCoro::Task<void> load(QPointer<PrivacyCenterContent> self);
  static QCoro::Task<void> run(QPointer<PrivacyCenterContent> self, Action action);
  static QCoro::Task<void> applySwitch(QPointer<PrivacyCenterContent> self, PrivacySwitch row, bool on);
  static QCoro::Task<void> clearChosen(QPointer<PrivacyCenterContent> self);
  static QCoro::Task<void> clearWith(QPointer<PrivacyCenterContent> self, app::PrivacyDataCleaner cleaner,
                                     app::BrowsingDataSelection chosen);
  Action cleaningAction(app::BrowsingDataSelection chosen);
  static QCoro::Task<void> exportTo(QPointer<PrivacyCenterContent> self);
  static QCoro::Task<void> clearRecords(QPointer<PrivacyCenterContent> self);
  static QCoro::Task<void> showProviders(QPointer<PrivacyCenterContent> self);
  static QCoro::Task<void> deleteSaved(QPointer<PrivacyCenterContent> self, ConfirmQuestion question,
                                       std::function<QCoro::Task<>()> remove);
  void start(Action action, const QString& context);
  void rebuild();
  void showMessage(const QString& text);

  QWidget* buildOverviewCard();
  QWidget* buildSwitchCard(PrivacySwitch::Card card, const QString& title, std::optional<QString> subtitle);
  QWidget* buildPermissionsCard();
  QWidget* buildFormsCard();
  QWidget* buildSafetyCard();
  QWidget* buildServicesCard();
  QWidget* buildRegionCard();
  QWidget* buildPrivateCard();
  QWidget* switchRow(const PrivacySwitch& row);
  // A row that pushes the page `newPage` builds, with a chevron.
  QWidget* pageLink(const QString& title, const QString& subtitle, const std::function<QWidget*()>& newPage);

  foundation::ProviderContainer& container_;
  PrivacyCenterArguments arguments_;
  PrivacyCenterLinks links_;
  bool busy_ = false;
  bool loaded_ = false;
  int retentionDays_ = 7;
  // Whether "View recent records" is open.
  bool recordsShown_ = false;
  QList<foundation::Json> records_;
  // The saved form profiles and drafts, in the keyring.
  std::shared_ptr<services::BrowserAutomationStore> forms_;
  std::vector<foundation::Subscription> subscriptions_;
  QVBoxLayout* column_;
  QWidget* loading_;
  design::MessageBar* messages_;
};

}  // namespace varnel::pages
