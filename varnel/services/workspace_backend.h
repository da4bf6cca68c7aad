#pragma once

#include "foundation/json.h"

#include <QCoroTask>
#include <QString>

namespace varnel::services {

// The backend's calls for the remote code workspace. The workspace holder talks to the backend only
// through these, so it can be driven without HTTP.
class WorkspaceBackend {
 public:
  virtual ~WorkspaceBackend() = default;

  // The connect answer: "sessionId", "cwd" and "files".
  virtual QCoro::Task<foundation::Json> connectWorkspace() = 0;
  // The "files" list of the folder.
  virtual QCoro::Task<foundation::Json> listWorkspaceFiles(QString sessionId, QString path) = 0;
  virtual QCoro::Task<QString> readWorkspaceFile(QString sessionId, QString path) = 0;
  virtual QCoro::Task<void> writeWorkspaceFile(QString sessionId, QString path, QString content) = 0;
  // The terminal's WebSocket address carrying a fresh one-time ticket.
  virtual QCoro::Task<QString> workspaceTerminalUri(QString sessionId) = 0;
  virtual QCoro::Task<void> closeWorkspace(QString sessionId) = 0;
};

}  // namespace varnel::services
