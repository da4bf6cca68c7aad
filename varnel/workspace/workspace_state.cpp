/*
 * Lays a set of changes over a copy of the state, and decides from its paths and flags whether the
 * loaded text may be saved.
 */
#include "varnel/workspace/workspace_state.h"

namespace varnel::workspace {

WorkspaceState WorkspaceState::copyWith(const Changes& changes) const {
  WorkspaceState next = *this;
  if (changes.connection) next.connection = changes.connection;
  // A set optional counts whatever it holds, so an empty list here does empty the files.
  if (changes.files) next.files = *changes.files;
  if (changes.currentFilePath) next.currentFilePath = changes.currentFilePath;
  if (changes.currentFileContent) next.currentFileContent = changes.currentFileContent;
  if (changes.contentPath) next.contentPath = changes.contentPath;
  if (changes.isConnecting) next.isConnecting = *changes.isConnecting;
  if (changes.isLoadingFile) next.isLoadingFile = *changes.isLoadingFile;
  if (changes.fileReadFailed) next.fileReadFailed = *changes.fileReadFailed;
  if (changes.error) next.error = changes.error;
  if (changes.terminalOutput) next.terminalOutput = *changes.terminalOutput;
  if (changes.terminalConnected) next.terminalConnected = *changes.terminalConnected;
  // Has to come after the error assignment above, or a new error given together with clearError
  // would survive.
  if (changes.clearError) next.error.reset();
  return next;
}

bool WorkspaceState::canSaveCurrentFile() const {
  // The first test matters: two empty optionals compare equal, so without it a state with no file
  // at all could pass.
  return currentFilePath && contentPath == currentFilePath && !isLoadingFile && !fileReadFailed;
}

}  // namespace varnel::workspace
