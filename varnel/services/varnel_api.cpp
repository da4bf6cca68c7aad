/*
 * Carries the browser's requests to the configured backend: AI chat as an event stream, search and
 * research answers, and workspace files and terminals as JSON. Apart from pairing, requests pass
 * through send(), which checks consent, obtains a credential, builds the body, checks consent
 * again and tests a loopback listener just before connecting. The request coroutines share one
 * State by shared pointer, so they can finish after the API object is gone. Cancellable requests
 * register an HTTP client of their own there, which lets close() and cancelAiRequests() end them.
 */
#include "varnel/services/varnel_api.h"

#include "foundation/async/single_flight.h"
#include "foundation/http/http_client.h"
#include "foundation/http/http_error.h"
#include "foundation/http/http_response.h"
#include "foundation/http/http_stream.h"
#include "foundation/time.h"
#include "foundation/url.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/security/ai_privacy_exception.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/services/backend_token_store.h"
#include "varnel/services/loopback_host.h"
#include "varnel/services/loopback_listener.h"
#include "varnel/services/sse_stream.h"

#include <QPointer>

#include <map>

namespace varnel::services {

namespace {

using foundation::Json;
using foundation::http::HttpClient;
using foundation::http::HttpRequest;
using foundation::http::HttpStream;
using security::AiPrivacyException;
using security::AiTransferKind;

constexpr qsizetype kMinClientTokenLength = 32;
constexpr qsizetype kMinTicketLength = 32;
// A credential counts as expired this long before its time, so it does not lapse on the way to the
// backend.
constexpr std::chrono::seconds kCredentialMargin{10};
const QString kSessionPath = QStringLiteral("/api/client/session");
const QString kRejectedSentence =
    QStringLiteral("The configured backend rejected or could not complete this request.");

[[noreturn]] void stopped() { throw AiPrivacyException(QStringLiteral("Request stopped.")); }

// A client can lose its owner while one of its own signals is still being handled. deleteLater()
// leaves the destruction to the event loop.
struct LaterDeleter {
  void operator()(QObject* object) const {
    if (object) {
      object->deleteLater();
    }
  }
};
using ClientPointer = std::unique_ptr<HttpClient, LaterDeleter>;

// The stored origin, when it is one the browser may send credentials to: https, or http on this machine,
// with nothing but scheme, host and port.
QUrl checkedOrigin(const QString& text) {
  const std::optional<QUrl> url = foundation::parseUrl(text);
  const bool valid =
      url && !url->host().isEmpty() && url->userInfo().isEmpty() && !url->hasQuery() && !url->hasFragment() &&
      (url->path().isEmpty() || url->path() == u"/") &&
      (url->scheme() == u"https" || (url->scheme() == u"http" && isLoopbackHost(foundation::urlHost(*url))));
  if (!valid) {
    throw AiPrivacyException(QStringLiteral("Use HTTPS or HTTP localhost for the backend origin."));
  }
  return *url;
}

// Only for an origin that passed checkedOrigin(): the optional is dereferenced without a test.
QString originText(const QUrl& origin) { return *foundation::urlOrigin(origin); }

QUrl requestUrl(const QUrl& origin, const QString& pathAndQuery) {
  return *foundation::parseUrl(originText(origin) + pathAndQuery);
}

// The id is encoded so that it stays a single path segment: "a/b" becomes "a%2Fb". The rest is
// appended as it is, so it must be empty or start with a slash.
QString workspacePath(const QString& sessionId, const QString& rest) {
  return QStringLiteral("/api/workspace/") + foundation::encodeUriComponent(sessionId) + rest;
}

QString filePathQuery(const QString& path) {
  return QStringLiteral("?path=") + foundation::encodeUriComponent(path);
}

const Json& listField(const Json& answer, const char* key) { return foundation::requireArray(answer, key); }

}  // namespace

struct VarnelApi::State {
  // An empty check selects LoopbackListener's own ownership test; tests and callers can pass
  // another.
  State(QString originText, std::shared_ptr<foundation::SecureStorage> storage,
        security::AiDataGuard dataGuard, LocalPortCheck check)
      : origin(std::move(originText)),
        shared(new HttpClient),
        guard(std::move(dataGuard)),
        credentials(std::move(storage)),
        localPortCheck(check ? std::move(check) : &LoopbackListener::isOwnedByCurrentUser) {}

  // A coroutine on a plain this: the caller must hold the State until it ends, as send() does with
  // its state parameter.
  QCoro::Task<bool> backendEnabled() const {
    const security::AiDataGuard reader = guard;
    const PrivacySettings settings = co_await reader.settings();
    co_return settings.backendEnabled;
  }

  // Whoever holds a loopback port may change between two requests (another user of this machine may take
  // it once the backend stops), so the listener is checked right before each connection.
  void requireTrustedListener(const QUrl& origin) const {
    if (!LoopbackListener::admits(origin, localPortCheck)) {
      qWarning() << "The local backend's port is held by another user's process; sending nothing to it.";
      throw AiPrivacyException(kRejectedSentence);
    }
  }

  void forgetCredential() {
    clientToken.reset();
    tokenExpiry.reset();
  }

  QString origin;
  ClientPointer shared;
  QList<QPointer<HttpClient>> clients;
  // Keyed by a running number, so each request can take out exactly its own action when it ends.
  std::map<quint64, std::function<void()>> aborts;
  quint64 nextAbortId = 0;
  bool closed = false;
  security::AiDataGuard guard;
  BackendTokenStore credentials;
  LocalPortCheck localPortCheck;
  std::optional<QString> clientToken;
  // Empty when no expiry is known; the credential is then used until the backend answers 401 or it
  // is forgotten.
  std::optional<foundation::Time> tokenExpiry;
  // Requests that find no credential at the same moment wait for one shared pairing instead of
  // each starting its own. The key is the constant 0, as there is one origin per State.
  foundation::async::SingleFlight<QString, int> pairing;
};

// One request as _send takes it.
struct VarnelApi::Call {
  QByteArray method = "GET";
  QString path;
  std::function<bool()> aborted;
  // Takes precedence over body. send() runs it only after the first consent check and once a
  // credential is there, so nothing is prepared for a request that is refused earlier.
  std::function<QCoro::Task<Json>()> buildBody;
  std::optional<Json> body;
  QPointer<HttpClient> client;
  bool streamed = false;
};

// A cancellable request's own HTTP client and abort action, registered for its lifetime.
class VarnelApi::InFlight {
 public:
  // The request gets its own client because aborting means closing the client, which would break
  // every other request on a shared one.
  explicit InFlight(std::shared_ptr<State> state)
      : state_(std::move(state)), client_(new HttpClient), aborted_(std::make_shared<bool>(false)) {
    state_->clients.append(client_.get());
    abortId_ = ++state_->nextAbortId;
    state_->aborts.emplace(abortId_, abortAction());
  }
  ~InFlight() {
    state_->aborts.erase(abortId_);
    state_->clients.removeAll(client_.get());
    client_->close();
  }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

  // Captures the flag and a guarded pointer but not this, so the caller may keep the action longer
  // than the request. The flag is set before the client closes, so code woken by the closing
  // already sees it.
  std::function<void()> abortAction() const {
    return [aborted = aborted_, client = QPointer<HttpClient>(client_.get())] {
      *aborted = true;
      if (client) {
        client->close();
      }
    };
  }
  std::function<bool()> abortedTest() const {
    return [aborted = aborted_] { return *aborted; };
  }
  bool aborted() const { return *aborted_; }
  HttpClient* client() const { return client_.get(); }

 private:
  std::shared_ptr<State> state_;
  ClientPointer client_;
  std::shared_ptr<bool> aborted_;
  quint64 abortId_ = 0;
};

VarnelApi::VarnelApi(QString origin, std::shared_ptr<foundation::SecureStorage> secureStorage,
                     security::AiDataGuard guard, LocalPortCheck localPortCheck)
    : state_(std::make_shared<State>(std::move(origin), std::move(secureStorage), std::move(guard),
                                     std::move(localPortCheck))) {}

VarnelApi::~VarnelApi() { close(); }

const QString& VarnelApi::origin() const { return state_->origin; }

// Tries the credential in memory, then the stored one, then pairing. Pairing is for a loopback
// backend only; any other host needs a credential entered in the settings.
QCoro::Task<QString> VarnelApi::credential(std::shared_ptr<State> state) {
  // With an expiry of 12:00:30 and the ten second margin, the cached credential serves until just
  // before 12:00:20. Without an expiry it always serves.
  if (state->clientToken &&
      (!state->tokenExpiry || *state->tokenExpiry > foundation::Time::now() + kCredentialMargin)) {
    // A copy: co_return moves from a non-const lvalue, which would empty the cached credential.
    const QString cached = *state->clientToken;
    co_return cached;
  }
  const QUrl origin = checkedOrigin(state->origin);
  const std::optional<QString> stored = co_await state->credentials.read(originText(origin));
  if (stored && !stored->isEmpty()) {
    state->clientToken = stored;
    // A stored credential comes without an expiry, so one left from an earlier pairing must not be
    // applied to it.
    state->tokenExpiry.reset();
    co_return *stored;
  }
  if (!isLoopbackHost(foundation::urlHost(origin))) {
    throw AiPrivacyException(QStringLiteral("Configure a backend access credential in Settings."));
  }
  // Named before the co_await: g++ 12 destroys a lambda made inside a co_await expression twice.
  const std::function<QCoro::Task<QString>()> start = [state] { return pair(state); };
  co_return co_await state->pairing.run(0, start);
}

QCoro::Task<QString> VarnelApi::pair(std::shared_ptr<State> state) {
  const QString failed =
      QStringLiteral("Local backend pairing failed. Configure an access credential in Settings.");
  const QUrl origin = checkedOrigin(state->origin);
  // Tested here and not through requireTrustedListener(), because the refusal must point the user
  // to the access credential setting.
  if (!LoopbackListener::admits(origin, state->localPortCheck)) {
    qWarning() << "The local backend's port is held by another user's process; not pairing with it.";
    throw AiPrivacyException(failed);
  }
  HttpRequest request;
  request.method = "POST";
  request.url = requestUrl(origin, kSessionPath);
  request.headers = {{"Content-Type", "application/json"}, {"X-Varnel-Client", "native-browser"}};
  request.body = "{}";
  request.headerTimeout = kPairingTimeout;
  request.maxBodyBytes = kMaxAnswerBytes;
  std::unique_ptr<HttpStream> stream = co_await state->shared->open(std::move(request));
  stream->setBodyDeadline(kBodyTimeout);
  const QByteArray body = co_await stream->readAll();
  if (stream->status() != 200) {
    throw AiPrivacyException(failed);
  }
  // An answer that does not decode is refused without the decoder's message, which quotes the body
  // and so could quote the credential.
  Json answer;
  try {
    answer = foundation::parseJson(body, foundation::kMessageLimits);
  } catch (const foundation::FormatError&) {
    // A null answer is not an object, so it falls into the same refusal as a missing or short
    // token.
    answer = nullptr;
  }
  const auto token = answer.is_object() ? answer.find("client_token") : answer.end();
  // A token of 31 characters is refused, one of 32 accepted. Past this test the answer is known to
  // be an object, which the expiry lookup below relies on.
  if (token == answer.end() || !token->is_string() ||
      foundation::toQString(*token).size() < kMinClientTokenLength) {
    throw AiPrivacyException(QStringLiteral("Invalid backend client session."));
  }
  const auto expiry = answer.find("expires_at");
  state->clientToken = foundation::toQString(*token);
  state->tokenExpiry.reset();
  if (expiry != answer.end() && !expiry->is_null()) {
    // The expiry may be a string or another JSON value such as a number, which is parsed from its
    // text. If that gives no time, the expiry stays empty and the token is used until it is
    // refused.
    state->tokenExpiry = foundation::Time::tryParse(expiry->is_string() ? foundation::toQString(*expiry)
                                                                        : foundation::dumpJson(*expiry));
  }
  const QString paired = *state->clientToken;
  co_return paired;
}

// Takes the state and the call by value, so they live in the coroutine frame across all the waits.
// Returns the open stream on a success status and throws otherwise.
QCoro::Task<std::unique_ptr<HttpStream>> VarnelApi::send(std::shared_ptr<State> state, Call call) {
  const auto stopRequested = [&state, &call] { return state->closed || (call.aborted && call.aborted()); };
  if (stopRequested()) {
    stopped();
  }
  // Revoking the session is allowed with the backend switched off, so a user who has withdrawn
  // consent can still end it.
  const bool revocation = call.method == "DELETE" && call.path == kSessionPath;
  if (!revocation) {
    const bool allowed = co_await state->backendEnabled();
    if (!allowed) {
      throw AiPrivacyException(
          QStringLiteral("Enable the optional backend in Privacy Center before connecting."));
    }
  }
  const QUrl origin = checkedOrigin(state->origin);
  const QString token = co_await credential(state);
  std::optional<Json> body = call.body;
  if (call.buildBody) {
    body = co_await call.buildBody();
  }
  // Asked a second time because reading the credential, pairing and building the body all take
  // time, in which the user may have switched the backend off.
  if (!revocation) {
    const bool enabled = co_await state->backendEnabled();
    if (!enabled) {
      throw AiPrivacyException(QStringLiteral("The optional backend was disabled."));
    }
  }

  HttpRequest request;
  request.method = call.method;
  request.url = requestUrl(origin, call.path);
  request.headers = {{"Authorization", "Bearer " + token.toUtf8()}, {"Content-Type", "application/json"}};
  if (body) {
    request.body = foundation::dumpJsonUtf8(*body);
  }
  request.headerTimeout = kHeadTimeout;
  // A stream may run long, so it is limited by the silence between pieces and not by its total
  // size.
  if (call.streamed) {
    request.idleTimeout = kIdleTimeout;
  } else {
    request.maxBodyBytes = kMaxAnswerBytes;
  }
  // Nothing is awaited between this test, the listener check and the opening, so neither result
  // can grow old before the connection is made.
  if (stopRequested()) {
    stopped();
  }
  state->requireTrustedListener(origin);
  HttpClient* client = call.client ? call.client.data() : state->shared.get();
  std::unique_ptr<HttpStream> stream = co_await client->open(std::move(request));
  const int status = stream->status();
  if (foundation::http::isSuccessStatus(status)) {
    co_return stream;
  }
  stream->setBodyDeadline(kDrainTimeout);
  try {
    co_await stream->discard();
  } catch (const foundation::http::HttpError&) {
    // The status already says the request failed; how its body ended adds nothing.
  }
  // This request still fails; the next one reads the stored credential again or pairs anew.
  if (status == 401) {
    state->forgetCredential();
  }
  throw AiPrivacyException(kRejectedSentence);
}

QCoro::Task<Json> VarnelApi::json(std::shared_ptr<State> state, Call call) {
  // Copied first, because the call is moved into send() and the test is needed again after the
  // body has arrived.
  const std::function<bool()> aborted = call.aborted;
  std::unique_ptr<HttpStream> stream = co_await send(state, std::move(call));
  stream->setBodyDeadline(kBodyTimeout);
  const QByteArray body = co_await stream->readAll();
  // An answer that arrives after a cancel or close is dropped and not handed on.
  if (state->closed || (aborted && aborted())) {
    stopped();
  }
  co_return foundation::requireObjectValue(foundation::parseJson(body));
}

QCoro::Task<Json> VarnelApi::cancelableJson(std::shared_ptr<State> state, QString path,
                                            std::function<QCoro::Task<Json>()> body) {
  // Lives in this coroutine's frame, so the task must be awaited here. Returning it unawaited
  // would unregister and close the client before the request ran.
  const InFlight flight(state);
  Call call;
  call.method = "POST";
  call.path = path;
  call.aborted = flight.abortedTest();
  call.buildBody = std::move(body);
  call.client = flight.client();
  co_return co_await json(state, std::move(call));
}

QCoro::AsyncGenerator<QString> VarnelApi::streamChat(Json context, QList<BackendChatMessage> messages,
                                                     AbortRegistration registerAbort, QString providerId,
                                                     AiTransferKind kind, QStringList sentAsTyped) {
  const auto state = state_;
  co_await state->guard.authorize(kind);
  const InFlight flight(state);
  if (registerAbort) {
    registerAbort(flight.abortAction());
  }
  Call call;
  call.method = "POST";
  call.path = QStringLiteral("/api/ai/chat/stream");
  call.aborted = flight.abortedTest();
  // Captures copies, since send() calls it only after several waits.
  call.buildBody = [state, providerId, messages, context, kind, sentAsTyped] {
    return chatBody(state, providerId, messages, context, kind, sentAsTyped);
  };
  call.client = flight.client();
  call.streamed = true;
  std::unique_ptr<HttpStream> stream = co_await send(state, std::move(call));

  QCoro::AsyncGenerator<ServerSentEvent> events = decodeSse(HttpStream::chunks(std::move(stream)));
  bool answered = false;
  auto it = co_await events.begin();
  while (it != events.end()) {
    const ServerSentEvent event = *it;
    if (state->closed || flight.aborted()) {
      stopped();
    }
    // Asked again for every event, so withdrawing consent in the middle of an answer ends the
    // stream at the next event.
    co_await state->guard.authorize(kind);
    if (event.data == u"[DONE]") {
      break;
    }
    if (!event.data.trimmed().isEmpty()) {
      const Json object =
          foundation::requireObjectValue(foundation::parseJson(event.data, foundation::kMessageLimits));
      // A failure can come as the event's name or as a field in its data; either one ends the
      // answer, even after some text has been passed on.
      if (event.event == u"error" || object.contains("error")) {
        throw AiPrivacyException(QStringLiteral("The configured AI provider returned an error."));
      }
      const auto delta = object.find("delta");
      // An empty delta does not count as an answer: a stream of {"delta":""} followed by [DONE]
      // ends in the "no answer" error below.
      if (delta != object.end() && delta->is_string() && !delta->get_ref<const std::string&>().empty()) {
        answered = true;
        co_yield foundation::toQString(*delta);
      }
    }
    co_await ++it;
  }
  if (!answered) {
    throw AiPrivacyException(QStringLiteral("The configured AI provider returned no answer."));
  }
}

// The page context goes through the guard, while each message is redacted and cut to length on its
// own. A message without content is sent as empty text, so the list keeps its length and order.
QCoro::Task<Json> VarnelApi::chatBody(std::shared_ptr<State> state, QString providerId,
                                      QList<BackendChatMessage> messages, Json context, AiTransferKind kind,
                                      QStringList sentAsTyped) {
  const security::GuardedAiRequest guarded =
      co_await state->guard.prepare(context, kind, QString(), sentAsTyped);
  Json list = Json::array();
  for (const BackendChatMessage& message : messages) {
    list.push_back({{"role", foundation::jsonString(message.role)},
                    {"content", foundation::jsonString(security::PrivacyRedactor::text(
                                    message.content.value_or(QString()), kMaxMessageLength, sentAsTyped))}});
  }
  co_return Json{
      {"provider", foundation::jsonString(providerId)}, {"messages", list}, {"context", guarded.context}};
}

QCoro::Task<Json> VarnelApi::searchAnswer(QString query, std::optional<QString> pageContent) {
  const auto state = state_;
  co_await state->guard.authorize(AiTransferKind::search);
  const std::function<QCoro::Task<Json>()> body = [state, query, pageContent] {
    return searchBody(state, query, pageContent);
  };
  co_return co_await cancelableJson(state, QStringLiteral("/api/search/answer"), body);
}

QCoro::Task<Json> VarnelApi::searchBody(std::shared_ptr<State> state, QString query,
                                        std::optional<QString> pageContent) {
  Json context = Json::object();
  if (pageContent) {
    context["pageContent"] = foundation::jsonString(*pageContent);
  }
  const security::GuardedAiRequest guarded =
      co_await state->guard.prepare(context, AiTransferKind::search, query);
  // Uses the guard's prompt and context, not the raw arguments. Page text is sent only if the
  // guard kept it, and under another name: "pageContent" in the guard's context becomes
  // "pageContext" in the request.
  Json body{{"query", foundation::jsonString(guarded.prompt)}};
  if (guarded.context.contains("pageContent")) {
    body["pageContext"] = guarded.context["pageContent"];
  }
  co_return body;
}

QCoro::Task<Json> VarnelApi::research(QString question) {
  const auto state = state_;
  co_await state->guard.authorize(AiTransferKind::search);
  const std::function<QCoro::Task<Json>()> body = [state, question] { return researchBody(state, question); };
  co_return co_await cancelableJson(state, QStringLiteral("/api/research"), body);
}

QCoro::Task<Json> VarnelApi::researchBody(std::shared_ptr<State> state, QString question) {
  // Authorised again at the time of building, because this body does not go through
  // guard.prepare() as the other two do.
  co_await state->guard.authorize(AiTransferKind::search);
  co_return Json{
      {"question", foundation::jsonString(security::PrivacyRedactor::text(question, kMaxQuestionLength))}};
}

QCoro::Task<Json> VarnelApi::listAiProviders() {
  Call call;
  call.path = QStringLiteral("/api/ai/providers");
  const Json answer = co_await json(state_, std::move(call));
  co_return listField(answer, "providers");
}

QCoro::Task<void> VarnelApi::revokeLocalSession() {
  const auto state = state_;
  Call call;
  call.method = "DELETE";
  call.path = kSessionPath;
  co_await json(state, std::move(call));
  // Reached only when the backend has confirmed; after a failed revocation the credential stays
  // cached, unless a 401 has already cleared it.
  state->forgetCredential();
}

QCoro::Task<Json> VarnelApi::connectWorkspace() {
  Call call;
  call.method = "POST";
  call.path = QStringLiteral("/api/workspace/connect");
  call.body = Json::object();
  co_return co_await json(state_, std::move(call));
}

QCoro::Task<Json> VarnelApi::listWorkspaceFiles(QString sessionId, QString path) {
  Call call;
  call.path = workspacePath(sessionId, QStringLiteral("/files")) + filePathQuery(path);
  const Json answer = co_await json(state_, std::move(call));
  co_return listField(answer, "files");
}

QCoro::Task<QString> VarnelApi::readWorkspaceFile(QString sessionId, QString path) {
  Call call;
  call.path = workspacePath(sessionId, QStringLiteral("/file")) + filePathQuery(path);
  const Json answer = co_await json(state_, std::move(call));
  // A missing "content" reads the same as an empty file.
  co_return foundation::optionalString(answer, "content").value_or(QString());
}

QCoro::Task<void> VarnelApi::writeWorkspaceFile(QString sessionId, QString path, QString content) {
  Call call;
  call.method = "PUT";
  call.path = workspacePath(sessionId, QStringLiteral("/file")) + filePathQuery(path);
  call.body = Json{{"content", foundation::jsonString(content)}};
  // The answer is not used, but it must still be a JSON object, or the write is reported as
  // failed.
  co_await json(state_, std::move(call));
}

QCoro::Task<QString> VarnelApi::workspaceTerminalUri(QString sessionId) {
  const auto state = state_;
  Call call;
  call.method = "POST";
  call.path = workspacePath(sessionId, QStringLiteral("/terminal-ticket"));
  call.body = Json::object();
  const Json answer = co_await json(state, std::move(call));
  const auto ticket = answer.find("ticket");
  // Tickets shorter than 32 characters are refused here, before any address is built from them.
  if (ticket == answer.end() || !ticket->is_string() ||
      foundation::toQString(*ticket).size() < kMinTicketLength) {
    throw AiPrivacyException(QStringLiteral("Invalid terminal ticket."));
  }
  // The socket is opened with this ticket at once: the listener that gets it must still be ours.
  state->requireTrustedListener(checkedOrigin(state->origin));
  co_return terminalUri(state->origin, foundation::toQString(*ticket));
}

QString VarnelApi::terminalUri(const QString& origin, const QString& ticket) {
  const QString base = originText(checkedOrigin(origin));
  const QString socketBase = base.startsWith(QStringLiteral("https://"))
                                 ? QStringLiteral("wss://") + base.mid(8)
                                 : QStringLiteral("ws://") + base.mid(7);
  return socketBase + QStringLiteral("/ws/workspace?ticket=") + foundation::encodeQueryComponent(ticket);
}

QCoro::Task<void> VarnelApi::closeWorkspace(QString sessionId) {
  Call call;
  call.method = "DELETE";
  call.path = workspacePath(sessionId, QString());
  co_await json(state_, std::move(call));
}

void VarnelApi::cancelAiRequests() {
  // Works on a copy: an abort can end its request at once, and the request's InFlight then erases
  // its entry from the map.
  const auto aborts = state_->aborts;
  for (const auto& [id, abort] : aborts) {
    abort();
  }
}

void VarnelApi::close() {
  if (state_->closed) {
    return;
  }
  // Set before any client is closed, so requests woken by the closing find it and stop. It is
  // never reset, so later calls are refused as well.
  state_->closed = true;
  cancelAiRequests();
  // The list is emptied first, because requests ending during the loop remove their clients from
  // it.
  for (const QPointer<HttpClient>& client : std::exchange(state_->clients, {})) {
    if (client) {
      client->close();
    }
  }
  state_->shared->close();
  state_->forgetCredential();
}

namespace {

// Takes ref by value, since the coroutine runs on after the provider's lambda has returned.
QCoro::Task<std::shared_ptr<VarnelApi>> buildVarnelApi(foundation::Ref ref) {
  // The provider may be thrown away while the origin loads: the client is closed then as well.
  auto built = std::make_shared<std::weak_ptr<VarnelApi>>();
  auto disposed = std::make_shared<bool>(false);
  // Holds the client only weakly, so the callback does not keep it alive.
  ref.onDispose([built, disposed] {
    *disposed = true;
    if (const auto api = built->lock()) {
      api->close();
    }
  });
  const auto storage = ref.read(app::secureStorageProvider);
  const auto preferences = ref.read(app::preferenceSourceProvider);
  const QString origin = co_await ref.watchFuture(app::backendUrlProvider);
  auto api = std::make_shared<VarnelApi>(
      origin, storage, security::AiDataGuard(security::AiDataGuard::storedSettings(preferences)));
  *built = api;
  // If disposal came during the wait for the origin, the callback found no client to close, so the
  // closing happens here.
  if (*disposed) {
    api->close();
  }
  co_return api;
}

}  // namespace

const foundation::FutureProvider<std::shared_ptr<VarnelApi>> varnelApiProvider(
    QStringLiteral("varnelApiProvider"), [](foundation::Ref& ref) { return buildVarnelApi(ref); });

}  // namespace varnel::services
