#pragma once

#include "engine/engine_context.h"
#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/app/appearance_settings_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/window_frame_route_observer.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace varnel::browser {
class InternalPageRegistry;
class VarnelBrowser;
class WindowCaptionBar;
}  // namespace varnel::browser

namespace varnel::design {
class PageStack;
}

namespace varnel::app {

// The root of the regular app: themes everything below it from the user's accent, theme mode and text
// scale, shows the browser page as its home with the app's full pages pushed over it, and puts the page
// caption bar above pushed pages while the custom frame is on. Re-theming never rebuilds the browser
// page, so its tabs stay open.
class VarnelApp : public QWidget {
  Q_OBJECT

 public:
  VarnelApp(foundation::ProviderContainer& container, engine::EngineContext* context,
            std::optional<QString> launchUrl, QWidget* parent = nullptr);

  browser::VarnelBrowser* browser() const { return browser_; }
  design::PageStack* pageStack() const { return pageStack_; }
  // Where the parts that bring a full page register it.
  browser::InternalPageRegistry& pages() const { return *pages_; }
  WindowFrameRouteObserver& routeObserver() { return routeObserver_; }

 private:
  void applyAppearance();
  void showPageCaption(bool shown);

  WindowFrameRouteObserver routeObserver_;
  std::shared_ptr<AppearanceSettingsNotifier> appearance_;
  std::shared_ptr<ThemeModeNotifier> themeMode_;
  foundation::Subscription appearanceSubscription_;
  foundation::Subscription themeModeSubscription_;
  foundation::Subscription pageVisibleSubscription_;
  browser::WindowCaptionBar* pageCaption_ = nullptr;
  design::PageStack* pageStack_;
  browser::VarnelBrowser* browser_;
  std::shared_ptr<browser::InternalPageRegistry> pages_;
};

}  // namespace varnel::app
