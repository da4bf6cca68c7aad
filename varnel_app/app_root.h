#pragma once

#include "engine/engine_context.h"
#include "foundation/provider_container.h"
#include "varnel_app/family_entry_gate.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::services {
class DefaultBrowserService;
}

namespace varnel::app {

// What a test changes in the app's root: overrides on every container the gate creates, and the
// service that makes the browser the default (the user's own desktop when empty).
struct AppRootOptions {
  std::function<void(foundation::ProviderContainer&)> overrides;
  std::shared_ptr<services::DefaultBrowserService> defaultBrowser;
};

// The gate's parts for the app: containers that reach the ad-block native side over the engine's
// messenger, the browser (the launch address goes to the first one only) and onboarding.
FamilyEntryGate::Parts appGateParts(engine::EngineContext* context, std::optional<QString> launchUrl,
                                    AppRootOptions options = {});

// The root tree: the family gate around the app's provider container around VarnelApp.
class AppRoot : public QWidget {
  Q_OBJECT

 public:
  AppRoot(engine::EngineContext* context, std::optional<QString> launchUrl, QWidget* parent = nullptr);
  ~AppRoot() override;

  FamilyEntryGate* gate() const { return gate_; }

 private:
  FamilyEntryGate* gate_;
};

}  // namespace varnel::app
