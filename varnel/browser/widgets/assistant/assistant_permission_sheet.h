#pragma once

#include "varnel/browser/agent/assistant_permission_controller.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace varnel::services {
class FaviconSource;
}

namespace varnel::browser {

// The question before an agent action: what it is, where it acts, and "Deny" or "Allow once".
class AssistantPermissionSheet : public QWidget {
  Q_OBJECT

 public:
  AssistantPermissionSheet(const AssistantPermissionRequest& request, services::FaviconSource* favicons,
                           std::function<void()> deny, std::function<void()> allow,
                           QWidget* parent = nullptr);

  QAbstractButton* denyButton() const { return deny_; }
  QAbstractButton* allowButton() const { return allow_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QAbstractButton* deny_ = nullptr;
  QAbstractButton* allow_ = nullptr;
};

}  // namespace varnel::browser
