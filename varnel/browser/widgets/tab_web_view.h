#pragma once

#include "engine/messenger.h"
#include "engine/view_registry.h"
#include "foundation/subscription.h"
#include "webview_windows/webview_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace varnel::browser {

class WebviewSurface;

// What the browser page gives a tab's web view; the view always calls the callbacks of its latest
// configuration.
struct TabWebViewConfig {
  QString initialUrl;
  std::function<void(const QString& url)> onUrlChanged;
  std::function<void(const QString& title)> onTitleChanged;
  std::function<void(bool loading)> onLoadingChanged;
  std::function<void(std::shared_ptr<webview_windows::WebviewController> controller)> onCreated;
  std::function<void(bool canGoBack, bool canGoForward)> onHistoryChanged;
  std::function<void(const QString& statusName)> onLoadError;
  // The message as the view parsed it: an object, or the text the page posted as a string.
  std::function<void(const nlohmann::ordered_json& message)> onWebMessage;
  QString documentStartScript;
  bool isPrivate = false;
  // The private session's profile a private tab's view joins; none gives the engine's shared one.
  std::optional<QString> privateProfileName;
  std::function<void(const nlohmann::ordered_json& event)> onBrowserEvent;
  std::function<QCoro::Task<QString>()> resolveDownloadDirectory;
  std::function<QCoro::Task<bool>(QString url, webview_windows::WebviewPermissionKind kind,
                                  bool userInitiated)>
      onPermissionRequested;
  // Whether a download held for the question may go on (WebviewController::askBeforeDownloads).
  webview_windows::WebviewController::DownloadCallback onDownloadRequested;
  // Completes when the ad-block service is ready; a failure keeps the tab from starting.
  std::function<QCoro::Task<>()> adBlockReady;
};

// Shows one tab's page: owns the tab's controller, sets it up in a fixed order, hands it to the browser,
// feeds its events to the browser's callbacks and disposes it when the widget is destroyed. Shows a
// progress indicator while the view starts, the page, an error panel over the page after a failed load,
// and a failure screen when the view could not start.
class TabWebView : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kStartFailed =
      QStringLiteral("Qt WebEngine could not start. Install the Qt WebEngine runtime and retry.");

  TabWebView(TabWebViewConfig config, engine::Messenger* messenger, engine::ViewRegistry& views,
             QWidget* parent = nullptr);
  ~TabWebView() override;

  // A rebuild with a new configuration: loads the new URL when it is a new web address.
  void setConfig(TabWebViewConfig config);

  // Puts the keyboard focus on what the tab shows: the error panel's "Go back" while it is up ("Retry"
  // when the view has nothing to go back to), else the page. False while there is neither yet.
  bool takeFocus();

  const std::shared_ptr<webview_windows::WebviewController>& controller() const { return controller_; }
  bool isReady() const { return ready_; }
  const std::optional<QString>& error() const { return error_; }

 private:
  QCoro::Task<> initWebView();
  void subscribe();
  void reportLoading(bool loading);
  // Whether the event is the first word of a running download; keeps track of the downloads that run.
  bool startsDownload(const nlohmann::ordered_json& event);
  void rebuild();
  void showError(const QString& text);
  void clearErrorAnd(QCoro::Task<> command);
  QCoro::Task<webview_windows::WebviewPermissionDecision> decidePermission(
      QString url, webview_windows::WebviewPermissionKind kind, bool userInitiated);

  TabWebViewConfig config_;
  engine::ViewRegistry& views_;
  std::shared_ptr<webview_windows::WebviewController> controller_;
  std::vector<foundation::Subscription> subscriptions_;
  bool ready_ = false;
  // As last told to the browser.
  bool loading_ = false;
  // The engine's ids of the downloads the view reported running.
  std::set<std::string> runningDownloads_;
  // "Go back" is offered only where the view can go back: after a first load failed it would only clear
  // the panel and leave an empty page.
  bool canGoBack_ = false;
  std::optional<QString> currentUrl_;
  std::optional<QString> error_;

  QStackedLayout* pages_;
  QWidget* progressPage_;
  QWidget* failurePage_;
  QLabel* failureText_;
  QWidget* pagePage_;
  QPointer<WebviewSurface> surface_;
  QWidget* errorPanel_;
  QLabel* errorPanelText_;
  QPushButton* goBack_;
  QPushButton* retry_;
};

}  // namespace varnel::browser
