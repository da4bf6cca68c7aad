#pragma once

#include "foundation/async/generation.h"
#include "foundation/async/lifetime.h"
#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel/services/workspace_backend.h"
#include "varnel/workspace/workspace_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWebSocket;

namespace varnel::workspace {

// The remote code workspace: the backend session, its files, the file in the editor and the terminal
// over the backend's WebSocket. No operation raises; every failure lands in `error` or, for the
// terminal, in a terminal line. Without a backend client at the moment of the call, the file
// operations do nothing at all.
//
// Every answer is applied only while the session that asked is still the connection, and a file's
// text only while its read is the latest one: a late answer never lands in a newer session or under
// a newer file.
class WorkspaceNotifier : public foundation::StateHolder<WorkspaceState> {
 public:
  // The backend client now, or null while there is none (not configured, still being built, failed).
  using ClientReader = std::function<std::shared_ptr<services::WorkspaceBackend>()>;

  static inline const QString kNoTerminalLine =
      QStringLiteral("[no terminal] Not connected to a workspace shell. Connect a workspace first.");

  explicit WorkspaceNotifier(ClientReader client);
  ~WorkspaceNotifier() override;

  QCoro::Task<void> connect();
  // Lists one directory and merges its entries into `files`.
  QCoro::Task<void> loadFiles(QString path);
  QCoro::Task<void> openFile(QString path);
  QCoro::Task<void> saveFile(QString path, QString content);
  // Ends the session at once: the backend is told without waiting, the terminal closes and the state
  // returns to the initial one.
  void disconnect();
  // Closes the terminal; afterwards nobody is told of changes.
  void dispose();

  void addTerminalOutput(const QString& line);
  // Sends one command line and echoes it; false, sending nothing, while the terminal is not open.
  bool sendTerminalInput(const QString& line);
  void clearTerminal();

 private:
  std::shared_ptr<services::WorkspaceBackend> client() const;
  // Whether an answer for `session` may still change the state.
  bool isCurrent(const foundation::async::LifetimeToken& alive, quint64 session) const;
  void apply(const WorkspaceState::Changes& changes);
  QCoro::Task<void> openTerminal(std::shared_ptr<services::WorkspaceBackend> api, QString sessionId);
  void startSocket(const QString& address);
  void appendTerminalChunk(const QString& text);
  void onFrame(QWebSocket* socket, const QString& frame);
  void onSocketError(QWebSocket* socket);
  void closeTerminal();

  ClientReader client_;
  foundation::async::Generation sessions_;
  quint64 latestRead_ = 0;
  QPointer<QWebSocket> terminal_;
  // Kept out of every line the terminal shows: the address carries a one-time ticket.
  QString terminalAddress_;
  foundation::async::LifetimeGuard lifetime_;
};

// The app's workspace; it lives as long as the container, so an open session survives closing the
// developer tools.
extern const foundation::Provider<std::shared_ptr<WorkspaceNotifier>> workspaceProvider;

}  // namespace varnel::workspace
