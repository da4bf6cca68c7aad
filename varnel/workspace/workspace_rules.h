#pragma once

#include "varnel/workspace/workspace_state.h"

#include <QString>

#include <optional>

namespace varnel::workspace {

// Below this window width the explorer sits above the editor, from it beside it.
inline constexpr int kWideWorkspaceFrom = 600;
inline constexpr int kExplorerWidth = 250;
inline constexpr int kTerminalHeight = 200;

enum class WorkspaceIcon { folder, code, script, braces, document, settings, file };

// The icon of an explorer row. A file's kind is the lower-cased text after the last "." of its whole
// path, so a "." in a directory's name makes a file without one a plain file.
WorkspaceIcon workspaceIcon(const WorkspaceFile& entry);

// A row's left indentation: 8 plus 16 for every "/" of its path.
int explorerIndent(const QString& path);

// The text after the last "/" of a path.
QString entryName(const QString& path);

bool isWideWorkspace(int windowWidth);

// Whether the editor may save: it holds the text it loaded for the current file, and the state says
// that text still belongs to that file.
bool editorCanSave(const WorkspaceState& state, const std::optional<QString>& editorPath);

}  // namespace varnel::workspace
