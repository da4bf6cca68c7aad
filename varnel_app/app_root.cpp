/*
 * Assembles the root widget around the family gate, handing the gate factories instead of finished
 * screens. The gate calls newContainer when it has no container, then app or onboarding with that
 * container to build the screen it shows. The factories capture the engine context as a plain
 * pointer, so it must outlive the gate.
 */
#include "varnel_app/app_root.h"

#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/ad_block_service.h"
#include "varnel/services/default_browser_service.h"
#include "varnel/services/tts_service.h"
#include "varnel_app/onboarding_app.h"
#include "varnel_app/varnel_app.h"
#include "varnel_design/kit/enter_presses_buttons.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace varnel::app {

namespace {

// The user's desktop: the entry goes into their data folder and xdg-mime runs with their environment.
std::shared_ptr<services::DefaultBrowserService> desktopDefaultBrowser() {
  return std::make_shared<services::DefaultBrowserService>(
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
      QProcessEnvironment::systemEnvironment(), QCoreApplication::applicationFilePath());
}

}  // namespace

FamilyEntryGate::Parts appGateParts(engine::EngineContext* context, std::optional<QString> launchUrl,
                                    AppRootOptions options) {
  FamilyEntryGate::Parts parts;
  // Captures copies, because options ends with this call while the gate calls the factory again
  // whenever its earlier container was retired.
  parts.newContainer = [messenger = context->messenger(), overrides = options.overrides] {
    auto container = std::make_unique<foundation::ProviderContainer>();
    // Ad blocking talks to its native side over the engine's messenger.
    container->overrideWith(browser::adBlockMessengerProvider,
                            [messenger](foundation::Ref&) { return messenger; });
    container->overrideWith(services::ttsAudioMessengerProvider,
                            [messenger](foundation::Ref&) { return messenger; });
    if (overrides) overrides(*container);
    return container;
  };
  // The lambda is mutable so that the exchange can empty its own copy of the address. A VarnelApp
  // built again after child mode then gets none and does not open the start address a second time.
  parts.app = [context, launchUrl = std::move(launchUrl)](foundation::ProviderContainer& container) mutable {
    return static_cast<QWidget*>(new VarnelApp(container, context, std::exchange(launchUrl, std::nullopt)));
  };
  OnboardingServices services{{context->messenger(), &context->views()},
                              options.defaultBrowser ? options.defaultBrowser : desktopDefaultBrowser(),
                              &WindowFrameController::instance()};
  // The services are copied into the lambda, so every onboarding screen built from these parts
  // shares one default-browser service.
  parts.onboarding = [services](foundation::ProviderContainer& container,
                                FamilyEntryGate::CompleteOnboarding complete) {
    return static_cast<QWidget*>(new OnboardingApp(container, std::move(complete), services));
  };
  parts.frame = &WindowFrameController::instance();
  return parts;
}

AppRoot::AppRoot(engine::EngineContext* context, std::optional<QString> launchUrl, QWidget* parent)
    : QWidget(parent), gate_(new FamilyEntryGate(appGateParts(context, std::move(launchUrl)), this)) {
  setObjectName(QStringLiteral("app-root"));
  new design::EnterPressesButtons(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(gate_);
}

// Deleting the gate here also takes it off this widget's child list, so QWidget's own destructor
// does not delete it again.
AppRoot::~AppRoot() {
  // The gate ends its screens before their container.
  delete gate_;
}

}  // namespace varnel::app
