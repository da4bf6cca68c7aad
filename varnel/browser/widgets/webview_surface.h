#pragma once

#include "engine/view_registry.h"
#include "foundation/subscription.h"
#include "webview_windows/webview_controller.h"

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>

namespace varnel::browser {

// The button a mouse event's button bits stand for: exactly one of left, right or middle, else none.
webview_windows::PointerButton pointerButtonFor(Qt::MouseButtons buttons);

// Puts a controller's native view on screen: embeds the widget that the view registry holds under the
// controller's view id, so Chromium takes input directly. Size changes, buttons, moves and wheel steps are
// still reported to the host, which may ignore them. The surface never owns the native widget and gives
// it back (unparented, hidden) when it goes, so the view outlives a rebuilt surface.
class WebviewSurface : public QWidget {
  Q_OBJECT

 public:
  WebviewSurface(std::shared_ptr<webview_windows::WebviewController> controller, engine::ViewRegistry& views,
                 webview_windows::WebviewController::PermissionCallback permissionRequested,
                 QWidget* parent = nullptr);
  ~WebviewSurface() override;

  QWidget* nativeView() const { return native_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void embed();
  void reportSize();
  QCoro::Task<> sendSizeWhenReady(QSizeF size, double ratio);
  void forward(QCoro::Task<> send);

  std::shared_ptr<webview_windows::WebviewController> controller_;
  engine::ViewRegistry& views_;
  QPointer<QWidget> native_;
  QSize reportedSize_;
  bool shownOnce_ = false;
  QHash<int, webview_windows::PointerButton> downButtons_;
  foundation::Subscription cursorSubscription_;
  foundation::Subscription valueSubscription_;
};

}  // namespace varnel::browser
