#pragma once

#include "engine/engine_context.h"
#include "varnel/app/window_frame_controller.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QTabWidget;

namespace varnel::app {

class BrowserLinksClient;

// The browser page as it stands before tab restoring and the toolbar arrive: one web view per opened
// address in a tab row, the launch address first, then the links later starts hand over. It takes links
// from the moment it exists and tells the host it is ready once its first frame is up.
class VarnelBrowser : public QWidget {
  Q_OBJECT

 public:
  VarnelBrowser(engine::EngineContext* context, std::optional<QString> launchUrl,
                WindowFrameController& frame, QWidget* parent = nullptr);
  ~VarnelBrowser() override;

  QTabWidget* tabs() const { return tabs_; }

 private:
  void becomeReady();
  void openInTab(const QString& url);

  engine::EngineContext* context_;
  std::optional<QString> launchUrl_;
  QTabWidget* tabs_;
  std::unique_ptr<BrowserLinksClient> links_;
};

}  // namespace varnel::app
