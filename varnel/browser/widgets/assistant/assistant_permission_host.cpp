/*
 * Keeps one assistant widget filling the host and covers it with a permission question while the
 * controller's request carries the host's tab id. Controller changes and setTabId both lead to
 * showRequest, which compares the request with shown_, drops the old overlay and builds the next.
 * Scrim, keys and buttons answer through one closure that calls resolve on the controller; it
 * leaves the overlay alone, which goes when showRequest next gets another request or none.
 */
#include "varnel/browser/widgets/assistant/assistant_permission_host.h"

#include "varnel/browser/widgets/assistant/assistant_permission_sheet.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel/services/favicon_source.h"
#include "varnel_design/kit/focus_cycle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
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
  // Alpha 31 of 255 darkens the assistant by about 12 percent, so it stays readable under the
  // scrim.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 31)); }
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    deny_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Keys the focused button ignores travel up to the overlay, which is how Escape arrives here
    // while "Deny" has the focus.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
      event->accept();
      deny_();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  bool focusNextPrevChild(bool next) override {
    // Tab never leaves the question for the assistant underneath.
    return design::cycleFocusWithin(this, next);
  }

 private:
  std::function<void()> deny_;
};

// The host as screen readers see it: while the question shows, the assistant under it is not among its
// children, so a reader cannot reach what the mouse and the keys cannot.
class HostAccessible : public QAccessibleWidget {
 public:
  explicit HostAccessible(AssistantPermissionHost* host) : QAccessibleWidget(host, QAccessible::Grouping) {}

  int childCount() const override { return static_cast<int>(reachable().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = reachable();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                 : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // A widget outside the list gives -1, so the covered assistant is reported as no child at all,
    // in step with childCount.
    return child ? static_cast<int>(reachable().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
  }

 private:
  // The three overrides above all index this list, so their counts and positions agree. Windows
  // parented to the host are left out, and the assistant only while an overlay exists.
  QList<QWidget*> reachable() const {
    const auto* host = static_cast<const AssistantPermissionHost*>(widget());
    QList<QWidget*> children;
    for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->isWindow() || (host->overlay() && child == host->child())) continue;
      children.append(child);
    }
    return children;
  }
};

QAccessibleInterface* hostAccessible(const QString&, QObject* object) {
  auto* host = qobject_cast<AssistantPermissionHost*>(object);
  // The cast decides rather than the class name, so subclasses of the host match too; nullptr
  // leaves other objects to Qt's remaining factories.
  return host ? new HostAccessible(host) : nullptr;
}

// Tells screen readers that the assistant left their reach, or came back.
void announce(QWidget* child, bool reachable) {
  if (!child) return;
  QAccessibleEvent event(child, reachable ? QAccessible::ObjectShow : QAccessible::ObjectHide);
  QAccessible::updateAccessibility(&event);
}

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
  // Once for the program: the factory serves every host.
  [[maybe_unused]] static const bool factoryInstalled = [] {
    QAccessible::installFactory(&hostAccessible);
    return true;
  }();
  child_->setParent(this);
  child_->setGeometry(rect());
  subscription_ = controller_->listen([this](const PermissionRequestPtr& request) { showRequest(request); });
  // Reading the current state shows a question asked before this host existed; if the same one is
  // also reported by the listener, showRequest returns early.
  showRequest(controller_->state());
}

void AssistantPermissionHost::setTabId(const std::optional<QString>& tabId) {
  if (tabId == tabId_) return;
  tabId_ = tabId;
  // The pending request is judged again for the new tab: with one waiting for tab B, a switch from
  // A to B shows it, and a switch back removes the overlay without resolving it.
  showRequest(controller_->state());
}

void AssistantPermissionHost::showRequest(const PermissionRequestPtr& request) {
  const PermissionRequestPtr own = request && request->tabId() == tabId_ ? request : nullptr;
  // The same request keeps its overlay, and with it the focus and scroll position, however often
  // it is reported.
  if (own == shown_) return;
  shown_ = own;
  // An answer given in the overlay can lead back here through the controller while the overlay's
  // own handler still runs, so it must not be deleted on the spot.
  if (overlay_) overlay_->deleteLater();
  overlay_ = nullptr;
  sheet_ = nullptr;
  if (!own) {
    announce(child_, true);
    return;
  }
  // The weak pointer keeps the overlay from prolonging the controller's life, and capturing `own`
  // ties the answer to the request on show, not to whichever is current by then.
  const std::weak_ptr<AssistantPermissionController> weak = controller_;
  const auto answer = [weak, own](bool allowed) {
    if (const auto controller = weak.lock()) controller->resolve(own, allowed);
  };
  auto* overlay = new PermissionOverlay([answer] { answer(false); }, this);
  sheet_ = new AssistantPermissionSheet(
      *own, favicons_, [answer] { answer(false); }, [answer] { answer(true); }, overlay);
  overlay_ = overlay;
  // The agent asks at a moment a page may have brought about, while the user types or clicks elsewhere.
  auto* guard = new SurfaceGuard(overlay);
  guard->guard(sheet_->denyButton(), SurfaceGuard::Choice::keeps);
  guard->guard(sheet_->allowButton(), SurfaceGuard::Choice::acts);
  announce(child_, false);
  layOutOverlay();
  // A child created after its parent became visible stays hidden until shown, and raising puts it
  // above the assistant.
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
  // The sheet sits on the bottom edge: 300 of content in a host 700 high puts its top at 400,
  // while 900 of content is cut to 700 and scrolls.
  const int height = std::min(sheet_->contentHeight(width()), this->height());
  sheet_->setGeometry(0, this->height() - height, width(), height);
}

}  // namespace varnel::browser
