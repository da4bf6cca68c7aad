#pragma once

#include "varnel_core/workspace_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::workspace {

// Everything the remote code workspace shows: the session, the listed files, the file in the editor
// and the terminal's lines. Replaced whole on every change.
struct WorkspaceState {
  std::optional<WorkspaceConnection> connection{};
  // Every entry listed so far, directories first.
  QList<WorkspaceFile> files{};
  std::optional<QString> currentFilePath{};
  std::optional<QString> currentFileContent{};
  // The path currentFileContent was read or saved for. While a read is under way, or after one failed,
  // the content still belongs to the previous file: it must never be saved under the current path.
  std::optional<QString> contentPath{};
  bool isConnecting = false;
  bool isLoadingFile = false;
  // The last read of currentFilePath failed.
  bool fileReadFailed = false;
  std::optional<QString> error{};
  // Oldest first, at most 500.
  QStringList terminalOutput{};
  // The terminal's socket is open and has not reported a failure.
  bool terminalConnected = false;

  struct Changes {
    std::optional<WorkspaceConnection> connection = std::nullopt;
    std::optional<QList<WorkspaceFile>> files = std::nullopt;
    std::optional<QString> currentFilePath = std::nullopt;
    std::optional<QString> currentFileContent = std::nullopt;
    std::optional<QString> contentPath = std::nullopt;
    std::optional<bool> isConnecting = std::nullopt;
    std::optional<bool> isLoadingFile = std::nullopt;
    std::optional<bool> fileReadFailed = std::nullopt;
    std::optional<QString> error = std::nullopt;
    std::optional<QStringList> terminalOutput = std::nullopt;
    std::optional<bool> terminalConnected = std::nullopt;
    // Wins over `error`.
    bool clearError = false;
  };

  // A field left out keeps its value; only `clearError` sets one back to none.
  WorkspaceState copyWith(const Changes& changes) const;

  // Whether the editor's text, loaded for currentFilePath, may be saved under it now.
  bool canSaveCurrentFile() const;
};

}  // namespace varnel::workspace
