#include "varnel/browser/widgets/assistant/assistant_permission_host.h"

#include "varnel/browser/widgets/assistant/assistant_permission_sheet.h"
#include "varnel/services/favicon_source.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace varnel::browser {

namespace {

// The scrim over the assistant: a click on it denies, Escape denies, and Tab cycles within the sheet.
class PermissionOverlay : public QWidget {
 public:
  PermissionOverlay(std::function<void()> deny, QWidget* parent) : QWidget(parent), deny_(std::move(deny)) {
    setObjectName(QStringLiteral("assistant-permission-overlay"));
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 31)); }
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    deny_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
      event->accept();
      deny_();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  bool focusNextPrevChild(bool next) override {
    // Tab never leaves the question for the assistant underneath.
    QWidget* focused = focusWidget();
    QWidget* candidate =
        focused ? (next ? focused->nextInFocusChain() : focused->previousInFocusChain()) : nullptr;
    while (candidate && candidate != focused) {
      if (isAncestorOf(candidate) && candidate->focusPolicy() & Qt::TabFocus && candidate->isVisible()) {
        candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
      }
      candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    }
    return true;
  }

 private:
  std::function<void()> deny_;
};

}  // namespace

AssistantPermissionHost::AssistantPermissionHost(std::shared_ptr<AssistantPermissionController> controller,
                                                 std::optional<QString> tabId, QWidget* child,
                                                 services::FaviconSource* favicons, QWidget* parent)
    : QWidget(parent),
      controller_(std::move(controller)),
      tabId_(std::move(tabId)),
      child_(child),
      favicons_(favicons) {
  setObjectName(QStringLiteral("assistant-permission-host"));
  child_->setParent(this);
  child_->setGeometry(rect());
  subscription_ = controller_->listen([this](const PermissionRequestPtr& request) { showRequest(request); });
  showRequest(controller_->state());
}

void AssistantPermissionHost::setTabId(const std::optional<QString>& tabId) {
  if (tabId == tabId_) return;
  tabId_ = tabId;
  showRequest(controller_->state());
}

void AssistantPermissionHost::showRequest(const PermissionRequestPtr& request) {
  const PermissionRequestPtr own = request && request->tabId() == tabId_ ? request : nullptr;
  if (own == shown_) return;
  shown_ = own;
  if (overlay_) overlay_->deleteLater();
  overlay_ = nullptr;
  sheet_ = nullptr;
  if (!own) return;
  const std::weak_ptr<AssistantPermissionController> weak = controller_;
  const auto answer = [weak, own](bool allowed) {
    if (const auto controller = weak.lock()) controller->resolve(own, allowed);
  };
  auto* overlay = new PermissionOverlay([answer] { answer(false); }, this);
  sheet_ = new AssistantPermissionSheet(
      *own, favicons_, [answer] { answer(false); }, [answer] { answer(true); }, overlay);
  overlay_ = overlay;
  layOutOverlay();
  overlay->show();
  overlay->raise();
  sheet_->denyButton()->setFocus(Qt::OtherFocusReason);
}

void AssistantPermissionHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (child_) child_->setGeometry(rect());
  layOutOverlay();
}

void AssistantPermissionHost::layOutOverlay() {
  if (!overlay_ || !sheet_) return;
  overlay_->setGeometry(rect());
  const int height = std::min(sheet_->contentHeight(width()), this->height());
  sheet_->setGeometry(0, this->height() - height, width(), height);
}

}  // namespace varnel::browser
