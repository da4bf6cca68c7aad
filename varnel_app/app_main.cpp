#include "engine/app_entry.h"
#include "foundation/async/spawn.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/services/family_mode_service.h"
#include "varnel_app/app_root.h"
#include "varnel_app/browser_launch_url.h"
#include "varnel_design/app_style.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The start-up steps in order, each finished before the next: the frame first, so that the first build
// already knows whether the app draws its own caption.
QCoro::Task<void> startApp(engine::EngineContext* context) {
  co_await varnel::app::WindowFrameController::instance().initialize();
  // The desktop has no system bars, so there is no edge-to-edge mode to ask for.
  const std::optional<QString> launchUrl = varnel::app::browserLaunchUrl(context->arguments());
  QWidget* view = context->view();
  if (!view) {
    throw std::runtime_error("The engine's view is gone.");
  }
  auto* column = qobject_cast<QVBoxLayout*>(view->layout());
  if (!column) {
    column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
  }
  // Before the first widget: every screen, onboarding included, is polished by the app's style.
  varnel::design::installAppStyle();
  auto* root = new varnel::app::AppRoot(context, launchUrl, view);
  column->addWidget(root);
  root->show();
  // The host keeps its window hidden until the first frame, and a hidden widget never paints: the root
  // being built and laid out is the first frame.
  context->firstFrame().markDrawn();
}

}  // namespace

extern "C" int varnel_app_main(engine::EngineContext* context) {
  try {
    if (!context || !context->messenger()) {
      return 2;
    }
    varnel::app::WindowFrameController::instance().attach(context->messenger());
    varnel::services::FamilyModeService::instance().attach(context->messenger());
    foundation::spawn(startApp(context), QStringLiteral("app start-up"));
    return 0;
  } catch (const std::exception& error) {
    qWarning().noquote() << "The app could not start:" << error.what();
    return 1;
  }
}
