/*
 * Fixes the expected results of the workspace view's small rules: icon per path, row indent and
 * name, the width threshold, when the editor may save, and how copyWith merges changes into a
 * state. Each test calls the rules directly with literal inputs, so no widget or backend is
 * involved.
 */
#include "varnel/workspace/workspace_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace varnel::workspace;
using varnel::WorkspaceFile;

// The directory flag beats the extension, so the folder "/w/lib.json" gets no braces, and "App.TS"
// shows that letter case does not matter. "/w/v1.js/Makefile" stays a plain file because ".js"
// counts only at the end of the path.
TEST(WorkspaceRules, TheTypeIconLooksAtTheWholePath) {
  const struct {
    const char* path;
    bool directory;
    WorkspaceIcon icon;
  } cases[] = {
      {"/w/src", true, WorkspaceIcon::folder},           {"/w/main.dart", false, WorkspaceIcon::code},
      {"/w/App.TS", false, WorkspaceIcon::script},       {"/w/index.js", false, WorkspaceIcon::script},
      {"/w/package.json", false, WorkspaceIcon::braces}, {"/w/README.md", false, WorkspaceIcon::document},
      {"/w/ci.yml", false, WorkspaceIcon::settings},     {"/w/ci.yaml", false, WorkspaceIcon::settings},
      {"/w/notes.txt", false, WorkspaceIcon::file},      {"/w/v1.js/Makefile", false, WorkspaceIcon::file},
      {"/w/Makefile", false, WorkspaceIcon::file},       {"/w/lib.json", true, WorkspaceIcon::folder},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workspaceIcon({QString::fromUtf8(c.path), c.directory}), c.icon) << c.path;
  }
}

TEST(WorkspaceRules, RowsAreIndentedByTheirSlashesAndNamedByTheirLastSegment) {
  EXPECT_EQ(explorerIndent(QStringLiteral("a")), 8);
  // The indent is 8 plus 16 per slash: one slash gives 24, and the five in the next path give 8 +
  // 80 = 88.
  EXPECT_EQ(explorerIndent(QStringLiteral("/a")), 24);
  EXPECT_EQ(explorerIndent(QStringLiteral("/home/user/project/src/app")), 88);
  EXPECT_EQ(entryName(QStringLiteral("/home/user/main.dart")), "main.dart");
  EXPECT_EQ(entryName(QStringLiteral("plain")), "plain");
  EXPECT_FALSE(isWideWorkspace(599));
  EXPECT_TRUE(isWideWorkspace(600));
}

TEST(WorkspaceRules, SavingNeedsTheEditorsTextToBelongToTheCurrentFile) {
  WorkspaceState loaded;
  loaded.currentFilePath = QStringLiteral("/a");
  loaded.contentPath = QStringLiteral("/a");
  const std::optional<QString> a = QStringLiteral("/a");
  EXPECT_TRUE(editorCanSave(loaded, a));
  EXPECT_FALSE(editorCanSave(loaded, QStringLiteral("/b"))) << "the editor holds another file's text";
  EXPECT_FALSE(editorCanSave(loaded, std::nullopt));
  EXPECT_FALSE(editorCanSave(loaded.copyWith({.isLoadingFile = true}), a));
  EXPECT_FALSE(editorCanSave(loaded.copyWith({.fileReadFailed = true}), a));
  // Only the selection moves to "/b" here; contentPath stays "/a", so the text still belongs to
  // the file that was open before.
  EXPECT_FALSE(editorCanSave(loaded.copyWith({.currentFilePath = QStringLiteral("/b")}), a));
}

TEST(WorkspaceRules, CopyWithKeepsLeftOutFieldsAndClearErrorWins) {
  WorkspaceState state;
  state.error = QStringLiteral("old");
  state.currentFilePath = QStringLiteral("/f");
  // Both fields are set in one call on purpose: clearError has to win over the new message.
  const WorkspaceState next = state.copyWith({.error = QStringLiteral("new"), .clearError = true});
  EXPECT_FALSE(next.error.has_value());
  EXPECT_EQ(next.currentFilePath, QStringLiteral("/f"));
  EXPECT_EQ(state.copyWith({.error = QStringLiteral("new")}).error, QStringLiteral("new"));
  EXPECT_EQ(state.copyWith({}).error, QStringLiteral("old"));
}

}  // namespace
