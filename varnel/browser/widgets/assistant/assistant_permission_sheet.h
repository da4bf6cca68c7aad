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
  // The height that shows the whole question and its buttons at `width`; a scroll area's own size
  // hint stops far short of it.
  int contentHeight(int width) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* body_ = nullptr;
  QAbstractButton* deny_ = nullptr;
  QAbstractButton* allow_ = nullptr;
};

}  // namespace varnel::browser
