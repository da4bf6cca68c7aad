#pragma once

#include "engine/event_subscription.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "foundation/state_holder.h"
#include "webview_windows/event_stream.h"
#include "webview_windows/page_message_reader.h"
#include "webview_windows/readiness.h"
#include "webview_windows/script_dialog.h"
#include "webview_windows/webview_enums.h"
#include "webview_windows/webview_value.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace varnel::browser {
class WebviewSurface;
}

namespace webview_windows {

// The app's handle on one native web view: creates it, sends it commands, receives its events and
// answers its permission questions, all over the "io.kel.webview.win" channels. Create it with
// std::make_shared: running operations keep it alive until they end, so an owner may drop it while its
// dispose is still in flight.
class WebviewController : public foundation::StateHolder<WebviewValue>,
                          public std::enable_shared_from_this<WebviewController> {
 public:
  static inline const QString kChannelName = QStringLiteral("io.kel.webview.win");
  // How many extension worlds the host keeps apart in each document.
  static constexpr int kExtensionWorlds = 255;

  using PermissionCallback = std::function<QCoro::Task<WebviewPermissionDecision>(
      QString url, WebviewPermissionKind kind, bool isUserInitiated)>;
  // Answers whether a download held for the question may go on: its address, the name it will be
  // written under and the type the server declared (empty when none).
  using DownloadCallback = std::function<QCoro::Task<bool>(QString url, QString fileName, QString mimeType)>;
  using ScriptDialogCallback = std::function<QCoro::Task<ScriptDialogAnswer>(ScriptDialog dialog)>;
  // Answers whether the view may load the address now.
  using LoadGate = std::function<bool(const QString& url)>;

  explicit WebviewController(engine::Messenger* messenger);
  ~WebviewController() override;

  // Creates the native view. Does nothing on a disposed controller.
  QCoro::Task<> initialize(bool inPrivate, std::optional<QString> privateProfileName = std::nullopt);
  // Completes when the creation has; rethrows its failure. Fails when initialize was never called.
  QCoro::Task<> ready() const;

  std::int64_t textureId() const { return textureId_; }
  bool isDisposed() const { return isDisposed_; }

  // Installed by the view element; without one every permission question gets no decision.
  void setPermissionRequested(PermissionCallback callback) { permissionRequested_ = std::move(callback); }
  // Installed by the view element; without one every held download is refused.
  void setDownloadRequested(DownloadCallback callback) { downloadRequested_ = std::move(callback); }
  // Installed by the view element; without one a page's alert, confirm and prompt are dismissed.
  void setScriptDialogRequested(ScriptDialogCallback callback) {
    scriptDialogRequested_ = std::move(callback);
  }

  // Installed by the browser for a tab's view: a load, or a reload of the address the view last named, that
  // the gate refuses is not sent. Without one every address loads.
  void setLoadGate(LoadGate gate) { loadGate_ = std::move(gate); }

  QCoro::Task<> loadUrl(QString url);
  QCoro::Task<> stop();
  QCoro::Task<> reload();
  QCoro::Task<> goBack();
  QCoro::Task<> goForward();
  // Runs the script in the isolated world of the app's scripts; the decoded completion value (a settled
  // promise's value), null after dispose or for a null reply.
  QCoro::Task<nlohmann::ordered_json> executeScript(QString script);
  // The same in the page's own world, for developer tools that must see what the page sees.
  QCoro::Task<nlohmann::ordered_json> executeScriptInPageWorld(QString script);
  // The same in extension world `world`, 0 to kExtensionWorlds - 1: each shares the document with the page
  // but no script object with it, with the app's world or with any other extension world.
  QCoro::Task<nlohmann::ordered_json> executeScriptInExtensionWorld(QString script, int world);
  QCoro::Task<std::optional<QString>> addScriptToExecuteOnDocumentCreated(QString script);
  QCoro::Task<> setBackgroundColor(std::int32_t argb);
  QCoro::Task<> setPopupWindowPolicy();
  QCoro::Task<> clearCache();
  QCoro::Task<> clearCookies();
  QCoro::Task<> clearSiteStorage();
  QCoro::Task<QByteArray> printToPdf();
  QCoro::Task<QByteArray> capturePng();
  QCoro::Task<> cancelDownload(QString id);
  // Holds (true) or resumes (false) the download of that id; sent after dispose as well.
  QCoro::Task<> pauseDownload(QString id, bool paused);
  QCoro::Task<> setDownloadDirectory(QString path);
  // While on, every download the view's pages start from then on is written apart from the download
  // folder and put there only once keepDownload names it, finished or not; its events carry its first
  // bytes ("head", base64 text) once they are there, and say it runs until it is put in place.
  // cancelDownload removes it, finished or not.
  QCoro::Task<> askBeforeKeeping(bool ask);
  // Puts the download of that id in the download folder once it is finished; sent after dispose as well.
  QCoro::Task<> keepDownload(QString id);
  // While on, every download the view's pages start is held, nothing of it in the download folder, until
  // the download callback answers for it.
  QCoro::Task<> askBeforeDownloads(bool ask);
  // While on, the view goes to no address written as this machine or the user's own network ("localhost",
  // "127.0.0.1", "192.168.1.1", ...), typed, followed or redirected to, and reports each refusal as a
  // blocked navigation; a name that only the resolver maps there still loads.
  QCoro::Task<> refuseLocalAddresses(bool refuse);
  // The view was opened by a page, which knows when it comes to the front: for half a second after it
  // shows, and again after its first load ends while shown, a click is kept from its page.
  QCoro::Task<> holdClicksAsOpened();
  // Lets the view's page, while on the site of `page` (an empty address: none), open windows without the
  // user's click or key as far as the engine goes; each such request is still reported and the app
  // decides. Elsewhere a page's window.open without the user's act answers null from every frame. The
  // view takes it back once its page goes to another site.
  QCoro::Task<> allowPopupsFrom(QString page);
  // Forgets the engine's remembered answer for the origin and kind, so its next check asks again.
  QCoro::Task<> resetPermission(QString url, WebviewPermissionKind kind);

  // Waits for the creation, then tells the host to destroy the view (once) and releases the value's
  // listeners (every time). The view's downloads outlive it: while any it reported runs, the
  // controller keeps listening and passes on their "download" browser events, and nothing else,
  // until the last one has ended.
  QCoro::Task<> dispose();

  EventStream<QString> url() const { return url_.stream(); }
  EventStream<LoadingState> loadingState() const { return loadingState_.stream(); }
  EventStream<WebErrorStatus> onLoadError() const { return onLoadError_.stream(); }
  EventStream<HistoryChanged> historyChanged() const { return historyChanged_.stream(); }
  EventStream<QString> securityStateChanged() const { return securityStateChanged_.stream(); }
  EventStream<QString> title() const { return title_.stream(); }
  EventStream<nlohmann::ordered_json> webMessage() const { return webMessage_.stream(); }
  EventStream<nlohmann::ordered_json> browserEvents() const { return browserEvents_.stream(); }
  EventStream<bool> containsFullScreenElementChanged() const {
    return containsFullScreenElementChanged_.stream();
  }

 private:
  friend class varnel::browser::WebviewSurface;
  friend class WebviewControllerTestPeer;

  // Input forwarding, for the view element only.
  QCoro::Task<> setSize(QSizeF size, double devicePixelRatio);
  QCoro::Task<> setScrollDelta(double dx, double dy);
  QCoro::Task<> setPointerButtonState(PointerButton button, bool isDown);
  QCoro::Task<> setCursorPos(QPointF position);
  QCoro::Task<> setPointerUpdate(WebviewPointerEventKind kind, int pointer, QPointF position, double size,
                                 double pressure);
  EventStream<Qt::CursorShape> cursor() const { return cursor_.stream(); }

  const engine::MethodChannel& viewChannel() const;
  // Sends a command unless the controller is disposed.
  QCoro::Task<> command(QString method, engine::EncodableValue arguments = {});
  QCoro::Task<nlohmann::ordered_json> evaluate(QString method, engine::EncodableValue arguments);
  QCoro::Task<QByteArray> bytesAfterReady(QString method);
  void dispatchEvent(const engine::EncodableValue& event);
  void dispatchBrowserEvent(const engine::EncodableValue& value);
  // Stops listening to the view and ends the browser events.
  void endEvents();
  void deliverMessage(PageMessageReader::Read read);
  QCoro::Task<engine::EncodableValue> answerHostCall(engine::MethodCall call);
  QCoro::Task<engine::EncodableValue> answerDownloadQuestion(engine::MethodCall call);
  QCoro::Task<engine::EncodableValue> answerPermission(engine::MethodCall call);
  QCoro::Task<engine::EncodableValue> answerScriptDialog(engine::MethodCall call);

  engine::Messenger* messenger_;
  engine::MethodChannel globalChannel_;
  std::optional<Readiness> creating_;
  std::int64_t textureId_ = 0;
  bool isDisposed_ = false;
  PermissionCallback permissionRequested_;
  DownloadCallback downloadRequested_;
  ScriptDialogCallback scriptDialogRequested_;
  LoadGate loadGate_;
  // The address the view last named: what a reload loads again.
  QString shownUrl_;
  std::optional<engine::MethodChannel> methodChannel_;
  engine::EventSubscription eventSubscription_;
  // The ids of the view's downloads whose last event said they run.
  QSet<QString> runningDownloads_;

  EventSource<QString> url_{EventSource<QString>::Kind::singleSubscription};
  EventSource<LoadingState> loadingState_{EventSource<LoadingState>::Kind::broadcast};
  EventSource<WebErrorStatus> onLoadError_{EventSource<WebErrorStatus>::Kind::singleSubscription};
  EventSource<HistoryChanged> historyChanged_{EventSource<HistoryChanged>::Kind::singleSubscription};
  EventSource<QString> securityStateChanged_{EventSource<QString>::Kind::singleSubscription};
  EventSource<QString> title_{EventSource<QString>::Kind::singleSubscription};
  EventSource<Qt::CursorShape> cursor_{EventSource<Qt::CursorShape>::Kind::broadcast};
  EventSource<nlohmann::ordered_json> webMessage_{
      EventSource<nlohmann::ordered_json>::Kind::singleSubscription};
  EventSource<nlohmann::ordered_json> browserEvents_{EventSource<nlohmann::ordered_json>::Kind::broadcast};
  EventSource<bool> containsFullScreenElementChanged_{EventSource<bool>::Kind::broadcast};
  // Last, so that it goes first: a message read after the controller is gone is never handed on.
  PageMessageReader messageReader_;
};

// The byte checks on what the host returns for printToPdf and capturePng.
bool looksLikePdf(const QByteArray& bytes);
bool looksLikePng(const QByteArray& bytes);

}  // namespace webview_windows
