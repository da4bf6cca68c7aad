#pragma once

#include "foundation/preferences/preference_store.h"
#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/pages/family_gate_decision.h"
#include "varnel/services/family_mode_status.h"
#include "varnel_app/window_resume_watcher.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedLayout;

namespace varnel::services {
class FamilyModeService;
}

namespace varnel::app {

class FamilyGateScreen;
class WindowFrameController;

// The root of the app: decides whether the window shows the regular browser, first-run onboarding or
// a screen of its own (loading, an error, or the family space while child mode is on). It reads the
// family-mode status and the stored onboarding version on start and whenever the window comes back, and
// stores the version when onboarding ends.
//
// Onboarding and the browser take the same place, inside one provider container that the gate owns:
// going from onboarding to the browser keeps it, so the holders onboarding created (privacy settings,
// appearance, the account session) live on. Showing the gate's own screen ends the container, screens
// first; the next onboarding or browser gets a new one. Nothing of the browser exists before the gate
// has decided to show it.
class FamilyEntryGate : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kVersionKey = QStringLiteral("varnel_onboarding_version");
  static constexpr qint64 kOnboardingVersion = 1;
  static inline const QString kLoadFailed = QStringLiteral("Profile settings could not load. Try again.");
  static inline const QString kLeaveFamilyFirst =
      QStringLiteral("A parent must leave Family browsing first.");
  static inline const QString kSetupNotSaved = QStringLiteral("Setup could not be saved.");
  static inline const QString kOpenFailed =
      QStringLiteral("Child mode needs Android 9 or later and a parent-controlled device screen lock.");

  using CompleteOnboarding = std::function<QCoro::Task<void>()>;

  struct Parts {
    // A new provider container, with the app's overrides.
    std::function<std::unique_ptr<foundation::ProviderContainer>()> newContainer;
    // The regular browser in that container.
    std::function<QWidget*(foundation::ProviderContainer&)> app;
    // First-run onboarding in that container; it calls `complete` when the user is done.
    std::function<QWidget*(foundation::ProviderContainer&, CompleteOnboarding complete)> onboarding;
    // Where the onboarding version is read and written; the shared store when empty.
    foundation::PreferenceStore::Source preferences;
    // The app's service when none.
    services::FamilyModeService* family = nullptr;
    WindowFrameController* frame = nullptr;
  };

  explicit FamilyEntryGate(Parts parts, QWidget* parent = nullptr);
  ~FamilyEntryGate() override;

  pages::GateView view() const { return view_; }
  foundation::ProviderContainer* container() const { return container_.get(); }
  // The browser or onboarding while one is shown.
  QWidget* shownChild() const { return view_ == pages::GateView::own ? nullptr : child_.data(); }
  FamilyGateScreen* ownScreen() const { return own_; }

  // Reads the status and the onboarding version; the last read to finish decides the screen.
  QCoro::Task<void> load();
  // Stores that onboarding is done, then reloads. Raises StateError with the user's sentence.
  QCoro::Task<void> completeOnboarding();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Retired;

  foundation::PreferenceStore::Source preferenceSource() const;
  void openChild();
  QCoro::Task<> runOpenChild();
  void apply();
  void retire(bool withContainer);
  void disposeRetired();

  Parts parts_;
  services::FamilyModeService* family_;
  std::optional<services::FamilyModeStatus> status_;
  std::optional<QString> error_;
  bool busy_ = false;
  bool onboarded_ = false;

  pages::GateView view_ = pages::GateView::own;
  std::unique_ptr<foundation::ProviderContainer> container_;
  QPointer<QWidget> child_;
  std::vector<std::unique_ptr<Retired>> retired_;
  QStackedLayout* layers_;
  FamilyGateScreen* own_;
  WindowResumeWatcher resume_;
  foundation::Subscription childActiveSubscription_;
};

}  // namespace varnel::app
