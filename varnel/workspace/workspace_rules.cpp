/*
 * Works out an explorer row's icon, indent and name, the layout choice and the save permission
 * from the values passed in, without keeping any state.
 */
#include "varnel/workspace/workspace_rules.h"

namespace varnel::workspace {

WorkspaceIcon workspaceIcon(const WorkspaceFile& entry) {
  if (entry.isDirectory) return WorkspaceIcon::folder;
  // Without a dot lastIndexOf gives -1 and mid(0) takes the whole path, so a top-level file named
  // "json" gets the braces icon.
  const QString kind = entry.path.mid(entry.path.lastIndexOf(u'.') + 1).toLower();
  if (kind == u"dart") return WorkspaceIcon::code;
  if (kind == u"ts" || kind == u"js") return WorkspaceIcon::script;
  if (kind == u"json") return WorkspaceIcon::braces;
  if (kind == u"md") return WorkspaceIcon::document;
  if (kind == u"yaml" || kind == u"yml") return WorkspaceIcon::settings;
  return WorkspaceIcon::file;
}

// "lib/src/main.dart" has two slashes: 8 + 16 * 2 = 40.
int explorerIndent(const QString& path) { return 8 + 16 * static_cast<int>(path.count(u'/')); }

QString entryName(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

bool isWideWorkspace(int windowWidth) { return windowWidth >= kWideWorkspaceFrom; }

bool editorCanSave(const WorkspaceState& state, const std::optional<QString>& editorPath) {
  return state.canSaveCurrentFile() && editorPath == state.currentFilePath;
}

}  // namespace varnel::workspace
