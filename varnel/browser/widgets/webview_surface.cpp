/*
 * Hosts the native view of a web view controller inside a Qt widget and passes the widget's size
 * and pointer input on to that controller. The view is taken from the registry once the controller
 * is initialized, and an event filter on it and its focus proxy then watches the mouse and wheel
 * events. Sizes are reported only after the first show, and only when they differ from the last
 * one reported. Reports are sent as coroutines that nothing here waits for.
 */
#include "varnel/browser/widgets/webview_surface.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/input_watch.h"
#include "varnel/browser/widgets/script_dialog_panel.h"

#include <QDebug>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

namespace varnel::browser {

using webview_windows::PointerButton;

// Compares the whole set of held buttons, not single flags: left alone gives primary, but left and
// right together give none.
PointerButton pointerButtonFor(Qt::MouseButtons buttons) {
  if (buttons == Qt::LeftButton) {
    return PointerButton::primary;
  }
  if (buttons == Qt::RightButton) {
    return PointerButton::secondary;
  }
  if (buttons == Qt::MiddleButton) {
    return PointerButton::tertiary;
  }
  return PointerButton::none;
}

WebviewSurface::WebviewSurface(std::shared_ptr<webview_windows::WebviewController> controller,
                               engine::ViewRegistry& views,
                               webview_windows::WebviewController::PermissionCallback permissionRequested,
                               QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), views_(views) {
  setObjectName(QStringLiteral("webview-surface"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  controller_->setPermissionRequested(std::move(permissionRequested));
  // The page's alert, confirm and prompt show over the page that asks, as panels of the browser's own,
  // which tell a run of typing begun before they showed from a key pressed for them.
  InputWatch::instance();
  // The controller is shared and may outlive this surface, so the handler holds a QPointer, which
  // turns null when the widget is destroyed, instead of a bare pointer.
  controller_->setScriptDialogRequested(
      [self = QPointer<QWidget>(this)](webview_windows::ScriptDialog dialog) {
        return ScriptDialogPanel::ask(self, std::move(dialog));
      });
  cursorSubscription_ = controller_->cursor().listen([this](Qt::CursorShape shape) { setCursor(shape); });
  valueSubscription_ = controller_->listen([this](const webview_windows::WebviewValue& value) {
    if (value.isInitialized) {
      embed();
    }
  });
  // The controller may have been initialized before this surface began to listen, so its present
  // state is checked as well. Should both paths reach embed, the second call returns at once.
  if (controller_->state().isInitialized) {
    embed();
  }
}

WebviewSurface::~WebviewSurface() {
  // The view came from the registry, but embedding made it a child, which Qt would delete along
  // with this widget. Clearing the parent prevents that; it is hidden first because a widget
  // without a parent is a top-level window.
  if (native_) {
    native_->removeEventFilter(this);
    if (QWidget* proxy = native_->focusProxy()) {
      proxy->removeEventFilter(this);
    }
    native_->hide();
    native_->setParent(nullptr);
  }
}

void WebviewSurface::embed() {
  if (native_) {
    return;
  }
  // When the lookup fails, native_ stays null, so a later initialized value from the controller
  // tries again.
  native_ = views_.view(controller_->textureId());
  if (!native_) {
    qWarning() << "No native view is registered under id" << controller_->textureId();
    return;
  }
  native_->setParent(this);
  layout()->addWidget(native_);
  native_->installEventFilter(this);
  if (QWidget* proxy = native_->focusProxy()) {
    proxy->installEventFilter(this);
  }
  native_->show();
  // A surface shown before its view existed reports its size now.
  if (shownOnce_) {
    reportSize();
  }
}

void WebviewSurface::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shownOnce_) {
    shownOnce_ = true;
    reportSize();
  }
}

void WebviewSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (shownOnce_) {
    reportSize();
  }
}

void WebviewSurface::reportSize() {
  // A call made before initialization leaves reportedSize_ untouched, so the report that embed
  // makes later is not taken for a repeat.
  if (size() == reportedSize_ || !controller_->state().isInitialized) {
    return;
  }
  reportedSize_ = size();
  const double ratio =
      window()->windowHandle() ? window()->windowHandle()->devicePixelRatio() : devicePixelRatioF();
  // The size goes out in Qt's device-independent pixels with the ratio beside it: 800 by 600 at
  // ratio 1.5 is sent as just those values, not as 1200 by 900.
  forward(sendSizeWhenReady(QSizeF(size()), ratio));
}

QCoro::Task<> WebviewSurface::sendSizeWhenReady(QSizeF size, double ratio) {
  // The coroutine's own copy of the shared pointer keeps the controller alive across both waits,
  // even if the surface is destroyed meanwhile.
  const auto controller = controller_;
  co_await controller->ready();
  co_await controller->setSize(size, ratio);
}

void WebviewSurface::forward(QCoro::Task<> send) {
  // Input reports are not waited for; a failure only matters to the log.
  foundation::spawn(std::move(send), QStringLiteral("A web view input report"));
}

bool WebviewSurface::eventFilter(QObject* watched, QEvent* event) {
  // The focus proxy can appear only after embedding, when the view gains a child. Installing the
  // same filter again does not double the calls, since Qt just moves it to the front.
  if (watched == native_ && event->type() == QEvent::ChildAdded && native_->focusProxy()) {
    native_->focusProxy()->installEventFilter(this);
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const PointerButton button = pointerButtonFor(mouse->buttons());
      // The button is remembered per pointing device because buttons() no longer holds it on
      // release. A left press stores primary; at its release buttons() is empty and would map to
      // none, so the stored value is sent instead.
      downButtons_.insert(mouse->pointingDevice() ? static_cast<int>(mouse->pointingDevice()->systemId()) : 0,
                          button);
      forward(controller_->setPointerButtonState(button, true));
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const int pointer = mouse->pointingDevice() ? static_cast<int>(mouse->pointingDevice()->systemId()) : 0;
      // take also removes the entry, so a release without a recorded press sends nothing.
      if (downButtons_.contains(pointer)) {
        forward(controller_->setPointerButtonState(downButtons_.take(pointer), false));
      }
      break;
    }
    case QEvent::MouseMove:
      forward(controller_->setCursorPos(static_cast<QMouseEvent*>(event)->position()));
      break;
    case QEvent::Wheel: {
      // The host expects wheel steps with the sign Qt's angle delta already has (away from the user is
      // positive), the opposite of a scroll offset.
      const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
      forward(controller_->setScrollDelta(delta.x(), delta.y()));
      break;
    }
    default:
      break;
  }
  // The base filter returns false, so the view still receives each event watched here.
  return QWidget::eventFilter(watched, event);
}

}  // namespace varnel::browser
