/*
 * Wires the onboarding page to its work: finishing, signing in and making the browser the default.
 * The page is given three callbacks, each of which starts one of the coroutines below with the
 * container, services or page it needs. The container passed in is the shared state: appearance,
 * theme mode, the first-run notice and the URL launcher are all read from it. The theme is applied
 * once during construction and again whenever either setting changes.
 */
#include "varnel_app/onboarding_app.h"

#include "varnel/app/first_run_notice.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/widgets/ai_privacy_notice.h"
#include "varnel/browser/widgets/window_caption_bar.h"
#include "varnel/pages/onboarding_page.h"
#include "varnel/pages/onboarding_rules.h"
#include "varnel/services/default_browser_service.h"
#include "varnel_app/app_theme.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"
#include "varnel_platform/url_launcher.h"

#include <QPointer>
#include <QVBoxLayout>

namespace varnel::app {

namespace {

// The callbacks' work, as free coroutines: each keeps what it needs in its own frame, so it outlives
// the page that started it.

// The notice is recorded before the version is stored: the container is read before the first wait,
// while onboarding still shows.
QCoro::Task<void> finish(foundation::ProviderContainer* container,
                         std::function<QCoro::Task<void>()> complete) {
  co_await browser::AiPrivacyNotice::acknowledge(*container);
  co_await complete();
}

QCoro::Task<bool> signIn(QPointer<QWidget> page, foundation::ProviderContainer* container,
                         browser::SignInEnvironment environment) {
  // The pointer reads as null once the page is destroyed; sign-in then counts as not done and no
  // dialog opens.
  if (!page) {
    co_return false;
  }
  const std::optional<bool> signedIn =
      co_await browser::OlvekLoginDialog::show(page, *container, environment);
  // An empty result compares unequal to true, so a dialog that ends without an answer gives false,
  // just as an explicit false does.
  co_return signedIn == true;
}

// The browser that follows onboarding tells that it worked: onboarding ends at once then.
QCoro::Task<services::DefaultBrowserOutcome> makeDefault(
    std::shared_ptr<services::DefaultBrowserService> service, std::shared_ptr<FirstRunNotice> notice) {
  if (!service) {
    co_return services::DefaultBrowserOutcome::noTool;
  }
  const services::DefaultBrowserOutcome outcome = co_await service->request();
  // Only a successful outcome leaves a notice. VarnelApp takes it from the same provider, so it
  // gets through only if both are built from one container.
  if (outcome == services::DefaultBrowserOutcome::made) {
    notice->leave(pages::OnboardingRules::setDefaultText(outcome));
  }
  co_return outcome;
}

}  // namespace

OnboardingApp::OnboardingApp(foundation::ProviderContainer& container,
                             std::function<QCoro::Task<void>()> complete, OnboardingServices services,
                             QWidget* parent)
    : QWidget(parent),
      frame_(services.frame),
      appearance_(container.read(appearanceSettingsProvider)),
      themeMode_(container.read(themeModeProvider)) {
  setObjectName(QStringLiteral("onboarding-app"));
  setWindowTitle(QStringLiteral("Welcome to VARNEL"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (frame_ && frame_->available()) {
    column->addWidget(new browser::WindowCaptionBar(frame_, WindowHeader::page, this));
  }
  stack_ = new design::PageStack(this);
  pages::OnboardingCallbacks callbacks;
  // The container is held by address, so it must outlive the callback. Each call passes finish its
  // own copy of `complete`, which leaves the stored one usable for another try.
  callbacks.onComplete = [container = &container, complete = std::move(complete)] {
    return finish(container, complete);
  };
  // page_ is read through `this` when the user signs in, because it is not assigned yet at this
  // point; capturing its value here would store an uninitialised pointer.
  callbacks.onSignIn = [this, container = &container, environment = services.signIn] {
    return signIn(QPointer<QWidget>(page_), container, environment);
  };
  // Both objects are held by shared ownership, so a request still waiting for its outcome can use
  // them after this widget is gone.
  callbacks.onSetDefault = [service = services.defaultBrowser,
                            notice = container.read(firstRunNoticeProvider)] {
    return makeDefault(service, notice);
  };
  page_ = new pages::OnboardingPage(std::move(callbacks), container.read(platform::urlLauncherProvider));
  stack_->setRoot(page_);
  column->addWidget(stack_, 1);
  applyAppearance();
  appearanceSubscription_ = appearance_->listen([this](const AppearanceSettings&) { applyAppearance(); });
  themeModeSubscription_ = themeMode_->listen([this](const ThemeMode&) { applyAppearance(); });
}

// The header is chosen on each show rather than once in the constructor, so the frame is told
// again whenever this widget reappears.
void OnboardingApp::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (frame_ && frame_->available()) {
    frame_->useHeader(WindowHeader::page);
  }
}

// The user's text size reaches every text of onboarding, as it does the browser's.
void OnboardingApp::applyAppearance() {
  // Both notifiers are read afresh, so one method serves either subscription and does not need to
  // know which setting changed.
  design::applyTheme(
      this, appTheme(themeMode_->state(), systemIsDark(), appearance_->state(), platformTextFactor()));
  design::TextScale::apply(this, appearance_->state().textScale);
}

}  // namespace varnel::app
