/*
 * Drives one native web view through message channels: commands go out as named method calls,
 * while events and questions from the host come back and are spread to typed streams and installed
 * callbacks. Creation runs over a global channel; the id it returns names the view's own channel
 * and event stream, so everything else depends on that reply having arrived. Ordinary commands are
 * dropped once the controller is disposed, whereas download commands wait for creation and are
 * still sent afterwards. Disposal ends the view at once, but event delivery goes on until the last
 * running download has ended. Operations that touch the controller after a wait hold a shared
 * pointer to it.
 */
#include "webview_windows/webview_controller.h"

#include "engine/channel_exceptions.h"
#include "engine/encodable_json.h"
#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "webview_windows/cursor_names.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <utility>
#include <variant>

namespace webview_windows {

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// Thrown from two places: ready() when initialize was never called, and viewChannel() while the
// host has not yet given an id.
const QString kNotCreated = QStringLiteral("The web view has not been created.");
const QString kProfileClosed = QStringLiteral("The browser profile is closed.");
const QString kOpenProfileFirst = QStringLiteral("Open a browser profile before clearing storage.");
const QString kPageClosed = QStringLiteral("The page has been closed.");
const QString kNoPdf = QStringLiteral("The page produced no valid PDF.");
const QString kNoPng = QStringLiteral("The page produced no valid PNG image.");

// Keeps "missing or not a bool" apart from false, so callers can drop an incomplete message
// instead of acting on a guessed value.
std::optional<bool> boolAt(const EncodableValue& map, const QString& key) {
  const EncodableValue* value = map.lookup(key);
  return value ? value->toBool() : std::nullopt;
}

}  // namespace

// A cheap check of both ends, not a parse: the header must open the data and the end marker must
// appear near its close, which catches output that was cut short. Of 5000 bytes only the last
// 1024, from offset 3976 on, are searched for the marker; a 300-byte document is searched whole.
bool looksLikePdf(const QByteArray& bytes) {
  if (bytes.size() < 16 || !bytes.startsWith("%PDF-")) {
    return false;
  }
  const qsizetype tailLength = std::min<qsizetype>(bytes.size(), 1024);
  return bytes.right(tailLength).contains("%%EOF");
}

// Tests only the eight signature bytes and a minimum length of 24; the image data itself is not
// decoded. An empty array, which bytesAfterReady gives for a reply without bytes, fails here.
bool looksLikePng(const QByteArray& bytes) {
  static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
  return bytes.size() >= 24 && bytes.startsWith(kSignature);
}

// Sends nothing to the host; that starts with initialize. The reader's callback captures a plain
// this because weak_from_this has nothing to offer until make_shared has finished constructing the
// object.
WebviewController::WebviewController(engine::Messenger* messenger)
    : foundation::StateHolder<WebviewValue>(WebviewValue{}),
      messenger_(messenger),
      globalChannel_(kChannelName, messenger),
      messageReader_([this](PageMessageReader::Read read) { deliverMessage(std::move(read)); }) {}

WebviewController::~WebviewController() {
  // An owner that forgot dispose must not leave a native view behind.
  if (textureId_ != 0 && !isDisposed_ && messenger_) {
    // A destructor cannot wait, so the reply goes unused. The id is 0 until the host has given
    // one, so a controller that was never created sends nothing.
    globalChannel_.invokeMethod(QStringLiteral("dispose"), EncodableValue(textureId_), {});
  }
}

// Starts the creation and reports its outcome twice: to its own caller, and through creating_ to
// everyone waiting in ready(). A QCoro task runs at once up to its first wait, so creating_ is
// already set when the call returns and ready() may be called right after it.
QCoro::Task<> WebviewController::initialize(bool inPrivate, std::optional<QString> privateProfileName) {
  if (isDisposed_) {
    co_return;
  }
  // Keeps the controller alive across the wait below, even if the owner lets go. It throws
  // std::bad_weak_ptr when no shared_ptr owns the controller.
  const auto self = shared_from_this();
  creating_.emplace();
  // The outcome is set on this copy while ready() waits on another, so this relies on copies of a
  // Readiness sharing one outcome.
  Readiness readiness = *creating_;
  try {
    EncodableMap arguments{{EncodableValue("inPrivate"), EncodableValue(inPrivate)}};
    if (privateProfileName) {
      arguments.insert(EncodableValue("privateProfileName"), EncodableValue(*privateProfileName));
    }
    const EncodableValue reply =
        co_await globalChannel_.invokeMethod(QStringLiteral("initialize"), EncodableValue(arguments));
    const EncodableValue* id = reply.lookup(QStringLiteral("textureId"));
    if (!id || !id->toInt()) {
      throw foundation::StateError(QStringLiteral("The web view host gave no view id."));
    }
    // Stored before the channels are set up: should a step below throw, the destructor still knows
    // which native view to dispose.
    textureId_ = *id->toInt();
    // With id 7 the view's methods use "io.kel.webview.win/7" and its events
    // "io.kel.webview.win/7/events".
    const QString viewChannelName = kChannelName + u'/' + QString::number(textureId_);
    methodChannel_.emplace(viewChannelName, messenger_);
    // The handlers hold weak pointers so that the subscription and channel, which the controller
    // itself owns, cannot keep it alive and stop its destructor from running.
    const std::weak_ptr<WebviewController> weak = weak_from_this();
    eventSubscription_ = engine::EventSubscription::start(
        viewChannelName + QStringLiteral("/events"), messenger_, EncodableValue(),
        engine::EventCallbacks{[weak](const EncodableValue& event) {
                                 if (const auto controller = weak.lock()) {
                                   controller->dispatchEvent(event);
                                 }
                               },
                               {},
                               [weak] {
                                 if (const auto controller = weak.lock()) {
                                   controller->browserEvents_.close();
                                 }
                               }});
    methodChannel_->setAsyncMethodCallHandler([weak](engine::MethodCall call) -> QCoro::Task<EncodableValue> {
      // Held for the whole answer, so the controller survives while the user is still thinking
      // about a question. If it is already gone, the host gets null.
      const auto controller = weak.lock();
      if (!controller) {
        co_return EncodableValue();
      }
      co_return co_await controller->answerHostCall(std::move(call));
    });
    set(WebviewValue{true});
    // Completed last, so whoever wakes from ready() finds the channel in place and the state
    // marked as initialized.
    readiness.complete();
  } catch (...) {
    // Wakes the waiters with the same exception the caller gets; without it they would wait
    // forever on a creation that failed.
    readiness.fail(std::current_exception());
    throw;
  }
}

QCoro::Task<> WebviewController::ready() const {
  if (!creating_) {
    throw foundation::StateError(kNotCreated);
  }
  // The copy lives in the coroutine's frame, so the wait does not reach back into a controller
  // that may be destroyed meanwhile.
  const Readiness readiness = *creating_;
  co_await readiness;
}

// The reference points into methodChannel_, so a caller that waits on the call must keep the
// controller alive. Disposal leaves the channel in place, which is what lets download commands go
// out afterwards.
const engine::MethodChannel& WebviewController::viewChannel() const {
  if (!methodChannel_) {
    throw foundation::StateError(kNotCreated);
  }
  return *methodChannel_;
}

// Does not wait for creation: before the host's reply has arrived, viewChannel() throws into the
// returned task. After disposal the command is dropped and the task completes normally, so callers
// cannot tell a dropped command from a sent one.
QCoro::Task<> WebviewController::command(QString method, EncodableValue arguments) {
  if (isDisposed_) {
    co_return;
  }
  const auto self = shared_from_this();
  co_await viewChannel().invokeMethod(std::move(method), std::move(arguments));
}

// A refused address also completes normally; the caller gets no sign that nothing was sent.
QCoro::Task<> WebviewController::loadUrl(QString url) {
  if (loadGate_ && !loadGate_(url)) {
    co_return;
  }
  co_await command(QStringLiteral("loadUrl"), std::move(url));
}

QCoro::Task<> WebviewController::stop() { return command(QStringLiteral("stop")); }

QCoro::Task<> WebviewController::reload() {
  // Until the first "urlChanged" event there is no address to ask the gate about, so the reload is
  // sent without asking.
  if (loadGate_ && !shownUrl_.isEmpty() && !loadGate_(shownUrl_)) {
    co_return;
  }
  co_await command(QStringLiteral("reload"));
}

QCoro::Task<> WebviewController::goBack() { return command(QStringLiteral("goBack")); }
QCoro::Task<> WebviewController::goForward() { return command(QStringLiteral("goForward")); }

QCoro::Task<> WebviewController::setBackgroundColor(std::int32_t argb) {
  return command(QStringLiteral("setBackgroundColor"), EncodableValue(argb));
}

QCoro::Task<> WebviewController::setPopupWindowPolicy() {
  return command(QStringLiteral("setPopupWindowPolicy"), EncodableValue(1));
}

// Shared by the three script methods. The host replies with JSON text, so a reply of [1,2] becomes
// an array of two numbers. A null result may mean disposal, a null reply or a script that really
// produced null; a reply that is neither null nor text throws FormatError.
QCoro::Task<nlohmann::ordered_json> WebviewController::evaluate(QString method, EncodableValue arguments) {
  if (isDisposed_) {
    co_return nlohmann::ordered_json();
  }
  const auto self = shared_from_this();
  const EncodableValue reply = co_await viewChannel().invokeMethod(std::move(method), std::move(arguments));
  if (reply.isNull()) {
    co_return nlohmann::ordered_json();
  }
  const QString* text = reply.asString();
  if (!text) {
    throw foundation::FormatError(QStringLiteral("The page script gave no JSON text."));
  }
  co_return foundation::parseJsonTolerant(*text);
}

QCoro::Task<nlohmann::ordered_json> WebviewController::executeScript(QString script) {
  return evaluate(QStringLiteral("executeScript"), std::move(script));
}

QCoro::Task<nlohmann::ordered_json> WebviewController::executeScriptInPageWorld(QString script) {
  return evaluate(QStringLiteral("executeScriptInPageWorld"), std::move(script));
}

QCoro::Task<nlohmann::ordered_json> WebviewController::executeScriptInExtensionWorld(QString script,
                                                                                     int world) {
  // The world number is passed on unchecked, so keeping it between 0 and 254 is up to the caller.
  return evaluate(QStringLiteral("executeScriptInExtensionWorld"),
                  EncodableMap{{EncodableValue("script"), EncodableValue(std::move(script))},
                               {EncodableValue("world"), EncodableValue(world)}});
}

// Gives the host's id for the script, or nothing, both after disposal and when the reply is not
// text.
QCoro::Task<std::optional<QString>> WebviewController::addScriptToExecuteOnDocumentCreated(QString script) {
  if (isDisposed_) {
    co_return std::nullopt;
  }
  const auto self = shared_from_this();
  const EncodableValue reply = co_await viewChannel().invokeMethod(
      QStringLiteral("addScriptToExecuteOnDocumentCreated"), std::move(script));
  if (const QString* id = reply.asString()) {
    co_return *id;
  }
  co_return std::nullopt;
}

QCoro::Task<> WebviewController::clearCache() {
  // Throws where command() would return quietly, so a caller cannot mistake a skipped clearing for
  // a finished one. clearCookies and clearSiteStorage do the same.
  if (isDisposed_) {
    throw foundation::StateError(kProfileClosed);
  }
  const auto self = shared_from_this();
  co_await viewChannel().invokeMethod(QStringLiteral("clearCache"));
}

QCoro::Task<> WebviewController::clearCookies() {
  if (isDisposed_) {
    throw foundation::StateError(kProfileClosed);
  }
  const auto self = shared_from_this();
  co_await viewChannel().invokeMethod(QStringLiteral("clearCookies"));
}

QCoro::Task<> WebviewController::clearSiteStorage() {
  // Also covers a creation that has not finished; otherwise viewChannel() would throw its more
  // general message.
  if (isDisposed_ || !state().isInitialized) {
    throw foundation::StateError(kOpenProfileFirst);
  }
  const auto self = shared_from_this();
  co_await viewChannel().invokeMethod(QStringLiteral("clearSiteStorage"));
}

// Common path of printToPdf and capturePng. A reply that holds no bytes becomes an empty array,
// which their format checks then turn into an error.
QCoro::Task<QByteArray> WebviewController::bytesAfterReady(QString method) {
  if (isDisposed_) {
    throw foundation::StateError(kPageClosed);
  }
  const auto self = shared_from_this();
  co_await ready();
  // Checked again because dispose() waits for the same creation and may have run while this call
  // was waiting.
  if (isDisposed_) {
    throw foundation::StateError(kPageClosed);
  }
  const EncodableValue reply = co_await viewChannel().invokeMethod(std::move(method));
  const QByteArray* bytes = reply.asBytes();
  co_return bytes ? *bytes : QByteArray();
}

QCoro::Task<QByteArray> WebviewController::printToPdf() {
  const QByteArray bytes = co_await bytesAfterReady(QStringLiteral("printToPdf"));
  if (!looksLikePdf(bytes)) {
    throw foundation::StateError(kNoPdf);
  }
  co_return bytes;
}

QCoro::Task<QByteArray> WebviewController::capturePng() {
  const QByteArray bytes = co_await bytesAfterReady(QStringLiteral("capturePng"));
  if (!looksLikePng(bytes)) {
    throw foundation::StateError(kNoPng);
  }
  co_return bytes;
}

// No disposal check, on purpose: downloads outlive the view, and the user must still be able to
// cancel one after its tab has closed.
QCoro::Task<> WebviewController::cancelDownload(QString id) {
  const auto self = shared_from_this();
  co_await ready();
  co_await viewChannel().invokeMethod(QStringLiteral("cancelDownload"), std::move(id));
}

QCoro::Task<> WebviewController::pauseDownload(QString id, bool paused) {
  const auto self = shared_from_this();
  co_await ready();
  // One flag picks between two host methods: true sends "pauseDownload", false sends
  // "resumeDownload".
  co_await viewChannel().invokeMethod(
      paused ? QStringLiteral("pauseDownload") : QStringLiteral("resumeDownload"), std::move(id));
}

QCoro::Task<> WebviewController::setDownloadDirectory(QString path) {
  const auto self = shared_from_this();
  co_await ready();
  co_await viewChannel().invokeMethod(QStringLiteral("setDownloadDirectory"), std::move(path));
}

QCoro::Task<> WebviewController::askBeforeKeeping(bool ask) {
  return command(QStringLiteral("askBeforeKeeping"), EncodableValue(ask));
}

// Like cancelDownload, waits for the creation but does not look at isDisposed_.
QCoro::Task<> WebviewController::keepDownload(QString id) {
  const auto self = shared_from_this();
  co_await ready();
  co_await viewChannel().invokeMethod(QStringLiteral("keepDownload"), std::move(id));
}

QCoro::Task<> WebviewController::refuseLocalAddresses(bool refuse) {
  return command(QStringLiteral("refuseLocalAddresses"), EncodableValue(refuse));
}

QCoro::Task<> WebviewController::holdClicksAsOpened() {
  return command(QStringLiteral("holdClicksAsOpened"));
}

QCoro::Task<> WebviewController::allowPopupsFrom(QString page) {
  return command(QStringLiteral("allowPopupsFrom"), EncodableValue(std::move(page)));
}

QCoro::Task<> WebviewController::askBeforeDownloads(bool ask) {
  return command(QStringLiteral("askBeforeDownloads"), EncodableValue(ask));
}

QCoro::Task<> WebviewController::resetPermission(QString url, WebviewPermissionKind kind) {
  const auto self = shared_from_this();
  EncodableMap arguments;
  arguments.insert(EncodableValue("url"), EncodableValue(std::move(url)));
  // The kind travels as its enumerator's number, so renumbering the enum changes what the host is
  // asked to reset.
  arguments.insert(EncodableValue("permissionKind"), EncodableValue(static_cast<int>(kind)));
  co_await ready();
  co_await viewChannel().invokeMethod(QStringLiteral("resetPermission"),
                                      EncodableValue(std::move(arguments)));
}

QCoro::Task<> WebviewController::setSize(QSizeF size, double devicePixelRatio) {
  // The list has no keys, so the order is the contract. An 800 by 600 view at ratio 1.5 is sent as
  // 800, 600, 1.5; nothing is multiplied here.
  return command(QStringLiteral("setSize"),
                 EncodableList{EncodableValue(size.width()), EncodableValue(size.height()),
                               EncodableValue(devicePixelRatio)});
}

QCoro::Task<> WebviewController::setScrollDelta(double dx, double dy) {
  return command(QStringLiteral("setScrollDelta"), EncodableList{EncodableValue(dx), EncodableValue(dy)});
}

QCoro::Task<> WebviewController::setPointerButtonState(PointerButton button, bool isDown) {
  return command(QStringLiteral("setPointerButton"),
                 EncodableMap{{EncodableValue("button"), EncodableValue(static_cast<int>(button))},
                              {EncodableValue("isDown"), EncodableValue(isDown)}});
}

QCoro::Task<> WebviewController::setCursorPos(QPointF position) {
  return command(QStringLiteral("setCursorPos"),
                 EncodableList{EncodableValue(position.x()), EncodableValue(position.y())});
}

QCoro::Task<> WebviewController::setPointerUpdate(WebviewPointerEventKind kind, int pointer, QPointF position,
                                                  double size, double pressure) {
  // The list's order differs from the parameters': the pointer's number comes first, then the
  // kind, then x, y, size and pressure.
  return command(QStringLiteral("setPointerUpdate"),
                 EncodableList{EncodableValue(pointer), EncodableValue(static_cast<int>(kind)),
                               EncodableValue(position.x()), EncodableValue(position.y()),
                               EncodableValue(size), EncodableValue(pressure)});
}

QCoro::Task<> WebviewController::dispose() {
  const auto self = shared_from_this();
  // A creation still in flight is allowed to finish first; only then is there an id to send with
  // "dispose".
  co_await ready();
  if (!isDisposed_) {
    // Set before the first wait below, so a second dispose() arriving meanwhile skips this block
    // and the host is told only once. Commands issued from here on are dropped, and the destructor
    // sends nothing more.
    isDisposed_ = true;
    // With a download still running, the subscription stays open and dispatchBrowserEvent closes
    // it later. The event handlers hold only weak pointers, so whoever wants those last events has
    // to keep the controller.
    if (runningDownloads_.isEmpty()) {
      co_await eventSubscription_.cancel();
      browserEvents_.close();
    }
    if (methodChannel_) {
      methodChannel_->setMethodCallHandler({});
    }
    co_await globalChannel_.invokeMethod(QStringLiteral("dispose"), EncodableValue(textureId_));
  }
  foundation::StateHolder<WebviewValue>::dispose();
}

// Reached from dispatchBrowserEvent, which is no coroutine and so cannot wait for the cancellation
// itself.
void WebviewController::endEvents() {
  browserEvents_.close();
  // Delivery stops at once; the host's acknowledgement needs no wait.
  foundation::spawn(
      [](std::shared_ptr<WebviewController> self) -> QCoro::Task<> {
        // The controller comes in as a parameter, not a capture: the lambda object dies with the
        // statement, while parameters live on in the coroutine's frame.
        co_await self->eventSubscription_.cancel();
      }(shared_from_this()),
      QStringLiteral("Ending a closed view's events"));
}

// Expects a map with "type" and "value". An event that lacks either, has an unknown type or
// carries a value of the wrong kind is dropped without an error, so one odd message does not
// disturb the streams.
void WebviewController::dispatchEvent(const EncodableValue& event) {
  const QString* type =
      event.lookup(QStringLiteral("type")) ? event.lookup(QStringLiteral("type"))->asString() : nullptr;
  const EncodableValue* value = event.lookup(QStringLiteral("value"));
  if (!type || !value) {
    return;
  }
  // Tested before isDisposed_ because download events must still get through after disposal; the
  // other types stop at the next branch.
  if (*type == u"browserEvent") {
    dispatchBrowserEvent(*value);
  } else if (isDisposed_) {
    return;
  } else if (*type == u"urlChanged") {
    if (const QString* text = value->asString()) {
      // Stored before listeners hear of it, so a reload called from a listener asks the gate about
      // the new address.
      shownUrl_ = *text;
      url_.add(*text);
    }
  } else if (*type == u"onLoadError") {
    if (const auto number = value->toInt()) {
      // A number that matches no known status is dropped, not passed on as an invalid enum value.
      if (const auto status = webErrorStatusFromWire(*number)) {
        onLoadError_.add(*status);
      }
    }
  } else if (*type == u"loadingStateChanged") {
    if (const auto number = value->toInt()) {
      if (const auto state = loadingStateFromWire(*number)) {
        loadingState_.add(*state);
      }
    }
  } else if (*type == u"historyChanged") {
    const auto back = boolAt(*value, QStringLiteral("canGoBack"));
    const auto forward = boolAt(*value, QStringLiteral("canGoForward"));
    // Both flags must be present; half a history state is not reported.
    if (back && forward) {
      historyChanged_.add(HistoryChanged{*back, *forward});
    }
  } else if (*type == u"securityStateChanged") {
    if (const QString* text = value->asString()) {
      securityStateChanged_.add(*text);
    }
  } else if (*type == u"titleChanged") {
    if (const QString* text = value->asString()) {
      title_.add(*text);
    }
  } else if (*type == u"cursorChanged") {
    if (const QString* name = value->asString()) {
      cursor_.add(getCursorByName(*name));
    }
  } else if (*type == u"webMessageReceived") {
    if (const QString* text = value->asString()) {
      // The result does not come back here: the reader hands it to deliverMessage, possibly later.
      messageReader_.read(*text);
    }
  } else if (*type == u"containsFullScreenElementChanged") {
    if (const auto flag = value->toBool()) {
      containsFullScreenElementChanged_.add(*flag);
    }
  }
}

// Keeps runningDownloads_ up to date, passes the event on as JSON, and after disposal decides when
// listening ends. The order matters: the set is updated first, then the event is delivered, and
// only then may the stream close, so listeners still receive the last download's final event.
void WebviewController::dispatchBrowserEvent(const EncodableValue& value) {
  if (!value.isMap()) {
    return;
  }
  const EncodableValue* kind = value.lookup(QStringLiteral("kind"));
  const bool isDownload = kind && kind->asString() && *kind->asString() == u"download";
  if (isDownload) {
    const EncodableValue* id = value.lookup(QStringLiteral("id"));
    const EncodableValue* state = value.lookup(QStringLiteral("state"));
    if (id && id->asString()) {
      // State 0 means running. Any other number, or a missing state, takes the id out, so an
      // incomplete event cannot hold the subscription open. Repeated events for one id count once,
      // since this is a set.
      if (state && state->toInt() == 0) {
        runningDownloads_.insert(*id->asString());
      } else {
        runningDownloads_.remove(*id->asString());
      }
    }
  } else if (isDisposed_) {
    // After disposal only downloads are still reported.
    return;
  }
  try {
    // A failed conversion costs just this event; the set is already updated, so the check below
    // still works.
    browserEvents_.add(engine::toJson(value));
  } catch (const std::exception& error) {
    qWarning() << "Dropped a browser event that JSON cannot hold:" << error.what();
  }
  // If downloads a and b run at disposal, the end of a leaves b in the set and listening goes on;
  // the end of b empties it and closes everything.
  if (isDisposed_ && runningDownloads_.isEmpty()) {
    endEvents();
  }
}

// A message read off the UI thread may come back after the view was disposed: it is not handed on.
void WebviewController::deliverMessage(PageMessageReader::Read read) {
  if (isDisposed_) {
    return;
  }
  if (auto* message = std::get_if<nlohmann::ordered_json>(&read)) {
    webMessage_.add(std::move(*message));
  } else {
    // The other alternative is an error text, which goes out on the same stream as an error, so a
    // listener learns that a message could not be read.
    webMessage_.addError(std::get<QString>(std::move(read)));
  }
}

// A download that cannot be properly asked about is refused: no callback, no address or no file
// name all answer false. Only the type may be missing, and is then passed as empty text.
QCoro::Task<EncodableValue> WebviewController::answerDownloadQuestion(engine::MethodCall call) {
  const EncodableValue* url = call.arguments.lookup(QStringLiteral("url"));
  const EncodableValue* fileName = call.arguments.lookup(QStringLiteral("fileName"));
  const EncodableValue* mimeType = call.arguments.lookup(QStringLiteral("mimeType"));
  if (!downloadRequested_ || !url || !url->asString() || !fileName || !fileName->asString()) {
    co_return EncodableValue(false);
  }
  const auto self = shared_from_this();
  // Copied because the member may be replaced while the user decides, and the function object that
  // started the wait should outlast it. The permission and dialog answers do the same.
  const DownloadCallback callback = downloadRequested_;
  const QString type = mimeType && mimeType->asString() ? *mimeType->asString() : QString();
  co_return EncodableValue(co_await callback(*url->asString(), *fileName->asString(), type));
}

QCoro::Task<EncodableValue> WebviewController::answerHostCall(engine::MethodCall call) {
  if (call.method == u"downloadRequested") co_return co_await answerDownloadQuestion(std::move(call));
  if (call.method == u"permissionRequested") co_return co_await answerPermission(std::move(call));
  if (call.method == u"scriptDialog") co_return co_await answerScriptDialog(std::move(call));
  // Thrown instead of answering null, because null already has a meaning for permission and dialog
  // questions.
  throw engine::NotImplementedException(viewChannel().name(),
                                        QStringLiteral("Unknown method ") + call.method);
}

namespace {

// Returns a copy, so the result does not depend on the map. Text that is present but empty still
// counts as present.
std::optional<QString> textAt(const EncodableValue& map, const QString& key) {
  const EncodableValue* value = map.lookup(key);
  return value && value->asString() ? std::optional<QString>(*value->asString()) : std::nullopt;
}

// The question a "scriptDialog" call carries, or nothing when it is malformed.
std::optional<ScriptDialog> scriptDialogOf(const EncodableValue& arguments) {
  static const QHash<QString, ScriptDialogKind> kKinds{{QStringLiteral("alert"), ScriptDialogKind::alert},
                                                       {QStringLiteral("confirm"), ScriptDialogKind::confirm},
                                                       {QStringLiteral("prompt"), ScriptDialogKind::prompt}};
  const std::optional<QString> kind = textAt(arguments, QStringLiteral("kind"));
  const std::optional<QString> message = textAt(arguments, QStringLiteral("message"));
  // The lookup of the kind must come before kKinds.value below, which would give a default kind
  // for an unknown name.
  if (!kind || !message || !kKinds.contains(*kind)) return std::nullopt;
  const EncodableValue* askedBefore = arguments.lookup(QStringLiteral("askedBefore"));
  // Only the kind and message are required. A missing default text or address becomes empty, and a
  // missing "askedBefore" counts as false.
  return ScriptDialog{.kind = kKinds.value(*kind),
                      .message = *message,
                      .defaultText = textAt(arguments, QStringLiteral("defaultText")).value_or(QString()),
                      .url = textAt(arguments, QStringLiteral("url")).value_or(QString()),
                      .askedBefore = askedBefore && askedBefore->toBool() == true};
}

}  // namespace

// A page's alert, confirm or prompt: {"kind", "message", "defaultText", "url", "askedBefore"} in,
// {"accepted", "text", "stopAsking"} out; null, which the view takes as dismissed, when nobody shows it or
// the question is malformed.
QCoro::Task<EncodableValue> WebviewController::answerScriptDialog(engine::MethodCall call) {
  const std::optional<ScriptDialog> dialog = scriptDialogOf(call.arguments);
  if (!scriptDialogRequested_ || !dialog) co_return EncodableValue();
  const auto self = shared_from_this();
  const ScriptDialogCallback callback = scriptDialogRequested_;
  // Named before the wait: g++ 12 may destroy temporaries of an awaited expression twice.
  QCoro::Task<ScriptDialogAnswer> asked = callback(*dialog);
  const ScriptDialogAnswer answer = co_await std::move(asked);
  // All three keys are sent for every kind of dialog, so an alert's reply carries a text too.
  engine::EncodableMap reply{{EncodableValue("accepted"), EncodableValue(answer.accepted)},
                             {EncodableValue("text"), EncodableValue(answer.text)},
                             {EncodableValue("stopAsking"), EncodableValue(answer.stopAsking)}};
  co_return EncodableValue(std::move(reply));
}

// Has three outcomes: true allows, false denies and null leaves the question undecided. Unlike a
// download, a question that is malformed or has no callback ends as null, not as a refusal.
QCoro::Task<EncodableValue> WebviewController::answerPermission(engine::MethodCall call) {
  if (!permissionRequested_) {
    co_return EncodableValue();
  }
  const EncodableValue* url = call.arguments.lookup(QStringLiteral("url"));
  const EncodableValue* kind = call.arguments.lookup(QStringLiteral("permissionKind"));
  const auto userInitiated = boolAt(call.arguments, QStringLiteral("isUserInitiated"));
  // The user-initiated flag is required as well: if it is missing, the callback is not asked on a
  // guess.
  if (!url || !url->asString() || !kind || !kind->toInt() || !userInitiated) {
    co_return EncodableValue();
  }
  const auto permissionKind = permissionKindFromWire(*kind->toInt());
  // A permission kind this enum does not know is left undecided too.
  if (!permissionKind) {
    co_return EncodableValue();
  }
  const auto self = shared_from_this();
  const PermissionCallback callback = permissionRequested_;
  const WebviewPermissionDecision decision =
      co_await callback(*url->asString(), *permissionKind, *userInitiated);
  switch (decision) {
    case WebviewPermissionDecision::allow:
      co_return EncodableValue(true);
    case WebviewPermissionDecision::deny:
      co_return EncodableValue(false);
    case WebviewPermissionDecision::none:
      // Leaves the switch for the null below, the same reply as when nobody was there to ask.
      break;
  }
  co_return EncodableValue();
}

}  // namespace webview_windows
