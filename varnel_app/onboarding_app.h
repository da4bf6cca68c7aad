#pragma once

#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/app/appearance_settings_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/widgets/olvek_login_dialog.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

namespace varnel::services {
class DefaultBrowserService;
}

namespace varnel::design {
class PageStack;
}

namespace varnel::pages {
class OnboardingPage;
}

namespace varnel::app {

class WindowFrameController;

// What onboarding needs besides its container: the web views for signing in, the service that makes
// the browser the default, and the window frame for its caption.
struct OnboardingServices {
  browser::SignInEnvironment signIn;
  std::shared_ptr<services::DefaultBrowserService> defaultBrowser;
  WindowFrameController* frame = nullptr;
};

// First-run onboarding as an application of its own: themed from the user's accent and theme mode, with
// a page stack of its own for the policy pages and, while the custom frame is on, the page caption
// above every screen. Ending it records the AI notice first, then lets the gate store the version.
class OnboardingApp : public QWidget {
  Q_OBJECT

 public:
  OnboardingApp(foundation::ProviderContainer& container, std::function<QCoro::Task<void>()> complete,
                OnboardingServices services, QWidget* parent = nullptr);

  pages::OnboardingPage* page() const { return page_; }
  design::PageStack* pageStack() const { return stack_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void applyAppearance();

  WindowFrameController* frame_;
  std::shared_ptr<AppearanceSettingsNotifier> appearance_;
  std::shared_ptr<ThemeModeNotifier> themeMode_;
  foundation::Subscription appearanceSubscription_;
  foundation::Subscription themeModeSubscription_;
  design::PageStack* stack_;
  pages::OnboardingPage* page_;
};

}  // namespace varnel::app
