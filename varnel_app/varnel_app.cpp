/*
 * Assembles the regular browser window: a page stack with the browser as its root, the registry of
 * full pages, and the theme around them. Pushes and pops on the stack go to the route observer,
 * whose page-visible signal in turn shows or hides the page caption. The registry reaches the
 * browser through its handoffs, which are set only after all pages have been added. Changes of
 * appearance or theme mode restyle the existing widgets in place.
 */
#include "varnel_app/varnel_app.h"

#include "varnel/app/first_run_notice.h"
#include "varnel/browser/page/internal_page_registry.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/widgets/page_dialog_guard.h"
#include "varnel/browser/widgets/window_caption_bar.h"
#include "varnel/browser/widgets/window_caption_glyph.h"
#include "varnel/pages/library_page_entries.h"
#include "varnel/pages/policy_page_entries.h"
#include "varnel/pages/scheduled_research_page_entry.h"
#include "varnel/pages/settings/settings_page_entry.h"
#include "varnel/pages/vault_and_extension_pages.h"
#include "varnel_app/app_theme.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>

namespace varnel::app {

VarnelApp::VarnelApp(foundation::ProviderContainer& container, engine::EngineContext* context,
                     std::optional<QString> launchUrl, QWidget* parent)
    : QWidget(parent),
      routeObserver_(WindowFrameController::instance()),
      appearance_(container.read(appearanceSettingsProvider)),
      themeMode_(container.read(themeModeProvider)) {
  setObjectName(QStringLiteral("varnel-app"));
  setWindowTitle(QStringLiteral("Varnel"));
  browser::PageDialogGuard::install(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The context is dereferenced without a check from here on, so it must not be null. The
  // environment keeps addresses inside it, not copies.
  browser::BrowserPageEnvironment environment;
  environment.messenger = context->messenger();
  environment.views = &context->views();
  environment.firstFrame = &context->firstFrame();
  environment.frame = &WindowFrameController::instance();
  pageStack_ = new design::PageStack(this);
  browser_ = new browser::VarnelBrowser(container, environment, std::move(launchUrl), pageStack_);
  pageStack_->setRoot(browser_);
  column->addWidget(pageStack_, 1);
  // The home page is reported by hand before the stack's signals are connected, so the observer
  // hears of the browser first and of later pages after it.
  routeObserver_.didPush({browser_, true});
  connect(pageStack_, &design::PageStack::pagePushed, this, [this](QWidget* page) {
    routeObserver_.didPush({page, true});
  });
  connect(pageStack_, &design::PageStack::pagePopped, this, [this](QWidget* page) {
    routeObserver_.didPop({page, true});
  });
  // The registry is shared with the browser's handoffs, so its message callback holds the browser
  // weakly and drops the text once the browser is gone.
  pages_ = std::make_shared<browser::InternalPageRegistry>(
      pageStack_, [browser = QPointer<browser::VarnelBrowser>(browser_)](const QString& text) {
        if (browser) browser->showSnack(text);
      });
  pages::addPolicyAndFamilyPages(*pages_, container);
  pages::addVaultAndExtensionPages(*pages_, container);
  pages::addLibraryPages(*pages_, container, {environment.messenger, environment.views});
  pages::addSettingsPage(*pages_, container, {context->messenger(), &context->views()});
  pages::addScheduledResearchPage(*pages_, container);
  // The handoffs are copied, changed and set back as a whole, which keeps the entries that are
  // already filled in.
  browser::BrowserHandoffs handoffs = browser_->handoffs();
  handoffs.pages = pages_;
  browser_->setHandoffs(std::move(handoffs));
  // This picks up the text that onboarding leaves after making the browser the default; without
  // one, nothing is queued.
  if (const std::optional<QString> notice = container.read(firstRunNoticeProvider)->take()) {
    browser_->messages()->queue().show(*notice, design::MessageQueue::kLong);
  }

  applyAppearance();
  appearanceSubscription_ = appearance_->listen([this](const AppearanceSettings&) { applyAppearance(); });
  themeModeSubscription_ = themeMode_->listen([this](const ThemeMode&) { applyAppearance(); });
  pageVisibleSubscription_ =
      routeObserver_.pageVisible().listen([this](bool shown) { showPageCaption(shown); });
}

void VarnelApp::applyAppearance() {
  // The theme is computed once and used for both the application palette and this widget, so the
  // two cannot disagree.
  const design::VarnelTheme theme =
      appTheme(themeMode_->state(), systemIsDark(), appearance_->state(), platformTextFactor());
  design::applyApplicationPalette(theme);
  design::applyTheme(this, theme);
  design::TextScale::apply(this, appearance_->state().textScale);
}

// The bar is made on the first call that finds the frame available, even when `shown` is false; it
// is then hidden at once. Later calls only switch its visibility.
void VarnelApp::showPageCaption(bool shown) {
  WindowFrameController& frame = WindowFrameController::instance();
  if (!frame.available()) {
    return;
  }
  if (!pageCaption_) {
    pageCaption_ = new browser::WindowCaptionBar(&frame, WindowHeader::page, this);
    // Position 0 puts the bar above the page stack. The cast relies on the constructor having
    // installed a QVBoxLayout, so changing the layout's type there means changing this line too.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, pageCaption_);
  }
  pageCaption_->setVisible(shown);
}

}  // namespace varnel::app
