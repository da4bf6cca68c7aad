/*
 * Runs one tab's web view from setup to disposal. The constructor builds three stacked pages and
 * starts a coroutine that prepares the controller; ready_ and error_ then decide in rebuild()
 * which page shows. Controller events arrive through subscriptions, update that state and go on to
 * the callbacks of the current configuration. The coroutines that wait hold a QPointer to the
 * widget, because it may be destroyed while they are suspended.
 */
#include "varnel/browser/widgets/tab_web_view.h"

#include "engine/startup_timeline.h"
#include "foundation/async/spawn.h"
#include "foundation/url.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/widgets/webview_surface.h"
#include "varnel_design/kit/progress_ring.h"
#include "webview_windows/web_error_sentence.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdint>
#include <utility>

namespace varnel::browser {

namespace {

using webview_windows::WebviewPermissionDecision;
using webview_windows::WebviewPermissionKind;

// Opaque white, as every browser paints a page that sets no background of its own. A see-through view
// shows the window behind it (unreadable dark text on the dark theme) and, after a page moves to another
// origin or comes back from the back-forward cache, may never be composed again until a resize.
constexpr std::int32_t kPageBackground = static_cast<std::int32_t>(0xFFFFFFFFu);

bool isWebAddress(const QString& url) {
  return url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
}

// Plain text is set because QLabel otherwise guesses the format and would render a text that looks
// like markup.
QLabel* centredLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

QLabel* globeIcon(QWidget* parent) {
  auto* icon = new QLabel(parent);
  icon->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
  icon->setAlignment(Qt::AlignCenter);
  return icon;
}

// Calls one of the configuration's callbacks through a copy: the callback may change the tab, which gives
// this view a new configuration and would destroy the running callback with its captures.
template <typename Callback, typename... Args>
void callCopyOf(const Callback& callback, Args&&... args) {
  if (!callback) {
    return;
  }
  const Callback running = callback;
  running(std::forward<Args>(args)...);
}

}  // namespace

TabWebView::TabWebView(TabWebViewConfig config, engine::Messenger* messenger, engine::ViewRegistry& views,
                       QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      views_(views),
      controller_(std::make_shared<webview_windows::WebviewController>(messenger)) {
  pages_ = new QStackedLayout(this);
  pages_->setStackingMode(QStackedLayout::StackOne);

  progressPage_ = new QWidget(this);
  progressPage_->setObjectName(QStringLiteral("tab-webview-progress"));
  auto* progressLayout = new QVBoxLayout(progressPage_);
  progressLayout->addWidget(new design::ProgressRing(32, 3, progressPage_), 0, Qt::AlignCenter);
  pages_->addWidget(progressPage_);

  failurePage_ = new QWidget(this);
  failurePage_->setObjectName(QStringLiteral("tab-webview-start-failed"));
  auto* failureLayout = new QVBoxLayout(failurePage_);
  failureLayout->addStretch();
  failureLayout->addWidget(globeIcon(failurePage_));
  failureText_ = centredLabel(QString(), failurePage_);
  failureText_->setObjectName(QStringLiteral("tab-webview-start-failed-text"));
  failureLayout->addWidget(failureText_);
  failureLayout->addWidget(
      centredLabel(QStringLiteral("Close this tab and retry after checking the runtime."), failurePage_));
  failureLayout->addStretch();
  pages_->addWidget(failurePage_);

  pagePage_ = new QWidget(this);
  auto* pageLayout = new QGridLayout(pagePage_);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  errorPanel_ = new QWidget(pagePage_);
  errorPanel_->setObjectName(QStringLiteral("tab-webview-error-panel"));
  // A plain child widget paints no background, so without this the page would show through behind
  // the error text.
  errorPanel_->setAutoFillBackground(true);
  auto* panelLayout = new QVBoxLayout(errorPanel_);
  panelLayout->addStretch();
  panelLayout->addWidget(globeIcon(errorPanel_));
  errorPanelText_ = centredLabel(QString(), errorPanel_);
  errorPanelText_->setObjectName(QStringLiteral("tab-webview-error-text"));
  panelLayout->addWidget(errorPanelText_);
  auto* buttons = new QHBoxLayout();
  goBack_ = new QPushButton(QStringLiteral("Go back"), errorPanel_);
  goBack_->setObjectName(QStringLiteral("tab-webview-go-back"));
  goBack_->setVisible(canGoBack_);
  retry_ = new QPushButton(QStringLiteral("Retry"), errorPanel_);
  retry_->setObjectName(QStringLiteral("tab-webview-retry"));
  buttons->addStretch();
  buttons->addWidget(goBack_);
  buttons->addWidget(retry_);
  buttons->addStretch();
  panelLayout->addLayout(buttons);
  panelLayout->addStretch();
  pageLayout->addWidget(errorPanel_, 0, 0);
  errorPanel_->hide();
  pages_->addWidget(pagePage_);
  connect(goBack_, &QPushButton::clicked, this, [this] { clearErrorAnd(controller_->goBack()); });
  connect(retry_, &QPushButton::clicked, this, [this] { clearErrorAnd(controller_->reload()); });

  // Neither ready nor failed yet, so this selects the progress page. The widgets must exist before
  // the coroutine is called: a QCoro task runs at once up to its first wait, and a failure there
  // calls rebuild() too.
  rebuild();
  foundation::spawn(initWebView(), QStringLiteral("Setting up a tab's web view"));
}

// Subscriptions go first, as their listeners hold a bare this. The surface is deleted by hand
// because the QWidget destructor would reach it only after the disposal had begun.
TabWebView::~TabWebView() {
  subscriptions_.clear();
  // The surface gives the native view back before the controller lets the host destroy it.
  delete surface_.data();
  foundation::spawn(controller_->dispose(), QStringLiteral("Disposing a tab's web view"));
}

// Prepares the controller in an order the first page depends on: listeners, download handling, the
// start script (which runs only in documents created after it was added), background and popup
// policy all precede loadUrl. An exception from a step leads to the failure page.
QCoro::Task<> TabWebView::initWebView() {
  const QPointer<TabWebView> self(this);
  const auto controller = controller_;
  // Every wait may outlast the widget or the controller: stop at once, register nothing.
  const auto gone = [&self, &controller] { return !self || controller->isDisposed(); };
  try {
    // Not a conditional expression: g++ 12 destroys a temporary of one in an awaited call twice.
    std::optional<QString> profileName;
    if (config_.isPrivate) {
      profileName = config_.privateProfileName;
    }
    co_await controller->initialize(config_.isPrivate, std::move(profileName));
    if (gone()) {
      co_return;
    }
    // Copied out of config_ because setConfig may replace the configuration during the wait,
    // destroying the function object while its coroutine still uses the captures.
    const auto adBlockReady = config_.adBlockReady;
    if (adBlockReady) {
      co_await adBlockReady();
      if (gone()) {
        co_return;
      }
      engine::StartupTimeline::mark(engine::startup_phase::kAdBlockReady);
    }
    subscribe();
    controller->setDownloadRequested(
        [self](QString url, QString fileName, QString type) -> QCoro::Task<bool> {
          // A download outlives its tab's view: with the view gone, nobody answers for it.
          if (!self || !self->config_.onDownloadRequested) co_return false;
          const auto answer = self->config_.onDownloadRequested;
          co_return co_await answer(std::move(url), std::move(fileName), std::move(type));
        });
    const auto resolveDownloadDirectory = config_.resolveDownloadDirectory;
    // Not a conditional expression: g++ 12 destroys the awaited result of one twice.
    QString folder;
    if (resolveDownloadDirectory) {
      folder = co_await resolveDownloadDirectory();
    }
    if (gone()) {
      co_return;
    }
    co_await controller->setDownloadDirectory(folder);
    if (gone()) {
      co_return;
    }
    co_await controller->addScriptToExecuteOnDocumentCreated(config_.documentStartScript);
    if (gone()) {
      co_return;
    }
    co_await controller->setBackgroundColor(kPageBackground);
    if (gone()) {
      co_return;
    }
    co_await controller->setPopupWindowPolicy();
    if (gone()) {
      co_return;
    }
    callCopyOf(config_.onCreated, controller);
    // Read only now: setConfig loads nothing while ready_ is false, so an address it brought
    // during the setup is picked up here.
    const QString url = config_.initialUrl;
    if (isWebAddress(url)) {
      currentUrl_ = url;
      co_await controller->loadUrl(url);
      if (gone()) {
        co_return;
      }
    }
    ready_ = true;
    rebuild();
  } catch (const std::exception&) {
    if (!self) {
      co_return;
    }
    reportLoading(false);
    // ready_ is still false when a step above fails, so rebuild() chooses the failure page and not
    // the error panel.
    error_ = kStartFailed;
    rebuild();
  }
}

void TabWebView::subscribe() {
  subscriptions_.push_back(controller_->url().listen([this](const QString& url) {
    if (url.isEmpty()) {
      return;
    }
    // Stored before the callback runs: the browser may answer with setConfig carrying this same
    // address, and the comparison there must find it already shown.
    currentUrl_ = url;
    callCopyOf(config_.onUrlChanged, url);
  }));
  subscriptions_.push_back(controller_->title().listen([this](const QString& title) {
    if (!title.isEmpty()) {
      callCopyOf(config_.onTitleChanged, title);
    }
  }));
  subscriptions_.push_back(controller_->loadingState().listen([this](webview_windows::LoadingState state) {
    const bool loading = state == webview_windows::LoadingState::loading;
    // A new load takes the old error away; the panel would otherwise cover the arriving page.
    if (loading && error_) {
      error_.reset();
      rebuild();
    }
    reportLoading(loading);
  }));
  subscriptions_.push_back(
      controller_->historyChanged().listen([this](const webview_windows::HistoryChanged& h) {
        canGoBack_ = h.canGoBack;
        goBack_->setVisible(canGoBack_);
        callCopyOf(config_.onHistoryChanged, h.canGoBack, h.canGoForward);
      }));
  subscriptions_.push_back(controller_->onLoadError().listen([this](webview_windows::WebErrorStatus status) {
    const QString name = webview_windows::webErrorStatusName(status);
    reportLoading(false);
    callCopyOf(config_.onLoadError, name);
    showError(webview_windows::webErrorSentence(status));
  }));
  subscriptions_.push_back(controller_->webMessage().listen(
      [this](const nlohmann::ordered_json& message) { callCopyOf(config_.onWebMessage, message); }));
  // startsDownload must be tested before loading_: it also records the running downloads, and if
  // skipped while nothing loads, a later progress event would pass for a start.
  subscriptions_.push_back(controller_->browserEvents().listen([this](const nlohmann::ordered_json& event) {
    // A load that turns into a file ends there. The download's later progress, or a file a page starts
    // while nothing loads, is no news of the tab.
    if (startsDownload(event) && loading_) {
      reportLoading(false);
    }
    callCopyOf(config_.onBrowserEvent, event);
  }));
}

void TabWebView::reportLoading(bool loading) {
  loading_ = loading;
  callCopyOf(config_.onLoadingChanged, loading);
}

// State 0 counts as running; another state forgets the id. For one id the states 0, 0, 2 give
// true, false, false, since the second insert finds the id already there; a later 0 would give
// true again.
bool TabWebView::startsDownload(const nlohmann::ordered_json& event) {
  if (event.value("kind", "") != "download" || !event.contains("state")) {
    return false;
  }
  const std::string id = event.value("id", "");
  if (event["state"] != 0) {
    runningDownloads_.erase(id);
    return false;
  }
  return runningDownloads_.insert(id).second;
}

// The configuration is always replaced, but a load needs a ready view and a web address that
// differs from both the previous configuration's and the one shown. If a link led the tab from A
// to B and the browser now passes B, currentUrl_ is already B and nothing is loaded twice.
void TabWebView::setConfig(TabWebViewConfig config) {
  const QString oldUrl = config_.initialUrl;
  config_ = std::move(config);
  const QString& url = config_.initialUrl;
  if (!ready_ || url.isEmpty() || url == oldUrl || url == currentUrl_ || !isWebAddress(url)) {
    return;
  }
  currentUrl_ = url;
  foundation::spawn(controller_->loadUrl(url), QStringLiteral("Loading a tab's new address"));
}

bool TabWebView::takeFocus() {
  if (error_ && errorPanel_->isVisible()) {
    (canGoBack_ ? goBack_ : retry_)->setFocus(Qt::OtherFocusReason);
    return true;
  }
  QWidget* page = surface_ ? surface_->nativeView() : nullptr;
  if (!ready_ || !page) {
    return false;
  }
  page->setFocus(Qt::OtherFocusReason);
  return true;
}

void TabWebView::showError(const QString& text) {
  // The panel covers the page: keys meant for the page now go to its way back.
  QWidget* focused = QApplication::focusWidget();
  // Taken before rebuild() shows the panel, as that may move the focus. Focus outside this widget
  // is left alone.
  const bool pageFocused = focused && isAncestorOf(focused);
  error_ = text;
  rebuild();
  if (pageFocused) {
    takeFocus();
  }
}

void TabWebView::clearErrorAnd(QCoro::Task<> command) {
  error_.reset();
  rebuild();
  foundation::spawn(std::move(command), QStringLiteral("A tab's error panel command"));
}

// Brings the widgets in line with ready_ and error_, and may be called repeatedly. Before ready_
// an error means the view could not start and fills the widget; afterwards it is a failed load,
// shown as a panel over the page.
void TabWebView::rebuild() {
  if (!ready_) {
    if (error_) {
      failureText_->setText(*error_);
      pages_->setCurrentWidget(failurePage_);
    } else {
      pages_->setCurrentWidget(progressPage_);
    }
    return;
  }
  // Made once, at the first call after the setup. It shares grid cell (0, 0) with the error panel,
  // and a newly added child lies on top, so the panel is raised again.
  if (!surface_) {
    const QPointer<TabWebView> self(this);
    surface_ = new WebviewSurface(
        controller_, views_,
        [self](QString url, WebviewPermissionKind kind,
               bool userInitiated) -> QCoro::Task<WebviewPermissionDecision> {
          if (!self) {
            co_return WebviewPermissionDecision::deny;
          }
          co_return co_await self->decidePermission(std::move(url), kind, userInitiated);
        },
        pagePage_);
    surface_->setObjectName(QStringLiteral("tab-webview-surface"));
    static_cast<QGridLayout*>(pagePage_->layout())->addWidget(surface_, 0, 0);
    errorPanel_->raise();
  }
  errorPanelText_->setText(error_.value_or(QString()));
  errorPanel_->setVisible(error_.has_value());
  if (error_) {
    errorPanel_->raise();
  }
  pages_->setCurrentWidget(pagePage_);
}

// Ends in a denial unless every check passes, before and after the question. If a page asks and
// the tab moves to another origin before the answer comes, even a yes is turned into a denial.
QCoro::Task<WebviewPermissionDecision> TabWebView::decidePermission(QString url, WebviewPermissionKind kind,
                                                                    bool userInitiated) {
  const QPointer<TabWebView> self(this);
  const std::optional<QUrl> requesting = NavigationPolicy::webUri(url);
  // A copy, because the wait below may outlast both this configuration and the widget.
  const auto ask = config_.onPermissionRequested;
  // A page that downloads on and on asks precisely because nobody asked it to.
  const bool needsGesture = kind != WebviewPermissionKind::multipleAutomaticDownloads;
  if ((needsGesture && !userInitiated) || kind == WebviewPermissionKind::unknown || !requesting || !ask) {
    co_return WebviewPermissionDecision::deny;
  }
  bool allowed = false;
  try {
    allowed = co_await ask(url, kind, userInitiated);
  } catch (const std::exception&) {
    allowed = false;
  }
  if (!self || !allowed || !self->currentUrl_) {
    co_return WebviewPermissionDecision::deny;
  }
  // The answer counts only for the page still shown: a different origin never inherits it.
  const std::optional<QString> currentOrigin = foundation::webOrigin(*self->currentUrl_);
  const std::optional<QString> requestingOrigin = foundation::urlOrigin(*requesting);
  // Two missing origins would compare equal, so a missing current one is refused on its own.
  if (!currentOrigin || currentOrigin != requestingOrigin) {
    co_return WebviewPermissionDecision::deny;
  }
  co_return WebviewPermissionDecision::allow;
}

}  // namespace varnel::browser
