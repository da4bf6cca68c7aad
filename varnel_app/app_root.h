#pragma once

#include "engine/engine_context.h"
#include "foundation/provider_container.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace varnel::app {

class VarnelApp;

// The root tree: the app's provider container around VarnelApp. The container outlives every screen
// that reads from it.
class AppRoot : public QWidget {
  Q_OBJECT

 public:
  AppRoot(engine::EngineContext* context, std::optional<QString> launchUrl, QWidget* parent = nullptr);
  ~AppRoot() override;

  VarnelApp* app() const { return app_; }

 private:
  std::unique_ptr<foundation::ProviderContainer> container_;
  VarnelApp* app_;
};

}  // namespace varnel::app
