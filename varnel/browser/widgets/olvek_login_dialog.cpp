/*
 * Runs an OAuth sign-in with PKCE in a web view laid over the window. show() builds the dialog and
 * its overlay and waits for a result; start() opens a view under a profile named after the attempt
 * and loads the authorize address. The redirect back arrives as a blocked navigation, and
 * callback() trades its code for tokens and hands them to the guest manager. Attempts are
 * numbered, and a coroutine checks after a wait that the dialog still lives and its number is
 * current. State changes go through flags that redraw() turns into the visible page.
 */
#include "varnel/browser/widgets/olvek_login_dialog.h"

#include "foundation/async/completion.h"
#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "foundation/url.h"
#include "varnel/browser/document_property_script.h"
#include "varnel/browser/widgets/olvek_sign_in_frame.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/webview_surface.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_auth_service.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel_design/kit/progress_ring.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/theme_applier.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varnel::browser {

namespace {

using webview_windows::LoadingState;
using webview_windows::WebviewController;

// The dialog's place over the window: 480 pixels wide at most, the window's height less 80 within 280
// to 680, and never closer than 16 pixels to the sides or 24 to the top and bottom. A click beside it
// or Esc dismisses it; `onDismiss` runs first, so the attempt ends before the fade does.
class SignInOverlay : public design::SheetOverlay {
 public:
  SignInOverlay(QWidget* window, QWidget* content, std::function<void()> onDismiss)
      : SheetOverlay(window, content), onDismiss_(std::move(onDismiss)) {
    setObjectName(QStringLiteral("olvek-sign-in-overlay"));
    panel()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
  }

 protected:
  QRect restingRect() const override {
    // In a 1000 by 700 window the panel is 480 by 620 at (260, 40). In one of 400 by 300 the
    // margins win over the minimum height of 280: 368 by 252 at (16, 24). The outer max keeps a
    // tiny window from giving a negative size.
    const int w = std::max(0, std::min(480, width() - 32));
    const int h = std::max(0, std::min(std::clamp(height() - 80, 280, 680), height() - 48));
    return {(width() - w) / 2, (height() - h) / 2, w, h};
  }
  QRect rectAt(double presence) const override {
    // The panel slides up into place: 24 pixels low at presence 0, 12 at 0.5, none at 1.
    return restingRect().translated(0, static_cast<int>(std::lround((1.0 - presence) * 24)));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (!panel()->geometry().contains(event->position().toPoint()) && onDismiss_) onDismiss_();
    SheetOverlay::mousePressEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && onDismiss_) onDismiss_();
    SheetOverlay::keyPressEvent(event);
  }

 private:
  std::function<void()> onDismiss_;
};

// The layer over the view while the code is exchanged: the surface colour at 94 %, a spinner and a line.
class FinishingCover : public QWidget {
 public:
  explicit FinishingCover(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("olvek-sign-in-finishing"));
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(new design::ProgressRing(28, 3, this), 0, Qt::AlignHCenter);
    QLabel* label = page_kit::plainLabel(QStringLiteral("Finishing sign-in…"), 14, QFont::Medium, this);
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label);
    column->addStretch(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The palette is read at each paint, so a changed look shows with the next repaint.
    QColor cover = palette().color(QPalette::Window);
    cover.setAlphaF(0.94);
    painter.fillRect(rect(), cover);
  }
};

// Refuses whatever permission the sign-in page asks for, without asking the user; start() gives it
// to the view's surface.
QCoro::Task<webview_windows::WebviewPermissionDecision> denyAll(QString,
                                                                webview_windows::WebviewPermissionKind,
                                                                bool) {
  co_return webview_windows::WebviewPermissionDecision::deny;
}

}  // namespace

OlvekLoginDialog::OlvekLoginDialog(std::shared_ptr<services::GuestManager> guests,
                                   SignInEnvironment environment, QWidget* parent)
    : QWidget(parent), guests_(std::move(guests)), environment_(environment) {
  setObjectName(QStringLiteral("olvek-login-dialog"));
  auto* content = new QWidget;
  pages_ = new QStackedLayout(content);
  waiting_ = new QWidget(content);
  auto* waitingColumn = new QVBoxLayout(waiting_);
  waitingColumn->addWidget(new design::ProgressRing(28, 3, waiting_), 0, Qt::AlignCenter);
  pages_->addWidget(waiting_);
  viewPage_ = new QWidget(content);
  viewLayers_ = new QStackedLayout(viewPage_);
  // With StackAll the web view and the cover are visible together, so the page shows faintly
  // through while the code is exchanged.
  viewLayers_->setStackingMode(QStackedLayout::StackAll);
  finishingCover_ = new FinishingCover(viewPage_);
  viewLayers_->addWidget(finishingCover_);
  pages_->addWidget(viewPage_);
  frame_ = new OlvekSignInFrame(
      content, [this] { emit finished(false); }, this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_);
  // The pages and the frame must exist by now: redraw() uses them, and start() calls it again
  // before its first wait.
  redraw();
  foundation::spawn(start(), QStringLiteral("sign-in attempt"));
}

OlvekLoginDialog::~OlvekLoginDialog() { end(); }

// Gives true after a sign-in, false when the frame's own callback ends it, and nothing when the
// overlay closes or is destroyed first.
QCoro::Task<std::optional<bool>> OlvekLoginDialog::show(QWidget* context,
                                                        foundation::ProviderContainer& container,
                                                        SignInEnvironment environment) {
  QWidget* window = context->window();
  QPointer<OlvekLoginDialog> dialog =
      new OlvekLoginDialog(container.read(services::guestManagerProvider), environment);
  foundation::async::Completion<std::optional<bool>> result;
  QPointer<SignInOverlay> overlay = new SignInOverlay(window, dialog, [dialog] {
    if (dialog) dialog->end();
  });
  // The overlay hangs off the window, outside the themed screen that asked: it takes that screen's look.
  design::adoptLook(overlay, context);
  QObject::connect(dialog, &OlvekLoginDialog::finished, overlay, [result, overlay, dialog](bool signedIn) {
    // The answer is set before the overlay is dismissed, because closing completes the same result
    // with nothing. The dialog ends in between, so the web view is gone before the fade starts.
    result.complete(signedIn);
    if (dialog) dialog->end();
    if (overlay) overlay->dismiss();
  });
  QObject::connect(overlay, &design::SheetOverlay::closed, overlay, [result, overlay] {
    result.complete(std::nullopt);
    if (overlay) overlay->deleteLater();
  });
  // An overlay destroyed without having closed would otherwise leave the wait below pending. The
  // connection has no receiver object that could go first.
  QObject::connect(overlay, &QObject::destroyed, [result] { result.complete(std::nullopt); });
  overlay->open();
  co_return co_await result.wait();
}

// Keeps only ASCII letters and digits of the state: "aB-3_x" gives "VarnelAuth_aB3x".
QString OlvekLoginDialog::profileNameFor(const QString& state) {
  QString name = QStringLiteral("VarnelAuth_");
  for (const QChar c : state) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) name += c;
  }
  return name;
}

std::optional<QString> OlvekLoginDialog::pkceState() const {
  return pkce_ ? std::optional<QString>(pkce_->state) : std::nullopt;
}

// Ends the dialog for good, and may be called repeatedly: by a dismissal, by a result and by the
// destructor. With ended_ set, a later start() returns at once.
void OlvekLoginDialog::end() {
  if (ended_) {
    return;
  }
  ended_ = true;
  // A start() or callback() still waiting holds the old number and so stops at its next check.
  ++attempt_;
  subscriptions_.clear();
  delete std::exchange(surface_, nullptr);
  if (auto controller = std::exchange(controller_, nullptr)) {
    // This function cannot wait, as the destructor calls it too, so the disposal runs as a task of
    // its own.
    foundation::spawn(controller->dispose(), QStringLiteral("sign-in view disposal"));
  }
  pkce_.reset();
}

void OlvekLoginDialog::restart() { foundation::spawn(start(), QStringLiteral("sign-in attempt")); }

// Begins a new attempt from scratch, for the first time or after "Try again": new PKCE values,
// flags reset, the old view released before a new one is made.
QCoro::Task<> OlvekLoginDialog::start() {
  if (ended_) {
    co_return;
  }
  // The dialog may be destroyed during a wait, so self is tested before isCurrent(), which needs a
  // living object.
  const QPointer<OlvekLoginDialog> self(this);
  dismissKeyboard();
  const quint64 attempt = ++attempt_;
  pkce_ = services::OlvekAuthService::generatePKCE();
  // A copy, since end() clears pkce_ and a restart replaces it while this attempt waits.
  const services::PKCEPair pkce = *pkce_;
  handled_ = false;
  error_.reset();
  viewReady_ = false;
  finishing_ = false;
  loading_ = true;
  redraw();
  std::optional<QString> failure;
  try {
    co_await releaseWindows();
    if (!self || !isCurrent(attempt)) {
      co_return;
    }
    // The sign-in form takes the user's account password: it is loaded from a cloud on this machine
    // only while the port is this user's.
    if (!services::olvekCloudListenerTrusted()) {
      // Set before the throw so that the handler below keeps this message; other failures there
      // get the general kStartFailed.
      failure = kUntrustedCloud;
      throw foundation::StateError(kUntrustedCloud);
    }
    if (!environment_.messenger || !environment_.views) {
      throw foundation::StateError(QStringLiteral("No web view host."));
    }
    const QString authorize = services::OlvekAuthService::buildAuthorizeUrl(pkce.challenge, pkce.state);
    auto controller = std::make_shared<WebviewController>(environment_.messenger);
    // Stored before the first wait on it, so that end() or a newer attempt can dispose of a view
    // that is still being set up.
    controller_ = controller;
    co_await controller->initialize(true, profileNameFor(pkce.state));
    if (!self || !isCurrent(attempt)) {
      co_return;
    }
    co_await controller->setPopupWindowPolicy();
    if (!self || !isCurrent(attempt)) {
      co_return;
    }
    // Listening starts before the address is loaded, so that the events of the first navigation
    // are not missed.
    watch(attempt, controller);
    surface_ = new WebviewSurface(controller, *environment_.views, denyAll, viewPage_);
    // Index 0 puts the view before the finishing cover in the layers; redraw() raises the cover
    // when it is needed.
    viewLayers_->insertWidget(0, surface_);
    viewReady_ = true;
    redraw();
    co_await controller->loadUrl(authorize);
    if (self && isCurrent(attempt)) {
      redraw();
    }
  } catch (...) {
    if (!failure) failure = kStartFailed;
  }
  if (failure && self && isCurrent(attempt)) {
    loading_ = false;
    error_ = *failure;
    redraw();
  }
}

QCoro::Task<> OlvekLoginDialog::releaseWindows() {
  subscriptions_.clear();
  delete std::exchange(surface_, nullptr);
  // The member is emptied before the wait, so an end() meanwhile finds no controller and does not
  // dispose of it a second time.
  if (auto controller = std::exchange(controller_, nullptr)) {
    co_await controller->dispose();
  }
}

// The listeners hold a plain this, so the subscriptions are cleared in end(), which the destructor
// calls. The attempt number they carry lets the handlers ignore events of an earlier view.
void OlvekLoginDialog::watch(quint64 attempt, const std::shared_ptr<WebviewController>& controller) {
  subscriptions_.push_back(controller->loadingState().listen(
      [this, attempt](const LoadingState& state) { onLoadingState(attempt, state); }));
  subscriptions_.push_back(controller->browserEvents().listen(
      [this, attempt](const nlohmann::ordered_json& event) { onBrowserEvent(attempt, event); }));
  subscriptions_.push_back(controller->onLoadError().listen(
      [this, attempt](const webview_windows::WebErrorStatus&) { onLoadError(attempt); }));
}

void OlvekLoginDialog::onLoadingState(quint64 attempt, LoadingState state) {
  if (!isCurrent(attempt)) {
    return;
  }
  loading_ = state == LoadingState::loading;
  redraw();
  if (state == LoadingState::navigationCompleted && !handled_ && controller_) {
    foundation::spawn(probePage(attempt, controller_), QStringLiteral("sign-in page check"));
  }
}

// Reads the loaded page's address and content type to recognise an error answer of the identity
// service, which the view reports as an ordinary completed navigation. The controller comes by
// value, so it outlives the wait even if the dialog lets go of it.
QCoro::Task<> OlvekLoginDialog::probePage(quint64 attempt, std::shared_ptr<WebviewController> controller) {
  const QPointer<OlvekLoginDialog> self(this);
  nlohmann::ordered_json answer;
  try {
    answer =
        co_await controller->executeScript(QStringLiteral("({url: location.href, contentType: %1})")
                                               .arg(documentPropertyScript(QStringLiteral("contentType"))));
  } catch (...) {
    // A page that cannot be read is not an error page of the identity service.
    co_return;
  }
  if (!self || !isCurrent(attempt) || handled_ || !answer.is_object()) {
    co_return;
  }
  // A missing field and one that is not a string both count as absent.
  const auto text = [&answer](const char* key) -> std::optional<QString> {
    const auto found = answer.find(key);
    if (found == answer.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
  };
  if (const auto error =
          services::OlvekAuthService::signInPageError(text("contentType"), text("url").value_or(""))) {
    showError(*error);
  }
}

void OlvekLoginDialog::onBrowserEvent(quint64 attempt, const nlohmann::ordered_json& event) {
  if (!isCurrent(attempt) || !event.is_object()) {
    return;
  }
  const auto kind = event.find("kind");
  if (kind == event.end() || !kind->is_string() || kind->get<std::string>() != "navigationBlocked") {
    return;
  }
  const auto url = event.find("url");
  const QString address =
      url != event.end() && url->is_string() ? QString::fromStdString(url->get<std::string>()) : QString();
  const std::optional<QUrl> parsed = foundation::parseUrl(address);
  // Schemes do not depend on case, so the comparison ignores it. Other blocked addresses, and ones
  // that do not parse, are dropped without a message.
  if (parsed && parsed->scheme().compare(kCallbackScheme, Qt::CaseInsensitive) == 0) {
    foundation::spawn(callback(address, attempt), QStringLiteral("sign-in callback"));
  }
}

void OlvekLoginDialog::onLoadError(quint64 attempt) {
  // Once a callback was accepted, a late load error must not count: redraw() puts an error before
  // all else and would hide the finishing cover.
  if (!isCurrent(attempt) || finishing_ || handled_) {
    return;
  }
  loading_ = false;
  error_ = kLoadFailed;
  redraw();
}

// Checks the redirect against this attempt's state, exchanges its code and signs the user in. A
// thrown error and an empty code are treated alike, as a failed verification.
QCoro::Task<> OlvekLoginDialog::callback(QString url, quint64 attempt) {
  if (!isCurrent(attempt) || handled_ || !pkce_) {
    co_return;
  }
  const QPointer<OlvekLoginDialog> self(this);
  QString code;
  try {
    code = services::OlvekAuthService::validateOAuthCallback(url, pkce_->state);
  } catch (...) {
    code.clear();
  }
  if (code.isEmpty()) {
    showError(kVerifyFailed);
    co_return;
  }
  // Set before the first wait, so that a second report of the redirect does not exchange the code
  // again.
  handled_ = true;
  finishing_ = true;
  error_.reset();
  redraw();
  // The verifier and the guest manager are copied because the dialog may end or be destroyed
  // during the exchange.
  const QString verifier = pkce_->verifier;
  const std::shared_ptr<services::GuestManager> guests = guests_;
  bool failed = false;
  try {
    const foundation::Json answer = co_await services::OlvekAuthService::exchangeOAuthCode(code, verifier);
    // A sign-in dismissed during the exchange stops here, before its tokens reach the guest
    // manager.
    if (!self || !isCurrent(attempt)) {
      co_return;
    }
    const auto access = answer.find("access_token");
    if (access == answer.end() || !access->is_string()) {
      throw foundation::FormatError(QStringLiteral("The sign-in answer has no access token."));
    }
    const auto refresh = answer.find("refresh_token");
    const std::optional<QString> refreshToken =
        refresh != answer.end() && refresh->is_string()
            ? std::optional<QString>(QString::fromStdString(refresh->get<std::string>()))
            : std::nullopt;
    const auto expires = answer.find("expires_in");
    const std::optional<qint64> expiresIn =
        expires != answer.end() && expires->is_number()
            ? std::optional<qint64>(static_cast<qint64>(std::floor(expires->get<double>())))
            : std::nullopt;
    co_await guests->onLoginSuccess(QString::fromStdString(access->get<std::string>()), expiresIn,
                                    refreshToken);
    if (self && isCurrent(attempt)) {
      emit finished(true);
    }
  } catch (...) {
    failed = true;
  }
  if (failed && self && isCurrent(attempt)) {
    // The busy state must fall before the error is drawn. handled_ stays true, so this attempt
    // takes no further callback until start() resets it.
    finishing_ = false;
    showError(kVerifyFailed);
  }
}

void OlvekLoginDialog::showError(const QString& text) {
  dismissKeyboard();
  loading_ = false;
  error_ = text;
  redraw();
}

void OlvekLoginDialog::dismissKeyboard() {
  QWidget* focused = QApplication::focusWidget();
  // Takes the focus only from a widget inside this dialog, so that typing elsewhere in the window
  // goes on undisturbed.
  if (focused && isAncestorOf(focused)) {
    focused->clearFocus();
  }
}

// Picks the page from the flags, in this order: an error, then the web view once it is ready, then
// the waiting ring. Callers set the flags first and then call it.
void OlvekLoginDialog::redraw() {
  frame_->setBusy(loading_ || finishing_);
  if (error_) {
    // A repeated error with the same text reuses its view; a new text gets a new one.
    if (!errorView_ || errorShown_ != error_) {
      // The old view may be the one whose "Try again" is being pressed right now.
      if (errorView_) errorView_->deleteLater();
      errorView_ = new OlvekSignInError(*error_, [this] { restart(); });
      errorShown_ = error_;
      pages_->addWidget(errorView_);
    }
    pages_->setCurrentWidget(errorView_);
    return;
  }
  if (viewReady_) {
    finishingCover_->setVisible(finishing_);
    if (finishing_) finishingCover_->raise();
    pages_->setCurrentWidget(viewPage_);
    return;
  }
  pages_->setCurrentWidget(waiting_);
}

}  // namespace varnel::browser
