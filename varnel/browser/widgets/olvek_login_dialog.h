#pragma once

#include "engine/messenger.h"
#include "engine/view_registry.h"
#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/services/pkce_pair.h"
#include "webview_windows/webview_controller.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QStackedLayout;

namespace varnel::services {
class GuestManager;
}

namespace varnel::browser {

class OlvekSignInFrame;
class WebviewSurface;

// What the sign-in view needs of the engine: the messenger its controller talks over and the registry
// its native view is found in.
struct SignInEnvironment {
  engine::Messenger* messenger = nullptr;
  engine::ViewRegistry* views = nullptr;
};

// Signing in to the Olvek account. Each attempt opens the cloud's authorize page, with PKCE values of
// its own, in a fresh private web view; the redirect to the app's callback address is caught before it
// leaves the view, the code is exchanged for a session, and the session goes to the guest manager.
//
// Every asynchronous step remembers the attempt it belongs to and stops quietly once a new attempt
// started or the dialog ended; nothing of an old attempt can show an error, close the dialog or save a
// session. The callback address is never logged.
class OlvekLoginDialog : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kStartFailed =
      QStringLiteral("Secure sign-in could not start. Update your browser runtime and retry.");
  static inline const QString kLoadFailed =
      QStringLiteral("The secure sign-in page could not load. Check your connection and retry.");
  static inline const QString kUntrustedCloud = QStringLiteral(
      "Sign-in did not open: the cloud's port on this computer is held by another user's program.");
  static inline const QString kVerifyFailed =
      QStringLiteral("Sign-in could not be verified or securely saved. Start a new sign-in attempt.");
  static inline const QString kCallbackScheme = QStringLiteral("olvek-browser");

  OlvekLoginDialog(std::shared_ptr<services::GuestManager> guests, SignInEnvironment environment,
                   QWidget* parent = nullptr);
  ~OlvekLoginDialog() override;

  using QWidget::show;
  // Shows the dialog over `context`'s window and completes with true after a successful sign-in, false
  // when it was closed with its close button, and none when it was dismissed by a click beside it or Esc.
  static QCoro::Task<std::optional<bool>> show(QWidget* context, foundation::ProviderContainer& container,
                                               SignInEnvironment environment);
  // Each attempt's private profile is discarded with its view, so there is nothing to clear.
  static QCoro::Task<void> clearIdentityCookies() { co_return; }
  // "VarnelAuth_" and the attempt's state, letters and digits only.
  static QString profileNameFor(const QString& state);

  // Ends the current attempt at once: pending steps stop, the view is released.
  void end();

  quint64 attempt() const { return attempt_; }
  const std::optional<QString>& error() const { return error_; }
  bool isLoading() const { return loading_; }
  bool isFinishing() const { return finishing_; }
  bool isViewReady() const { return viewReady_; }
  std::optional<QString> pkceState() const;
  const std::shared_ptr<webview_windows::WebviewController>& controller() const { return controller_; }
  OlvekSignInFrame* frame() const { return frame_; }

 signals:
  // true after a successful sign-in, false from the close button.
  void finished(bool signedIn);

 private:
  QCoro::Task<> start();
  QCoro::Task<> releaseWindows();
  void restart();
  void watch(quint64 attempt, const std::shared_ptr<webview_windows::WebviewController>& controller);
  void onLoadingState(quint64 attempt, webview_windows::LoadingState state);
  QCoro::Task<> probePage(quint64 attempt, std::shared_ptr<webview_windows::WebviewController> controller);
  void onBrowserEvent(quint64 attempt, const nlohmann::ordered_json& event);
  void onLoadError(quint64 attempt);
  QCoro::Task<> callback(QString url, quint64 attempt);
  bool isCurrent(quint64 attempt) const { return attempt == attempt_ && !ended_; }
  void showError(const QString& text);
  void dismissKeyboard();
  void redraw();

  std::shared_ptr<services::GuestManager> guests_;
  SignInEnvironment environment_;
  quint64 attempt_ = 0;
  bool ended_ = false;
  bool loading_ = true;
  bool finishing_ = false;
  bool viewReady_ = false;
  bool handled_ = false;
  std::optional<QString> error_;
  std::optional<services::PKCEPair> pkce_;
  std::shared_ptr<webview_windows::WebviewController> controller_;
  std::vector<foundation::Subscription> subscriptions_;

  OlvekSignInFrame* frame_;
  QStackedLayout* pages_;
  QWidget* waiting_;
  QWidget* viewPage_;
  QStackedLayout* viewLayers_;
  QWidget* finishingCover_;
  WebviewSurface* surface_ = nullptr;
  QWidget* errorView_ = nullptr;
  std::optional<QString> errorShown_;
};

}  // namespace varnel::browser
