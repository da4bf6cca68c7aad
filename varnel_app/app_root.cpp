#include "varnel_app/app_root.h"

#include "varnel/browser/ad_block_service.h"
#include "varnel_app/varnel_app.h"

#include <QVBoxLayout>

namespace varnel::app {

AppRoot::AppRoot(engine::EngineContext* context, std::optional<QString> launchUrl, QWidget* parent)
    : QWidget(parent), container_(std::make_unique<foundation::ProviderContainer>()) {
  setObjectName(QStringLiteral("app-root"));
  // Ad blocking talks to its native side over the engine's messenger.
  container_->overrideWith(browser::adBlockMessengerProvider,
                           [messenger = context->messenger()](foundation::Ref&) { return messenger; });
  app_ = new VarnelApp(*container_, context, std::move(launchUrl), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(app_);
}

AppRoot::~AppRoot() {
  // Screens go before the container whose holders they watch.
  delete app_;
}

}  // namespace varnel::app
