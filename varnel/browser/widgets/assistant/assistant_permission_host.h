#pragma once

#include "foundation/subscription.h"
#include "varnel/browser/agent/assistant_permission_controller.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace varnel::services {
class FaviconSource;
}

namespace varnel::browser {

class AssistantPermissionSheet;

// Holds the assistant of one conversation and lays the agent's permission question over it while the
// question belongs to that conversation: a scrim that denies when clicked, and the sheet at the bottom.
// While the question shows, the keys stay in the overlay and Escape denies.
class AssistantPermissionHost : public QWidget {
  Q_OBJECT

 public:
  AssistantPermissionHost(std::shared_ptr<AssistantPermissionController> controller,
                          std::optional<QString> tabId, QWidget* child, services::FaviconSource* favicons,
                          QWidget* parent = nullptr);

  void setTabId(const std::optional<QString>& tabId);
  QWidget* child() const { return child_; }
  // The overlay on show, if any.
  QWidget* overlay() const { return overlay_; }
  AssistantPermissionSheet* sheet() const { return sheet_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 public:
  QSize sizeHint() const override { return child_ ? child_->sizeHint() : QWidget::sizeHint(); }
  QSize minimumSizeHint() const override {
    return child_ ? child_->minimumSizeHint() : QWidget::minimumSizeHint();
  }

 private:
  void showRequest(const PermissionRequestPtr& request);
  void layOutOverlay();

  std::shared_ptr<AssistantPermissionController> controller_;
  std::optional<QString> tabId_;
  QPointer<QWidget> child_;
  QPointer<services::FaviconSource> favicons_;
  PermissionRequestPtr shown_;
  QPointer<QWidget> overlay_;
  QPointer<AssistantPermissionSheet> sheet_;
  foundation::Subscription subscription_;
};

}  // namespace varnel::browser
