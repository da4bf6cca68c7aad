#include "plugins/webview/native_webview.h"

#include "engine/page_dialogs.h"
#include "engine/startup_timeline.h"
#include "foundation/clock.h"
#include "foundation/url.h"
#include "plugins/webview/cursor_shape_name.h"
#include "plugins/webview/navigation_rule.h"
#include "plugins/webview/page_key_input.h"
#include "plugins/webview/permission_kinds.h"
#include "plugins/webview/refused_save_picker.h"
#include "plugins/webview/web_error_status.h"
#include "plugins/webview/web_page_hooks.h"

#include <QBuffer>
#include <QChildEvent>
#include <QColor>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPixmap>
#include <QTimerEvent>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <utility>

namespace plugins::webview {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

const QString kChannelName = QStringLiteral("io.kel.webview.win");

// The worlds of the user's extensions, numbered from 0 on the channel: each apart from the page's, whose
// scripts must neither see nor bend an extension's, from the app's, whose tables and readers extensions must
// not change, and from every other extension world, so that no extension reaches what another runs or keeps.
// Qt takes world ids up to 256.
constexpr quint32 kFirstExtensionWorld = QWebEngineScript::UserWorld;
constexpr std::int64_t kExtensionWorlds = 256 - kFirstExtensionWorld + 1;

// The longest answer, in UTF-16 units, that a script outside the app's own world may hand back.
constexpr qsizetype kMaxPageWorldAnswer = 1048576;
// How long a capture waits for the page to draw its current document before grabbing the view anyway.
constexpr std::chrono::milliseconds kCaptureFrameWait{2000};
// How long a download waits to learn whether its page's document downloaded before; a page that does not
// answer by then is taken for the one already counted.
constexpr std::chrono::milliseconds kDocumentCheckTimeout{3000};

EncodableValue entry(const char* key) { return EncodableValue(key); }

// How long a pop-up's report waits for its document's number; a page too busy to give it in that time is
// reported without one.
constexpr std::chrono::milliseconds kDocumentNumberWait{3000};

// A number for a document that has none yet. Numbers grow across the program's views, so that a later
// document, of the same view or of one made afresh for the tab, always has a larger one.
std::int64_t offeredDocumentNumber() {
  static std::int64_t last = 0;
  return ++last;
}

// The number of the document shown, kept where the page cannot reach it: the one it has, or `offered`, which
// becomes its own. Scripts of one view run in the order they were handed over, so a document gets a larger
// number than every document before it.
QString documentNumberScript(std::int64_t offered) {
  return QStringLiteral("window.__varnelDocument || (window.__varnelDocument = %1)").arg(offered);
}

std::optional<std::int64_t> documentNumberIn(const QString& json) {
  bool read = false;
  const std::int64_t number = json.toLongLong(&read);
  return read && number > 0 ? std::optional(number) : std::nullopt;
}

}  // namespace

NativeWebview::NativeWebview(engine::Messenger* messenger, std::shared_ptr<QWebEngineProfile> profile,
                             std::shared_ptr<DownloadPaths> downloadPaths, PageHooks hooks)
    : messenger_(messenger),
      profile_(std::move(profile)),
      page_(std::make_unique<WebviewPage>(profile_.get())),
      view_(new QWebEngineView()),
      downloadPaths_(std::move(downloadPaths)) {
  view_->setPage(page_.get());
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  watchView(view_);

  bridge_.setObjectName(QStringLiteral("varnelPageBridge"));
  channel_.registerObject(QStringLiteral("varnelPageBridge"), &bridge_);
  page_->setWebChannel(&channel_, QWebEngineScript::MainWorld);
  page_->scripts().insert(PageMessageBridge::shimScript());
  page_->scripts().insert(ScriptEvaluator::originalsScript());
  page_->scripts().insert(page_->blockedPopupScript());
  page_->scripts().insert(refusedSavePickerScript());
  connect(&bridge_, &PageMessageBridge::messageReceived, this,
          [this](const QString& json) { send(QStringLiteral("webMessageReceived"), json); });
  // The engine reports an address only when it changes: a form's answer at the form's own address, or
  // a reload, brings a new document that nothing else tells of before its load ends, which may be never.
  connect(&bridge_, &PageMessageBridge::documentAnnounced, this, &NativeWebview::reportNewDocument);

  evaluator_ = new ScriptEvaluator(page_.get(), this);
  connect(page_.get(), &WebviewPage::consoleError, evaluator_, &ScriptEvaluator::noteUncaughtError);

  connect(page_.get(), &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    send(QStringLiteral("urlChanged"), foundation::encodedUrlText(url));
    reportHistory();
  });
  connect(page_.get(), &QWebEnginePage::titleChanged, this,
          [this](const QString& title) { send(QStringLiteral("titleChanged"), title); });
  connect(page_.get(), &QWebEnginePage::loadingChanged, this, &NativeWebview::reportLoading);
  connect(page_.get(), &WebviewPage::navigationBlocked, this, [this](const QUrl& url) {
    sendBrowserEvent(EncodableMap{{entry("kind"), entry("navigationBlocked")},
                                  {entry("url"), foundation::encodedUrlText(url)}});
  });
  connect(page_.get(), &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) {
            // Not accepted, so no window opens; the app decides what to do with the address.
            reportPopup(request.requestedUrl(), request.isUserInitiated());
          });
  connect(page_.get(), &WebviewPage::popupRefused, this,
          [this](const QUrl& url) { reportPopup(url, false); });
  connect(page_.get(), &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
    // Never shown to the user as a choice: the load fails and reports the certificate status.
    QWebEngineCertificateError rejected = error;
    rejected.rejectCertificate();
  });
  connect(page_.get(), &QWebEnginePage::featurePermissionRequested, this, &NativeWebview::askPermission);
  connect(page_.get(), &QWebEnginePage::fullScreenRequested, this, &NativeWebview::switchFullScreen);
  page_->setScriptQuestionAsker([this](const WebviewPage::ScriptQuestion& question) {
    if (!methodChannel_) return WebviewPage::ScriptAnswer{};
    // A question waits for its answer with every tab's loads held, as the engine asks synchronously:
    // the app tells the user who asks for as long as it waits, whichever tab is in front.
    questions_.documentIs(documentCommitted());
    bool shown = false;
    const WebviewPage::ScriptAnswer answer =
        questions_.ask(*methodChannel_, question, [this, &question, &shown] {
          shown = true;
          sendBrowserEvent(
              EncodableMap{{entry("kind"), entry("pageAsks")}, {entry("url"), question.origin.toString()}});
        });
    if (shown) sendBrowserEvent(EncodableMap{{entry("kind"), entry("pageAnswered")}});
    if (!afterQuestion_.isEmpty()) {
      // Made once the engine has the answer and the page goes on.
      QMetaObject::invokeMethod(this, &NativeWebview::navigateAfterQuestion, Qt::QueuedConnection);
    } else if (shown && question.leaving && !answer.accepted) {
      // The navigation the app began stops here without a word from the engine: the app learns that the
      // tab stays on its page.
      sendBrowserEvent(EncodableMap{{entry("kind"), entry("pageKept")}});
    }
    return answer;
  });
  if (hooks == PageHooks::announced) {
    WebPageHooks::instance().announce(page_.get());
  }
}

void NativeWebview::start(std::int64_t id) {
  id_ = id;
  const QString name = kChannelName + u'/' + QString::number(id);
  methodChannel_.emplace(name, messenger_);
  methodChannel_->setMethodCallHandler(
      [this](const engine::MethodCall& call, engine::MethodResult result) { handleCall(call, result); });
  events_->open(name + QStringLiteral("/events"), messenger_);
  downloads_ = std::make_shared<ViewDownloads>(profile_, events_, downloadPaths_);
}

void NativeWebview::startRenderProcess() {
  // Asking for the page's text makes Qt create the page's contents, and with them the render process.
  page_->toPlainText([](const QString&) {});
}

NativeWebview::~NativeWebview() {
  if (methodChannel_) {
    methodChannel_->setMethodCallHandler({});
  }
  // Nobody is left to answer for a held download; the others go on.
  if (downloads_) {
    downloads_->discardHeld();
  }
  fullScreen_.reset();
  delete view_.data();
  page_.reset();
}

void NativeWebview::send(const QString& type, EncodableValue value) { events_->send(type, std::move(value)); }

void NativeWebview::sendBrowserEvent(EncodableMap event) { events_->sendBrowserEvent(std::move(event)); }

void NativeWebview::reportLoading(const QWebEngineLoadingInfo& info) {
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      failedLoads_.loadStarted();
      engine::StartupTimeline::mark(engine::startup_phase::kNavigationStarted);
      send(QStringLiteral("loadingStateChanged"), 1);
      break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      if (const auto error = webErrorForLoad(info.errorDomain(), info.errorCode())) {
        if (info.url() != page_->url()) {
          failedLoads_.loadFailed(info.url());
          // The user is on the failed address, as WebView2's error page would be: it is what the tab
          // shows, titled by its host, however the load began (a link, Forward, the app).
          send(QStringLiteral("urlChanged"), foundation::encodedUrlText(info.url()));
          send(QStringLiteral("titleChanged"), foundation::shownHost(info.url()));
        }
        // The way back is known before the error is shown, which offers it first.
        reportHistory();
        send(QStringLiteral("onLoadError"), static_cast<int>(*error));
      }
      send(QStringLiteral("loadingStateChanged"), 2);
      break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      engine::StartupTimeline::mark(engine::startup_phase::kLoadFinished);
      // Every new document reports its title, as WebView2 does: the engine reports a title only when
      // it differs from the last one, and the app titles a tab by its host until the title comes.
      if (!page_->title().isEmpty()) send(QStringLiteral("titleChanged"), page_->title());
      send(QStringLiteral("loadingStateChanged"), 2);
      break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      send(QStringLiteral("loadingStateChanged"), 2);
      break;
  }
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
    questions_.loadStarted(documentCommitted());
  } else {
    holdAsShown();
    holdsUntilLoaded_ = false;
    checkNewDocument();
  }
  reportHistory();
}

// Only a document the view has not seen end a load starts its questions anew. The mark lives in a world
// the page cannot reach and goes with its document, never with a move within it.
void NativeWebview::checkNewDocument() {
  reportNewDocument();
  questions_.loadEnded();
  const std::uint64_t load = ++loadsEnded_;
  evaluator_->evaluate(
      QStringLiteral("window.__varnelQuestionsDocument ? false : (window.__varnelQuestionsDocument = true)"),
      QWebEngineScript::ApplicationWorld, [this, load](const ScriptEvaluator::Result& first) {
        const QString* json = std::get_if<QString>(&first);
        if (load == loadsEnded_ && json) questions_.documentChecked(*json == u"true");
      });
}

// The page can announce a document as its shim does, and the end of its load announces it too, for a page
// whose shim could not: only the first announcement in a document is passed on, with the document's number,
// as marked in a world the page cannot reach.
void NativeWebview::reportNewDocument() {
  evaluator_->evaluate(
      QStringLiteral("window.__varnelDocumentAnnounced ? 0 : "
                     "(window.__varnelDocumentAnnounced = true, %1)")
          .arg(documentNumberScript(offeredDocumentNumber())),
      QWebEngineScript::ApplicationWorld, [this](const ScriptEvaluator::Result& first) {
        const QString* json = std::get_if<QString>(&first);
        const std::optional<std::int64_t> number = json ? documentNumberIn(*json) : std::nullopt;
        if (number) {
          sendBrowserEvent(EncodableMap{{entry("kind"), entry("newDocument")}, {entry("document"), *number}});
        }
      });
}

// Every document the view commits, a reload too, stamps its history entry anew, and so does every move
// within a document; a load that shows nothing new leaves the stamp as it was.
QDateTime NativeWebview::documentCommitted() const { return page_->history()->currentItem().lastVisited(); }

HistoryPosition NativeWebview::historyPosition() const {
  QWebEngineHistory* history = page_->history();
  const int index = history->currentItemIndex();
  const QWebEngineHistoryItem next = history->itemAt(index + 1);
  return {index, history->count(), next.isValid() ? next.url() : QUrl()};
}

void NativeWebview::reportHistory() {
  const std::pair<bool, bool> now =
      failedLoads_.offered({page_->history()->canGoBack(), page_->history()->canGoForward()},
                           !page_->url().isEmpty(), historyPosition());
  if (lastHistory_ == now) {
    return;
  }
  lastHistory_ = now;
  send(QStringLiteral("historyChanged"),
       EncodableMap{{entry("canGoBack"), now.first}, {entry("canGoForward"), now.second}});
}

// Back from a failed load returns to the page the view still shows, which is the entry the user was on
// before it: the failed address has no entry of its own, and the history's back would skip that page.
// The app hears of it as of any other arrival on a page.
void NativeWebview::returnToShownPage() {
  failedLoads_.returnedFrom(historyPosition());
  send(QStringLiteral("loadingStateChanged"), 1);
  send(QStringLiteral("urlChanged"), foundation::encodedUrlText(page_->url()));
  if (!page_->title().isEmpty()) send(QStringLiteral("titleChanged"), page_->title());
  send(QStringLiteral("loadingStateChanged"), 2);
  reportHistory();
}

void NativeWebview::switchFullScreen(QWebEngineFullScreenRequest request) {
  request.accept();
  if (request.toggleOn() == (fullScreen_ != nullptr)) {
    return;
  }
  if (request.toggleOn()) {
    // The site that asked: a frame's own, which may differ from the page's.
    QString host = foundation::shownHost(request.origin());
    if (host.isEmpty()) host = foundation::shownHost(page_->url());
    fullScreen_ = std::make_unique<FullScreenWindow>(view_, host);
    watchView(fullScreen_->view());
  } else {
    fullScreen_.reset();
  }
  send(QStringLiteral("containsFullScreenElementChanged"), request.toggleOn());
}

void NativeWebview::reportPopup(const QUrl& url, bool userGesture) {
  // The page that asked: the app lets through only what the page it shows in the tab asks for, and a bar
  // that tells of a blocked pop-up acts for that document alone.
  EncodableMap popup{{entry("kind"), entry("popup")},
                     {entry("url"), foundation::encodedUrlText(url)},
                     {entry("userGesture"), userGesture},
                     {entry("pageUrl"), foundation::encodedUrlText(page_->url())}};
  evaluator_->evaluate(
      documentNumberScript(offeredDocumentNumber()), QWebEngineScript::ApplicationWorld,
      [this, popup = std::move(popup)](const ScriptEvaluator::Result& numbered) mutable {
        const QString* json = std::get_if<QString>(&numbered);
        if (const std::optional<std::int64_t> number = json ? documentNumberIn(*json) : std::nullopt)
          popup.insert(entry("document"), *number);
        sendBrowserEvent(std::move(popup));
      },
      kDocumentNumberWait);
}

void NativeWebview::takeDownload(QWebEngineDownloadRequest* download) {
  if (!downloads_) {
    return;
  }
  // While the agent may act in the tab, each download is put to the user by name before it goes on: that
  // question covers a page's burst of files too.
  if (askBeforeDownloads_) {
    downloads_->take(download, true);
    askAboutDownload(download->id());
    return;
  }
  const QString origin =
      foundation::urlOrigin(page_->url()).value_or(foundation::encodedUrlText(page_->url()));
  // What the gate counts belongs to one document: a download it would not start now is held until it is
  // known whether the page shows a document that downloaded before. A new one only starts afresh, so one
  // the gate starts goes on at once and is counted for the new document once it is known. The mark lives
  // in a world the page cannot reach and goes with its document, never with a move within it.
  const bool startsNow = downloadGate_.startsNext(origin);
  if (startsNow) downloadGate_.judge(origin);
  downloads_->take(download, !startsNow);
  evaluator_->evaluate(
      QStringLiteral("window.__varnelDownloadsDocument ? false : (window.__varnelDownloadsDocument = true)"),
      QWebEngineScript::ApplicationWorld,
      [this, id = download->id(), origin, startsNow](const ScriptEvaluator::Result& first) {
        const QString* json = std::get_if<QString>(&first);
        const bool newDocument = json && *json == u"true";
        if (newDocument) {
          downloadGate_.newDocument();
          awaitingAnswer_.reset();
        }
        if (!startsNow) {
          gateDownload(id, origin);
        } else if (newDocument) {
          downloadGate_.judge(origin);
        }
      },
      kDocumentCheckTimeout);
}

void NativeWebview::gateDownload(quint32 downloadId, const QString& origin) {
  switch (downloadGate_.judge(origin)) {
    case AutomaticDownloadGate::Verdict::start:
      letGo(downloadId);
      break;
    case AutomaticDownloadGate::Verdict::ask:
      awaitingAnswer_ = std::make_shared<QList<quint32>>(QList<quint32>{downloadId});
      askAboutAutomaticDownload(origin);
      break;
    case AutomaticDownloadGate::Verdict::wait:
      awaitingAnswer_->append(downloadId);
      break;
    case AutomaticDownloadGate::Verdict::refuse:
      downloads_->discard(downloadId);
      break;
  }
}

void NativeWebview::askAboutAutomaticDownload(const QString& origin) {
  const EncodableMap question{{entry("url"), origin},
                              {entry("permissionKind"), kMultipleAutomaticDownloadsKind},
                              {entry("isUserInitiated"), false}};
  methodChannel_->invokeMethod(QStringLiteral("permissionRequested"), EncodableValue(question),
                               [self = QPointer(this), origin, waiting = awaitingAnswer_,
                                document = downloadGate_.document()](engine::MethodReply reply) {
                                 if (!self) {
                                   return;
                                 }
                                 const bool allowed = reply.kind == engine::MethodReply::Kind::Success &&
                                                      reply.value.toBool() == true;
                                 if (self->downloadGate_.document() == document) {
                                   self->downloadGate_.answered(origin, allowed);
                                 }
                                 for (const quint32 id : std::exchange(*waiting, {})) {
                                   if (allowed) {
                                     self->letGo(id);
                                   } else {
                                     self->downloads_->discard(id);
                                   }
                                 }
                               });
}

void NativeWebview::letGo(quint32 downloadId) {
  if (askBeforeDownloads_) {
    askAboutDownload(downloadId);
  } else {
    downloads_->release(downloadId);
  }
}

void NativeWebview::askAboutDownload(quint32 downloadId) {
  const std::optional<ViewDownloads::Described> held = downloads_->describeHeld(downloadId);
  if (!held || !methodChannel_) {
    downloads_->discard(downloadId);
    return;
  }
  const EncodableMap question{
      {entry("url"), held->url}, {entry("fileName"), held->fileName}, {entry("mimeType"), held->mimeType}};
  // The downloads outlive the view: they answer for themselves once it is gone.
  methodChannel_->invokeMethod(
      QStringLiteral("downloadRequested"), EncodableValue(question),
      [downloads = std::weak_ptr(downloads_), downloadId](engine::MethodReply reply) {
        const auto held = downloads.lock();
        if (!held) return;
        if (reply.kind == engine::MethodReply::Kind::Success && reply.value.toBool() == true) {
          held->release(downloadId);
        } else {
          held->discard(downloadId);
        }
      });
}

void NativeWebview::askPermission(const QUrl& origin, QWebEnginePage::Feature feature) {
  const std::vector<int> kinds = permissionKindsFor(feature);
  if (kinds.empty()) {
    page_->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
    return;
  }
  const bool userInitiated = recentlyTouched();
  // Ask kind after kind; the first answer other than true denies the whole request.
  auto askNext = std::make_shared<std::function<void(std::size_t)>>();
  *askNext = [this, self = QPointer(this), origin, feature, kinds, userInitiated,
              weakAsk = std::weak_ptr(askNext)](std::size_t index) {
    if (!self) {
      return;
    }
    if (index == kinds.size()) {
      page_->setFeaturePermission(origin, feature, QWebEnginePage::PermissionGrantedByUser);
      return;
    }
    const EncodableMap question{{entry("url"), foundation::encodedUrlText(origin)},
                                {entry("permissionKind"), kinds[index]},
                                {entry("isUserInitiated"), userInitiated}};
    if (!methodChannel_) {
      page_->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
      return;
    }
    methodChannel_->invokeMethod(
        QStringLiteral("permissionRequested"), EncodableValue(question),
        [self, origin, feature, index, ask = weakAsk.lock()](engine::MethodReply reply) {
          if (!self) {
            return;
          }
          const bool allowed =
              reply.kind == engine::MethodReply::Kind::Success && reply.value.toBool() == true;
          if (allowed && ask) {
            (*ask)(index + 1);
          } else {
            self->page_->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
          }
        });
  };
  (*askNext)(0);
}

// The app believes a page's report of what was right-clicked only right after the user asked for a
// menu in this view; this tells it when that was.
void NativeWebview::noteContextInput(QEvent* event) {
  bool asked = false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      asked = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
      break;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      asked =
          key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
      break;
    }
    case QEvent::TouchBegin:
      longPress_.start(kLongPressMs, this);
      break;
    default:
      longPress_.stop();
      break;
  }
  if (asked) sendBrowserEvent(EncodableMap{{entry("kind"), entry("contextInput")}});
}

// A page may ask the app to save a file of its own only after the user acted on it; this tells the app
// when that was. What counts is what counts as activation on the web: a mouse button pressed, a key
// pressed that the page receives (not the browser's own shortcuts) and a touch ended.
void NativeWebview::noteUserInput(QEvent* event) {
  bool active = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchEnd;
  if (event->type() == QEvent::KeyPress) active = isPageKeyInput(*static_cast<QKeyEvent*>(event));
  if (active) sendBrowserEvent(EncodableMap{{entry("kind"), entry("userInput")}});
}

void NativeWebview::timerEvent(QTimerEvent* event) {
  if (event->timerId() != longPress_.timerId()) {
    QObject::timerEvent(event);
    return;
  }
  longPress_.stop();
  sendBrowserEvent(EncodableMap{{entry("kind"), entry("contextInput")}});
}

bool NativeWebview::recentlyTouched() const {
  return sinceInput_.isValid() && sinceInput_.elapsed() <= kUserGestureWindowMs;
}

void NativeWebview::notePlace() {
  QWebEngineView* view = shownView();
  if (!view || !view->isVisible()) return;
  const QWidget* window = view->window();
  moveHold_.placed(QRect(view->mapTo(window, QPoint(0, 0)), view->size()), window->size(),
                   foundation::currentClock().now());
}

void NativeWebview::holdAsShown() {
  QWebEngineView* view = shownView();
  if (holdsUntilLoaded_ && view && view->isVisible()) moveHold_.holdFrom(foundation::currentClock().now());
}

bool NativeWebview::holdsClick(QEvent* event) {
  const auto type = event->type();
  const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
  if (type == QEvent::MouseButtonRelease) {
    if (!heldButtons_.testFlag(button)) return false;
    heldButtons_.setFlag(button, false);
    return true;
  }
  // A move the view was not told of, as its window's parts moved around it, counts from now.
  notePlace();
  if (moveHold_.reaches(foundation::currentClock().now())) return false;
  heldButtons_.setFlag(button);
  return true;
}

bool NativeWebview::eventFilter(QObject* watched, QEvent* event) {
  // A dialog the engine opened for the page, over its view: what the user does there is no input on the
  // page.
  if (auto* dialog = qobject_cast<QDialog*>(watched)) {
    if (event->type() == QEvent::Show) guardEngineDialog(dialog);
    return false;
  }
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (qobject_cast<QWebEngineView*>(watched)) {
        watchRenderWidget(static_cast<QChildEvent*>(event)->child());
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
      if (watched == shownView()) notePlace();
      break;
    case QEvent::Show:
      if (watched == shownView()) {
        notePlace();
        holdAsShown();
      }
      break;
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
      if (holdsClick(event)) return true;
      break;
    case QEvent::MouseButtonPress:
      // A press the page does not get is no input on it either.
      if (holdsClick(event)) return true;
      [[fallthrough]];
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      // Only input that came from the window system counts; synthesised events do not.
      if (event->spontaneous()) {
        if (event->type() != QEvent::TouchEnd && event->type() != QEvent::TouchCancel) {
          sinceInput_.start();
          // As for a page's own file: the browser's keys are no input on the page.
          if (event->type() != QEvent::KeyPress || isPageKeyInput(*static_cast<QKeyEvent*>(event))) {
            downloadGate_.noteUserInput();
          }
        }
        noteContextInput(event);
        noteUserInput(event);
      }
      break;
    case QEvent::CursorChange:
      if (auto* widget = qobject_cast<QWidget*>(watched); widget && !qobject_cast<QWebEngineView*>(widget)) {
        const QString name = cursorShapeName(widget->cursor().shape());
        if (name != lastCursor_) {
          lastCursor_ = name;
          send(QStringLiteral("cursorChanged"), name);
        }
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void NativeWebview::guardEngineDialog(QDialog* dialog) {
  // Nothing would stand between it and what the user was typing: it goes unanswered at once.
  if (!engine::PageDialogs::instance().guard(dialog))
    QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}

QWebEngineView* NativeWebview::shownView() const { return fullScreen_ ? fullScreen_->view() : view_.data(); }

void NativeWebview::watchView(QWebEngineView* view) {
  view->installEventFilter(this);
  // Chromium's render widget may already exist; later ones are caught as they are added.
  for (QWidget* child : view->findChildren<QWidget*>()) {
    watchRenderWidget(child);
  }
}

void NativeWebview::watchRenderWidget(QObject* child) {
  if (child->isWidgetType()) {
    child->installEventFilter(this);
  }
}

void NativeWebview::handleCall(const engine::MethodCall& call, const engine::MethodResult& result) {
  if (downloads_->answer(call, result)) {
    return;
  }
  const QString& method = call.method;
  // The page's question holds every load of the engine until it is answered: a navigation the user starts
  // in this view answers it as dismissed, and goes on once the page has that answer.
  if (questions_.waiting() && (method == u"loadUrl" || method == u"stop" || method == u"reload" ||
                               method == u"goBack" || method == u"goForward")) {
    questions_.dismiss();
    afterQuestion_.append({call, result});
    if (method != u"stop") questions_.sentElsewhere();
    return;
  }
  const QString* text = call.arguments.asString();
  if (method == u"loadUrl") {
    if (!text) {
      result.error(QStringLiteral("bad_arguments"), QStringLiteral("loadUrl needs a URL text."));
      return;
    }
    // The app's own reader: a repaired address would load something other than what the app checked.
    const std::optional<QUrl> url = foundation::parseUrl(*text);
    if (url && isAllowedTopLevelUrl(*url)) {
      page_->load(*url);
    } else {
      sendBrowserEvent(EncodableMap{{entry("kind"), entry("navigationBlocked")}, {entry("url"), *text}});
    }
    result.success();
  } else if (method == u"stop") {
    page_->triggerAction(QWebEnginePage::Stop);
    result.success();
  } else if (method == u"reload") {
    // After a failed load the view still holds the page before it: retrying means the failed address.
    if (const std::optional<QUrl>& failed = failedLoads_.failedAddress()) {
      page_->load(*failed);
    } else {
      page_->triggerAction(QWebEnginePage::Reload);
    }
    result.success();
  } else if (method == u"goBack") {
    if (failedLoads_.failedAddress() && !page_->url().isEmpty()) {
      returnToShownPage();
    } else {
      page_->triggerAction(QWebEnginePage::Back);
    }
    result.success();
  } else if (method == u"goForward") {
    if (const std::optional<QUrl> ahead = failedLoads_.forwardAddress(historyPosition())) {
      page_->load(*ahead);
    } else {
      page_->triggerAction(QWebEnginePage::Forward);
    }
    result.success();
  } else if (method == u"executeScript") {
    evaluate(&call.arguments, result, QWebEngineScript::ApplicationWorld);
  } else if (method == u"executeScriptInPageWorld") {
    evaluate(&call.arguments, result, QWebEngineScript::MainWorld);
  } else if (method == u"executeScriptInExtensionWorld") {
    evaluateInExtensionWorld(call, result);
  } else if (method == u"addScriptToExecuteOnDocumentCreated") {
    addDocumentScript(call, result);
  } else if (method == u"setBackgroundColor") {
    const auto argb = call.arguments.toInt();
    if (argb) {
      page_->setBackgroundColor(QColor::fromRgba(static_cast<QRgb>(static_cast<std::uint32_t>(*argb))));
    }
    result.success();
  } else if (method == u"askBeforeDownloads") {
    askBeforeDownloads_ = call.arguments.toBool() == true;
    result.success();
  } else if (method == u"refuseLocalAddresses") {
    page_->setRefusesLocalAddresses(call.arguments.toBool() == true);
    result.success();
  } else if (method == u"holdClicksAsOpened") {
    holdsUntilLoaded_ = true;
    holdAsShown();
    result.success();
  } else if (method == u"allowPopupsFrom") {
    const QString* page = call.arguments.asString();
    page_->allowPopupsFrom(page ? QUrl(*page) : QUrl());
    result.success();
  } else if (method == u"setPopupWindowPolicy") {
    // Windows are never opened here: every request is reported to the app, whatever the policy.
    result.success();
  } else if (method == u"clearCache") {
    page_->profile()->clearHttpCache();
    result.success();
  } else if (method == u"clearCookies") {
    page_->profile()->cookieStore()->deleteAllCookies();
    result.success();
  } else if (method == u"clearSiteStorage") {
    // This engine has no call that clears site storage while the profile is in use.
    result.error(QStringLiteral("unavailable"),
                 QStringLiteral("Open a browser profile before clearing storage."));
  } else if (method == u"printToPdf") {
    printToPdf(result);
  } else if (method == u"capturePng") {
    capturePng(result);
  } else if (method == u"resetPermission") {
    resetPermission(call, result);
  } else if (method == u"setSize" || method == u"setScrollDelta" || method == u"setPointerButton" ||
             method == u"setCursorPos" || method == u"setPointerUpdate") {
    // The view is a real widget in the app's window: Chromium gets size and input from it directly.
    result.success();
  } else {
    result.notImplemented();
  }
}

void NativeWebview::navigateAfterQuestion() {
  const QList<HeldCall> held = std::exchange(afterQuestion_, {});
  if (held.isEmpty()) return;
  if (std::any_of(held.cbegin(), held.cend(), [](const HeldCall& one) { return one.call.method != u"stop"; }))
    questions_.leaving();
  // The page's answer reaches the engine after the question returned: a load begun before the engine has
  // it is taken for the navigation the answer cancels, and goes nowhere. A script run in the page comes
  // back only after the answer went through.
  evaluator_->evaluate(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                       [this, held](const ScriptEvaluator::Result&) {
                         questions_.sentLoadMade();
                         for (const HeldCall& one : held) handleCall(one.call, one.result);
                       });
}

void NativeWebview::resetPermission(const engine::MethodCall& call, const engine::MethodResult& result) {
  const EncodableValue* url = call.arguments.lookup(QStringLiteral("url"));
  const EncodableValue* kind = call.arguments.lookup(QStringLiteral("permissionKind"));
  const std::int64_t number = kind ? kind->toInt().value_or(-1) : -1;
  if (!url || !url->asString() || number < 0) {
    result.error(QStringLiteral("bad_arguments"), QStringLiteral("resetPermission needs a URL and a kind."));
    return;
  }
  const QUrl origin(*url->asString());
  for (const QWebEnginePage::Feature feature :
       {QWebEnginePage::MediaAudioCapture, QWebEnginePage::MediaVideoCapture,
        QWebEnginePage::MediaAudioVideoCapture, QWebEnginePage::Geolocation, QWebEnginePage::Notifications}) {
    const std::vector<int> kinds = permissionKindsFor(feature);
    if (std::find(kinds.begin(), kinds.end(), number) != kinds.end()) {
      page_->setFeaturePermission(origin, feature, QWebEnginePage::PermissionUnknown);
    }
  }
  result.success();
}

void NativeWebview::evaluateInExtensionWorld(const engine::MethodCall& call,
                                             const engine::MethodResult& result) {
  const EncodableValue* world = call.arguments.lookup(QStringLiteral("world"));
  const std::int64_t number = world ? world->toInt().value_or(-1) : -1;
  if (number < 0 || number >= kExtensionWorlds) {
    result.error(QStringLiteral("bad_arguments"),
                 QStringLiteral("There is no extension world of that number."));
    return;
  }
  evaluate(call.arguments.lookup(QStringLiteral("script")), result,
           kFirstExtensionWorld + static_cast<quint32>(number));
}

void NativeWebview::evaluate(const EncodableValue* argument, const engine::MethodResult& result,
                             quint32 worldId) {
  const QString* script = argument ? argument->asString() : nullptr;
  if (!script) {
    result.error(QStringLiteral("bad_arguments"), QStringLiteral("The script must be text."));
    return;
  }
  evaluator_->evaluate(*script, worldId, [result, worldId](const ScriptEvaluator::Result& outcome) {
    if (const QString* json = std::get_if<QString>(&outcome)) {
      // In its own world the page can write the answer's slot itself, and so make it as large as it likes;
      // so can a user's extension in its own.
      if (worldId != QWebEngineScript::ApplicationWorld && json->size() > kMaxPageWorldAnswer) {
        result.error(QStringLiteral("script_error"), QStringLiteral("The page answer is too large to show."));
        return;
      }
      result.success(*json);
    } else {
      result.error(QStringLiteral("script_error"), std::get<ScriptEvaluator::Failure>(outcome).message);
    }
  });
}

void NativeWebview::addDocumentScript(const engine::MethodCall& call, const engine::MethodResult& result) {
  const QString* source = call.arguments.asString();
  if (!source) {
    result.error(QStringLiteral("bad_arguments"), QStringLiteral("The script must be text."));
    return;
  }
  const QString id = QStringLiteral("varnel-document-script-%1").arg(nextScriptId_++);
  QWebEngineScript script;
  script.setName(id);
  script.setSourceCode(*source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  page_->scripts().insert(script);
  result.success(id);
}

void NativeWebview::printToPdf(const engine::MethodResult& result) {
  const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                           QPageLayout::Millimeter);
  page_->printToPdf([result](const QByteArray& pdf) { result.success(pdf); }, layout);
}

void NativeWebview::capturePng(const engine::MethodResult& result) {
  // A hidden page draws no frames: its last one is all there is to grab.
  if (!view_ || !shownView()->isVisible()) {
    grabPng(result);
    return;
  }
  // A load can finish before the page's first frame reaches the view, and a grab then shows the
  // previous, often blank, document. The page's second animation frame starts only once the first one
  // has been drawn. A busy page may answer late or never, so the wait is bounded and the view is
  // grabbed whatever the page answers.
  evaluator_->evaluate(
      QStringLiteral(
          "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))"),
      QWebEngineScript::ApplicationWorld, [this, result](const ScriptEvaluator::Result&) { grabPng(result); },
      kCaptureFrameWait);
}

void NativeWebview::grabPng(const engine::MethodResult& result) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!view_ || !shownView()->grab().save(&buffer, "PNG")) {
    result.error(QStringLiteral("capture_failed"), QStringLiteral("The page could not be captured."));
    return;
  }
  result.success(png);
}

}  // namespace plugins::webview
