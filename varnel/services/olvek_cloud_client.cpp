/*
 * Runs search, chat and text recognition against the cloud as coroutines that share one
 * reference-counted state. An operation first notes a ticket, prepares the session, registers its
 * own HTTP client and then sends through one common path that renews a rejected token once. Since
 * the session can change or cancel() can be called at any suspension, the ticket is compared again
 * after awaits, before the operation goes further. Requests come from factories, so a second
 * attempt carries the headers and guarded data that hold at that moment. Answers are either read
 * whole and decoded, or turned from server-sent events into pieces of text.
 */
#include "varnel/services/olvek_cloud_client.h"

#include "foundation/http/http_client.h"
#include "foundation/http/http_error.h"
#include "foundation/http/http_response.h"
#include "foundation/http/http_stream.h"
#include "varnel/security/ai_privacy_exception.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/services/answer_cap.h"
#include "varnel/services/cloud_request_exception.h"
#include "varnel/services/olvek_auth_exception.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel/services/sse_stream.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace varnel::services {

namespace {

using foundation::Json;
using foundation::http::HttpClient;
using foundation::http::HttpRequest;
using foundation::http::HttpStream;
using security::AiTransferKind;

// Stands in when the manager has no device id. The guest header and the chat context both use it,
// so the two name the same device.
const QString kGuestDevice = QStringLiteral("dev_guest");
const QString kAccountChanged = QStringLiteral("Your account changed. Please try again.");

// A missing or null "results" is an empty list, not an error, and entries that are not objects are
// skipped.
QList<VarnelSearchResult> decodeResults(const QByteArray& body, int limit) {
  const Json answer = foundation::parseJson(body, foundation::kMessageLimits);
  const Json& object = foundation::requireObjectValue(answer);
  const auto results = object.find("results");
  QList<VarnelSearchResult> kept;
  if (results == object.end() || results->is_null()) {
    return kept;
  }
  for (const Json& entry : foundation::requireArray(object, "results")) {
    if (!entry.is_object()) {
      continue;
    }
    VarnelSearchResult result = VarnelSearchResult::fromJson(entry);
    // Results without a web address do not use up the limit: with a limit of 2 and four entries of
    // which the first has none, the second and third are kept.
    if (result.hasWebUrl() && kept.size() < limit) {
      kept.append(std::move(result));
    }
  }
  return kept;
}

// One file part named "file". The name goes into a quoted header parameter, so the characters that
// would end the parameter or the header line are escaped.
QByteArray multipartBody(const QByteArray& boundary, const QString& fileName, const QByteArray& bytes) {
  QByteArray name = fileName.toUtf8();
  // A file called a"b.png is sent as a%22b.png.
  name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
  // The line break after the bytes belongs to the closing delimiter, not to the file, so the
  // content arrives unchanged.
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
}

// The boundary must not occur in the file's bytes; 32 random characters make that practically
// impossible without searching them. With the 16-character prefix it has 48 characters, within the
// 70 that MIME allows.
QByteArray newBoundary() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QByteArray boundary = "varnel-boundary-";
  for (int i = 0; i < 32; ++i) {
    // sizeof also counts the terminating zero, hence the minus one: 62 characters, and bounded()
    // excludes its upper end, so the index runs from 0 to 61.
    boundary += kAlphabet[QRandomGenerator::system()->bounded(static_cast<int>(sizeof(kAlphabet) - 1))];
  }
  return boundary;
}

// The piece of answer text an event carries: "content", or "delta" when there is no content.
std::optional<QString> answerPiece(const Json& object) {
  // Only a missing or null "content" falls back to "delta". An empty "content" gives nothing, even
  // when a "delta" stands beside it.
  auto piece = object.find("content");
  if (piece == object.end() || piece->is_null()) {
    piece = object.find("delta");
  }
  if (piece == object.end() || !piece->is_string() || piece->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return foundation::toQString(*piece);
}

}  // namespace

// Operations, their lambdas and InFlight each hold a shared pointer to this, so it lives until the
// last of them has ended.
struct OlvekCloudClient::State {
  State(std::shared_ptr<GuestManager> manager, security::AiDataGuard dataGuard)
      : guests(std::move(manager)), guard(std::move(dataGuard)) {}

  std::shared_ptr<GuestManager> guests;
  security::AiDataGuard guard;
  QList<QPointer<HttpClient>> clients;
  // A counter instead of a flag lets later operations run: one that noted 0 fails after cancel()
  // makes it 1, while one started afterwards notes 1 and passes.
  quint64 cancelGeneration = 0;
  // A guest's request is counted once, at its first accepted chat.
  bool guestRequestCounted = false;
};

// What an operation noted when it started.
struct OlvekCloudClient::Ticket {
  quint64 cancelGeneration;
  quint64 sessionVersion;
};

// An operation's own HTTP client: in the set of clients cancel() closes while the operation runs,
// closed when it ends however it ends.
class OlvekCloudClient::InFlight {
 public:
  explicit InFlight(std::shared_ptr<State> state) : state_(std::move(state)), client_(new HttpClient) {
    state_->clients.append(client_);
  }
  // After a cancel the list has already been emptied and removeAll finds nothing. deleteLater
  // leaves the deletion to the event loop, because the client may still be on the call stack that
  // resumed the coroutine.
  ~InFlight() {
    state_->clients.removeAll(client_);
    if (client_) {
      client_->close();
      client_->deleteLater();
    }
  }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

  HttpClient* client() const { return client_; }

 private:
  std::shared_ptr<State> state_;
  QPointer<HttpClient> client_;
};

OlvekCloudClient::OlvekCloudClient(std::shared_ptr<GuestManager> guests, security::AiDataGuard guard)
    : state_(std::make_shared<State>(std::move(guests), std::move(guard))) {}

// The generation rises before the connections close, so an operation that resumes during the
// closing already sees itself cancelled.
void OlvekCloudClient::cancel() {
  ++state_->cancelGeneration;
  closeConnections(*state_);
}

void OlvekCloudClient::closeConnections(State& state) {
  // The list is emptied before the first close. Closing can end an operation whose InFlight then
  // removes itself from the list, which would disturb a loop running over the list itself.
  for (const QPointer<HttpClient>& client : std::exchange(state.clients, {})) {
    if (client) {
      client->close();
    }
  }
}

OlvekCloudClient::Ticket OlvekCloudClient::note(const State& state) {
  return Ticket{state.cancelGeneration, state.guests->sessionVersion()};
}

// Belongs after an await, before its outcome is acted on. A cancel is tested first, so it is the
// reported reason when the account changed too.
void OlvekCloudClient::check(const State& state, const Ticket& ticket) {
  if (state.cancelGeneration != ticket.cancelGeneration) {
    throw CloudRequestException(QStringLiteral("Request cancelled."));
  }
  if (state.guests->sessionVersion() != ticket.sessionVersion) {
    throw CloudRequestException(kAccountChanged);
  }
}

// Turns authentication errors into CloudRequestException with the same message. The closing check
// also catches a session version that moved while the session was being validated.
QCoro::Task<void> OlvekCloudClient::prepareSession(std::shared_ptr<State> state, Ticket ticket) {
  co_await state->guests->init();
  check(*state, ticket);
  // Read before validation, which may end the session. A guest may go on with an invalid result;
  // for a user who was signed in it means the session was lost.
  const bool hadSession = state->guests->hasSession();
  std::optional<QString> failure;
  bool valid = false;
  try {
    valid = co_await state->guests->ensureValidSession();
  } catch (const OlvekAuthException& error) {
    failure = error.message();
  }
  if (failure) {
    throw CloudRequestException(*failure);
  }
  if (hadSession && !valid) {
    throw CloudRequestException(kAccountChanged);
  }
  check(*state, ticket);
}

// Reads the session at the time of the call, so a request built after a renewal carries the new
// token. A request has either the bearer token or the guest device id, never both.
HttpRequest OlvekCloudClient::request(const State& state, const QString& path, bool streamed, bool jsonBody) {
  HttpRequest request;
  request.method = "POST";
  request.url = olvekCloudUrl(path);
  request.headers.emplaceBack("X-Olvek-Product", "varnel-browser");
  if (streamed) {
    request.headers.emplaceBack("Accept", "text/event-stream");
  }
  if (state.guests->isAuthenticated()) {
    request.headers.emplaceBack("Authorization",
                                "Bearer " + state.guests->accessToken().value_or(QString()).toUtf8());
  } else {
    request.headers.emplaceBack("X-Guest-Device-ID",
                                state.guests->deviceId().value_or(kGuestDevice).toUtf8());
  }
  // An upload passes false and adds its own Content-Type, which has to name the boundary.
  if (jsonBody) {
    request.headers.emplaceBack("Content-Type", "application/json");
  }
  if (!streamed) {
    request.maxBodyBytes = kMaxAnswerBytes;
  }
  return request;
}

QCoro::Task<std::unique_ptr<HttpStream>> OlvekCloudClient::attempt(HttpClient* client, RequestFactory factory,
                                                                   std::chrono::milliseconds headTimeout) {
  HttpRequest request = factory();
  request.headerTimeout = headTimeout;
  // Tested on each attempt just before opening, so a retry does not rely on the answer from the
  // first attempt.
  if (!olvekCloudListenerTrusted()) {
    qWarning() << "The cloud's loopback port is held by another user's process; sending nothing to it.";
    throw CloudRequestException(kUntrustedCloudListener);
  }
  co_return co_await client->open(std::move(request));
}

// The deadline of 10 seconds keeps a stalled error body from holding up the renewal. Exceptions
// other than HttpError still pass through.
QCoro::Task<void> OlvekCloudClient::drain(HttpStream& stream) {
  stream.setBodyDeadline(kDrainTimeout);
  try {
    co_await stream.discard();
  } catch (const foundation::http::HttpError&) {
    // Only the status matters; the checks after this notice a cancel.
  }
}

// Returns the stream with any status except a signed-in user's 401; judging other statuses is left
// to the caller. The path is send, drain, renew, send again, and a second 401 ends the session.
QCoro::Task<std::unique_ptr<HttpStream>> OlvekCloudClient::sendWithSession(
    std::shared_ptr<State> state, Ticket ticket, HttpClient* client, RequestFactory factory,
    std::chrono::milliseconds headTimeout, BeforeSend beforeSend) {
  check(*state, ticket);
  // Empty for a guest, so a guest's 401 goes back to the caller without a renewal.
  const std::optional<QString> sentToken =
      state->guests->isAuthenticated() ? state->guests->accessToken() : std::nullopt;
  if (beforeSend) {
    co_await beforeSend();
    check(*state, ticket);
  }
  std::unique_ptr<HttpStream> stream = co_await attempt(client, factory, headTimeout);
  check(*state, ticket);
  if (stream->status() != 401 || !sentToken) {
    co_return stream;
  }

  co_await drain(*stream);
  check(*state, ticket);
  std::optional<QString> failure;
  bool renewed = false;
  try {
    renewed = co_await state->guests->ensureValidSession(true, sentToken);
  } catch (const OlvekAuthException& error) {
    failure = error.message();
  }
  if (failure) {
    throw CloudRequestException(*failure);
  }
  // Renewal has to leave the session version unchanged for the retry to go ahead. Testing the
  // version here, before check(), gives the message that asks the user to sign in again.
  if (!renewed || state->guests->sessionVersion() != ticket.sessionVersion) {
    throw CloudRequestException(QStringLiteral("Your account changed. Please sign in again."));
  }
  check(*state, ticket);

  const std::optional<QString> renewedToken = state->guests->accessToken();
  // Runs again because the privacy settings may have changed during the renewal.
  if (beforeSend) {
    co_await beforeSend();
    check(*state, ticket);
  }
  stream = co_await attempt(client, factory, headTimeout);
  check(*state, ticket);
  if (stream->status() != 401) {
    co_return stream;
  }
  // No check follows this drain, so the rejected session is removed even if the operation was
  // cancelled meanwhile.
  co_await drain(*stream);
  try {
    // A failed removal is only logged; the user still gets the message about the expired session.
    co_await state->guests->invalidateSession(renewedToken);
  } catch (const std::exception& error) {
    qWarning() << "The rejected account session could not be removed from secure storage:" << error.what();
  }
  throw CloudRequestException(QStringLiteral("Your session has expired. Sign in to OLVEK again."));
}

QCoro::Task<QList<VarnelSearchResult>> OlvekCloudClient::searchVarnel(QString query, int numResults) {
  const auto state = state_;
  const Ticket ticket = note(*state);
  co_await prepareSession(state, ticket);
  const InFlight flight(state);
  // 0 becomes 1 and 25 becomes 10. The same limit is asked of the server and applied again to its
  // answer.
  const int limit = std::clamp(numResults, 1, kMaxSearchResults);
  const Json body{{"query", foundation::jsonString(security::PrivacyRedactor::text(query, kMaxQueryLength))},
                  {"num_results", limit},
                  {"freshness", "any"},
                  {"safe_search", true}};
  const RequestFactory factory = [state, body] {
    HttpRequest search = request(*state, QStringLiteral("/v1/varnel/search"), false, true);
    search.body = foundation::dumpJsonUtf8(body);
    return search;
  };
  // An empty function means no step before sending: the query is redacted once, above, and both
  // attempts send the same body.
  const BeforeSend nothingBeforeSend;
  std::unique_ptr<HttpStream> stream = co_await sendWithSession(state, ticket, flight.client(), factory,
                                                                kSearchHeadTimeout, nothingBeforeSend);
  stream->setBodyDeadline(kSearchBodyTimeout);
  // The body is read before the status is judged, so a cancel during the read is reported ahead of
  // a failed status.
  const QByteArray answer = co_await stream->readAll();
  check(*state, ticket);
  if (!foundation::http::isSuccessStatus(stream->status())) {
    throw CloudRequestException(QStringLiteral("OLVEK search is unavailable."), stream->status());
  }
  co_return decodeResults(answer, limit);
}

// The result goes through the shared `into` because a BeforeSend task returns nothing; the request
// factory reads it from there afterwards.
QCoro::Task<void> OlvekCloudClient::prepareChat(std::shared_ptr<State> state,
                                                std::shared_ptr<security::GuardedAiRequest> into,
                                                Json context, AiTransferKind kind, QString message,
                                                QStringList sentAsTyped) {
  *into = co_await state->guard.prepare(context, kind, message, sentAsTyped);
}

QCoro::AsyncGenerator<QString> OlvekCloudClient::streamChat(Json context, QString message,
                                                            StageCallback onStage, AiTransferKind kind,
                                                            QStringList sentAsTyped) {
  const auto state = state_;
  const Ticket ticket = note(*state);
  const auto guarded = std::make_shared<security::GuardedAiRequest>();
  // The guard judges the data before the session is touched, so a refusal comes before any renewal
  // or request. The same preparation runs again before each attempt.
  co_await prepareChat(state, guarded, context, kind, message, sentAsTyped);
  check(*state, ticket);
  co_await prepareSession(state, ticket);
  // Once this client's request has been counted, the limit no longer stops its later chats.
  if (!state->guestRequestCounted && !state->guests->canSendMessage()) {
    throw CloudRequestException(QString::fromLatin1(CloudRequestException::kGuestLimitReached));
  }

  const bool asGuest = !state->guests->isAuthenticated();
  const InFlight flight(state);
  // Every attempt sends what the privacy switches allow at that moment.
  const BeforeSend beforeSend = [state, guarded, context, kind, message, sentAsTyped] {
    // The lambda only returns the task of a coroutine that takes its arguments by value, so the
    // task does not depend on the lambda's captures staying alive.
    return prepareChat(state, guarded, context, kind, message, sentAsTyped);
  };
  const RequestFactory factory = [state, guarded, asGuest] {
    Json sentContext = guarded->context;
    sentContext["device_id"] = foundation::jsonString(state->guests->deviceId().value_or(kGuestDevice));
    sentContext["is_guest"] = asGuest;
    const Json body{
        {"message", foundation::jsonString(guarded->prompt)}, {"context", sentContext}, {"model", "auto"}};
    HttpRequest chat = request(*state, QStringLiteral("/v1/chat/stream"), true, true);
    chat.body = foundation::dumpJsonUtf8(body);
    chat.idleTimeout = kChatIdleTimeout;
    return chat;
  };
  std::unique_ptr<HttpStream> stream =
      co_await sendWithSession(state, ticket, flight.client(), factory, kChatHeadTimeout, beforeSend);
  if (stream->status() != 200) {
    // Only for a guest does 403 mean that the message limit is reached; for a signed-in user it is
    // an ordinary rejection.
    const bool limitReached = asGuest && stream->status() == 403;
    throw CloudRequestException(limitReached ? QString::fromLatin1(CloudRequestException::kGuestLimitReached)
                                             : QStringLiteral("OLVEK Cloud rejected this request."),
                                stream->status());
  }
  // The flag is set before the await, so another chat of this client that gets here meanwhile does
  // not count a second time.
  if (asGuest && !std::exchange(state->guestRequestCounted, true)) {
    co_await state->guests->incrementGuestMessageCount();
  }

  // The generator takes over the stream, so `stream` must not be used below this line.
  QCoro::AsyncGenerator<ServerSentEvent> events = decodeSse(HttpStream::chunks(std::move(stream)));
  bool answered = false;
  auto it = co_await events.begin();
  while (it != events.end()) {
    const ServerSentEvent event = *it;
    // A cancelled operation stops before the guard reads the privacy settings: whoever cancelled may
    // be taking those settings down with it.
    check(*state, ticket);
    // Asked again for each event, so a change in the privacy settings can stop an answer halfway.
    // The wait is another chance for a cancel, hence the second check.
    co_await state->guard.authorize(kind);
    check(*state, ticket);
    // The end marker is not JSON and has to be recognised before parsing.
    if (event.data == u"[DONE]") {
      break;
    }
    if (!event.data.trimmed().isEmpty()) {
      Json object;
      try {
        object = foundation::parseJson(event.data, foundation::kMessageLimits);
      } catch (const foundation::FormatError&) {
        // Null is no object either, so malformed JSON and a bare value such as 42 end in the same
        // error below.
        object = nullptr;
      }
      if (!object.is_object()) {
        throw CloudRequestException(QStringLiteral("OLVEK Cloud returned an invalid stream event."));
      }
      // An "error" key ends the answer under any event name and whatever its value.
      if (event.event == u"error" || object.contains("error")) {
        throw CloudRequestException(
            QStringLiteral("OLVEK Cloud could not generate an answer. Please retry."));
      }
      if (event.event == u"stage") {
        const auto stage = object.find("stage");
        if (onStage && stage != object.end() && stage->is_string()) {
          onStage(foundation::toQString(*stage));
        }
      } else if (event.event == u"token" || event.event == u"message") {
        if (std::optional<QString> piece = answerPiece(object)) {
          answered = true;
          co_yield *std::move(piece);
        }
      }
    }
    co_await ++it;
  }
  // A stream that ends without "[DONE]" is accepted once a piece has arrived; one without any
  // piece is an error, with or without the marker.
  if (!answered) {
    throw CloudRequestException(QStringLiteral("OLVEK Cloud returned no answer."));
  }
}

QCoro::Task<OlvekStreamResult> OlvekCloudClient::getStreamResult(QString query) {
  const auto state = state_;
  const Ticket ticket = note(*state);
  const QList<VarnelSearchResult> results = co_await searchVarnel(query, 8);
  check(*state, ticket);
  Json sources = Json::array();
  for (const VarnelSearchResult& result : results) {
    sources.push_back({{"title", foundation::jsonString(result.title)},
                       {"url", foundation::jsonString(result.url)},
                       {"snippet", foundation::jsonString(result.snippet)}});
  }
  QString answer;
  try {
    // The callback closes connections instead of calling cancel(), which would raise the
    // generation and make the check at the end fail the whole result, search results included.
    QCoro::AsyncGenerator<QString> pieces =
        AnswerCap::bounded(streamChat(Json{{"untrusted_search_results", sources}}, query),
                           [state] { closeConnections(*state); });
    auto piece = co_await pieces.begin();
    while (piece != pieces.end()) {
      answer += *piece;
      co_await ++piece;
    }
  } catch (const std::exception& error) {
    qDebug() << "The search page's AI answer failed:" << error.what();
    // Replaces any pieces already collected. Cancels and account changes are caught here too; the
    // check below turns them back into failures.
    answer = QStringLiteral("The AI answer is unavailable. You can read the search results below.");
  }
  check(*state, ticket);
  co_return OlvekStreamResult{query, answer, {}, {}, results};
}

QCoro::Task<void> OlvekCloudClient::authorizeUpload(std::shared_ptr<State> state) {
  co_await state->guard.authorize(AiTransferKind::ocr);
}

QCoro::Task<std::optional<QString>> OlvekCloudClient::recognizeText(QByteArray bytes, QString fileName) {
  const auto state = state_;
  const Ticket ticket = note(*state);
  co_await authorizeUpload(state);
  check(*state, ticket);
  // Tested before the session is prepared and the body built, so a refused file causes no request.
  if (security::PrivacyRedactor::isSensitiveKey(fileName)) {
    throw security::AiPrivacyException(
        QStringLiteral("Files identified as credentials or verification information must stay local."));
  }
  co_await prepareSession(state, ticket);
  // The limit is 20 * 1024 * 1024 bytes; a file of exactly that size passes and one byte more is
  // refused.
  if (bytes.size() > kMaxUploadBytes) {
    throw CloudRequestException(QStringLiteral("Choose a file smaller than 20 MB."));
  }
  const InFlight flight(state);
  // Boundary and body are made once and captured together, because the header of each attempt must
  // name the boundary used in the body.
  const QByteArray boundary = newBoundary();
  const QByteArray body = multipartBody(boundary, fileName, bytes);
  const RequestFactory factory = [state, boundary, body] {
    HttpRequest upload = request(*state, QStringLiteral("/v1/vision/ocr"), false, false);
    upload.headers.emplaceBack("Content-Type", "multipart/form-data; boundary=" + boundary);
    upload.body = body;
    return upload;
  };
  const BeforeSend beforeSend = [state] { return authorizeUpload(state); };
  std::unique_ptr<HttpStream> stream =
      co_await sendWithSession(state, ticket, flight.client(), factory, kUploadHeadTimeout, beforeSend);
  stream->setBodyDeadline(kUploadBodyTimeout);
  const QByteArray answer = co_await stream->readAll();
  check(*state, ticket);
  if (stream->status() != 200) {
    throw CloudRequestException(QStringLiteral("OLVEK Cloud could not process this file."), stream->status());
  }
  // The parsed document is a temporary that lives until the end of this statement, long enough for
  // the reference into it to be read.
  co_return foundation::optionalString(
      foundation::requireObjectValue(foundation::parseJson(answer, foundation::kMessageLimits)), "text");
}

}  // namespace varnel::services
