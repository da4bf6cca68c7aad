#pragma once

#include "foundation/json.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/secure_storage.h"
#include "varnel/security/ai_data_guard.h"
#include "varnel/security/ai_transfer_kind.h"
#include "varnel/services/backend_chat_message.h"
#include "varnel/services/workspace_backend.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace foundation::http {
class HttpStream;
}

namespace varnel::services {

// The client of the optional backend service: AI chat through other providers, search answers, research
// runs, the list of configured providers and the remote code workspace. Every request but the session
// revocation needs the user's backend switch, read again just before sending; every request is
// authorised with the origin's saved credential or, for a backend on this machine, a credential from
// pairing with it. A local backend is paired with only when its listening socket belongs to this user
// (or root): another user's process on the port must not receive our chats and files.
//
// Failures are security::AiPrivacyException with the sentence to show, except errors of the connection,
// of JSON decoding and of the credential store, which pass unchanged.
class VarnelApi : public WorkspaceBackend {
 public:
  // Receives the action that stops a chat answer, as soon as the answer starts.
  using AbortRegistration = std::function<void(std::function<void()> abort)>;
  // Whether a loopback port's listener may be trusted with a pairing.
  using LocalPortCheck = std::function<bool(quint16 port)>;

  static constexpr std::chrono::seconds kHeadTimeout{25};
  static constexpr std::chrono::seconds kPairingTimeout{15};
  static constexpr std::chrono::seconds kBodyTimeout{45};
  static constexpr std::chrono::seconds kIdleTimeout{45};
  static constexpr std::chrono::seconds kDrainTimeout{10};
  // Workspace files come back in answers; anything larger is refused rather than held in memory.
  static constexpr qint64 kMaxAnswerBytes = 64 * 1024 * 1024;
  static constexpr qsizetype kMaxMessageLength = 24000;
  static constexpr qsizetype kMaxQuestionLength = 2000;

  VarnelApi(QString origin, std::shared_ptr<foundation::SecureStorage> secureStorage,
            security::AiDataGuard guard = security::AiDataGuard(), LocalPortCheck localPortCheck = {});
  ~VarnelApi() override;
  VarnelApi(const VarnelApi&) = delete;
  VarnelApi& operator=(const VarnelApi&) = delete;

  const QString& origin() const;

  // The answer's pieces. The request is the last message of the list; messages are redacted and the
  // context passes the data guard, which lets through unredacted the texts the user chose to send as typed
  // (`sentAsTyped`).
  QCoro::AsyncGenerator<QString> streamChat(foundation::Json context, QList<BackendChatMessage> messages,
                                            AbortRegistration registerAbort, QString providerId,
                                            security::AiTransferKind kind, QStringList sentAsTyped = {});
  QCoro::Task<foundation::Json> searchAnswer(QString query, std::optional<QString> pageContent);
  QCoro::Task<foundation::Json> research(QString question);
  // The "providers" list of the answer.
  QCoro::Task<foundation::Json> listAiProviders();
  // Ends this client's session at the backend (also with the backend switched off) and forgets the
  // credential in use.
  QCoro::Task<void> revokeLocalSession();

  QCoro::Task<foundation::Json> connectWorkspace() override;
  // The "files" list of the folder.
  QCoro::Task<foundation::Json> listWorkspaceFiles(QString sessionId, QString path) override;
  QCoro::Task<QString> readWorkspaceFile(QString sessionId, QString path) override;
  QCoro::Task<void> writeWorkspaceFile(QString sessionId, QString path, QString content) override;
  // The terminal's WebSocket address (wss for an https origin) carrying a fresh ticket.
  QCoro::Task<QString> workspaceTerminalUri(QString sessionId) override;
  QCoro::Task<void> closeWorkspace(QString sessionId) override;

  // The terminal's WebSocket address for an origin and ticket: wss for https, ws otherwise, with the
  // origin's host and port, the path "/ws/workspace" and the ticket as the only query parameter.
  static QString terminalUri(const QString& origin, const QString& ticket);

  // Stops every chat answer, search answer and research run in flight.
  void cancelAiRequests();
  // Stops everything for good; later requests fail with "Request stopped.".
  void close();

 private:
  struct State;
  struct Call;
  class InFlight;

  static QCoro::Task<QString> credential(std::shared_ptr<State> state);
  static QCoro::Task<QString> pair(std::shared_ptr<State> state);
  static QCoro::Task<std::unique_ptr<foundation::http::HttpStream>> send(std::shared_ptr<State> state,
                                                                         Call call);
  static QCoro::Task<foundation::Json> json(std::shared_ptr<State> state, Call call);
  static QCoro::Task<foundation::Json> cancelableJson(std::shared_ptr<State> state, QString path,
                                                      std::function<QCoro::Task<foundation::Json>()> body);
  static QCoro::Task<foundation::Json> chatBody(std::shared_ptr<State> state, QString providerId,
                                                QList<BackendChatMessage> messages, foundation::Json context,
                                                security::AiTransferKind kind, QStringList sentAsTyped);
  static QCoro::Task<foundation::Json> searchBody(std::shared_ptr<State> state, QString query,
                                                  std::optional<QString> pageContent);
  static QCoro::Task<foundation::Json> researchBody(std::shared_ptr<State> state, QString question);

  std::shared_ptr<State> state_;
};

// The app's backend client for the stored backend origin, rebuilt when the origin changes and closed
// when it is thrown away.
extern const foundation::FutureProvider<std::shared_ptr<VarnelApi>> varnelApiProvider;

}  // namespace varnel::services
