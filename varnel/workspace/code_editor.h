#pragma once

#include "varnel/workspace/workspace_state.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace varnel::workspace {

class WorkspaceButton;
class WorkspaceNotifier;

// The current file, editable, with its colouring. The text is put in only when another file's text
// becomes current: reading or saving the same file again leaves the user's edits alone. Save writes
// the text only under the path it was loaded for.
class CodeEditor : public QWidget {
  Q_OBJECT

 public:
  CodeEditor(std::shared_ptr<WorkspaceNotifier> notifier, std::function<void()> askAi,
             QWidget* parent = nullptr);

  void setState(const WorkspaceState& state);

  QPlainTextEdit* textEdit() const { return edit_; }
  WorkspaceButton* saveButton() const { return save_; }
  // The path whose text the editor holds.
  const std::optional<QString>& loadedPath() const { return loadedPath_; }

 private:
  void save();

  std::shared_ptr<WorkspaceNotifier> notifier_;
  std::optional<QString> loadedPath_;
  QStackedLayout* outer_;
  QWidget* placeholder_;
  QWidget* fileView_;
  QLabel* fileName_;
  WorkspaceButton* save_;
  QStackedLayout* body_;
  QWidget* progress_;
  QLabel* error_;
  QPlainTextEdit* edit_;
};

}  // namespace varnel::workspace
