#pragma once

#include <QString>

namespace varnel {

// One entry of the remote workspace's file list; built from the backend's replies, never stored.
struct WorkspaceFile {
  QString path{};
  bool isDirectory = false;
};

// The connected remote workspace session; built from the backend's replies, never stored.
struct WorkspaceConnection {
  QString sessionId{};
  QString cwd = QStringLiteral("/");
};

}  // namespace varnel
