#pragma once

#include "foundation/http/http_request.h"
#include "foundation/json.h"
#include "varnel/security/ai_data_guard.h"
#include "varnel/security/ai_transfer_kind.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_stream_result.h"
#include "varnel/services/varnel_search_result.h"

#include <QByteArray>
#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace foundation::http {
class HttpClient;
class HttpStream;
}  // namespace foundation::http

namespace varnel::services {

// The browser's client of the Olvek cloud: AI web search, the streamed AI chat and text recognition of
// images and PDFs, sent for the GuestManager's session (the user's token, or the device id of a guest,
// who may send five chat messages). Chat and upload data pass the AI data guard before every attempt and
// every streamed event; search queries are redacted.
//
// Cheap: make one per answer, search, upload or agent task, keep it to cancel, drop it afterwards.
// A client serves one request of the user's: a guest's request counts as one of the five messages at
// its first accepted chat, and its later chats (an agent task's next planning steps) are neither counted
// again nor refused for the count.
// Every operation fails with "Request cancelled." once cancel() was called after it started, and with
// "Your account changed. Please try again." once the account session changed. A 401 for a signed-in
// user is answered by one renewal and one more attempt. Failures are CloudRequestException, except the
// data guard's AiPrivacyException and errors of the connection, the stream and JSON decoding.
class OlvekCloudClient {
 public:
  using StageCallback = std::function<void(const QString& stage)>;

  static constexpr int kMaxSearchResults = 10;
  static constexpr qsizetype kMaxQueryLength = 500;
  static constexpr qsizetype kMaxUploadBytes = 20971520;
  // Answers read whole; the largest is a search or recognised text, far below this.
  static constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;
  static constexpr std::chrono::seconds kSearchHeadTimeout{15};
  static constexpr std::chrono::seconds kSearchBodyTimeout{20};
  static constexpr std::chrono::seconds kChatHeadTimeout{25};
  static constexpr std::chrono::seconds kChatIdleTimeout{45};
  static constexpr std::chrono::seconds kUploadHeadTimeout{30};
  static constexpr std::chrono::seconds kUploadBodyTimeout{60};
  static constexpr std::chrono::seconds kDrainTimeout{10};

  explicit OlvekCloudClient(std::shared_ptr<GuestManager> guests,
                            security::AiDataGuard guard = security::AiDataGuard());
  OlvekCloudClient(const OlvekCloudClient&) = delete;
  OlvekCloudClient& operator=(const OlvekCloudClient&) = delete;

  // Ends every operation in flight: each fails at its next step, or with its connection's error.
  // Operations started afterwards run normally.
  void cancel();

  // At most `numResults` (clamped to 1..10) results with web addresses, in the server's order.
  QCoro::Task<QList<VarnelSearchResult>> searchVarnel(QString query, int numResults = kMaxSearchResults);
  // The answer in non-empty pieces; `onStage` hears the cloud's progress ("searching", "reading", ...).
  // `sentAsTyped`: texts the user chose to send as typed, which the guard lets through unredacted.
  QCoro::AsyncGenerator<QString> streamChat(foundation::Json context, QString message,
                                            StageCallback onStage = {},
                                            security::AiTransferKind kind = security::AiTransferKind::chat,
                                            QStringList sentAsTyped = {});
  // The search page's answer: eight results and an AI answer over them, or a sentence saying the answer
  // is unavailable when the chat fails. A failed search fails it.
  QCoro::Task<OlvekStreamResult> getStreamResult(QString query);
  // The text recognised in an image or PDF, or nothing.
  QCoro::Task<std::optional<QString>> recognizeText(QByteArray bytes, QString fileName);

 private:
  struct State;
  struct Ticket;
  class InFlight;
  using RequestFactory = std::function<foundation::http::HttpRequest()>;
  using BeforeSend = std::function<QCoro::Task<void>()>;

  static Ticket note(const State& state);
  // Ends every request in flight without cancelling the operations that wait on them.
  static void closeConnections(State& state);
  static void check(const State& state, const Ticket& ticket);
  static QCoro::Task<void> prepareSession(std::shared_ptr<State> state, Ticket ticket);
  static foundation::http::HttpRequest request(const State& state, const QString& path, bool streamed,
                                               bool jsonBody);
  static QCoro::Task<std::unique_ptr<foundation::http::HttpStream>> sendWithSession(
      std::shared_ptr<State> state, Ticket ticket, foundation::http::HttpClient* client,
      RequestFactory factory, std::chrono::milliseconds headTimeout, BeforeSend beforeSend);
  static QCoro::Task<std::unique_ptr<foundation::http::HttpStream>> attempt(
      foundation::http::HttpClient* client, RequestFactory factory, std::chrono::milliseconds headTimeout);
  static QCoro::Task<void> drain(foundation::http::HttpStream& stream);
  static QCoro::Task<void> prepareChat(std::shared_ptr<State> state,
                                       std::shared_ptr<security::GuardedAiRequest> into,
                                       foundation::Json context, security::AiTransferKind kind,
                                       QString message, QStringList sentAsTyped);
  static QCoro::Task<void> authorizeUpload(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace varnel::services
