#pragma once

#include "varnel/workspace/workspace_state.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPropertyAnimation;

namespace varnel::workspace {

class WorkspaceNotifier;

// The line-oriented terminal of the backend host: its lines, its status and one input line. Every
// change brings the newest line into view.
class TerminalWidget : public QWidget {
  Q_OBJECT

 public:
  TerminalWidget(std::shared_ptr<WorkspaceNotifier> notifier, QWidget* parent = nullptr);

  void setState(const WorkspaceState& state);
  // Sends the input line as the user's Enter does.
  void submit();

  QPlainTextEdit* output() const { return output_; }
  QLineEdit* input() const { return input_; }
  QLabel* status() const { return status_; }

 private:
  void scrollToEnd();

  std::shared_ptr<WorkspaceNotifier> notifier_;
  QWidget* dot_;
  QLabel* status_;
  QPlainTextEdit* output_;
  QLineEdit* input_;
  QPropertyAnimation* scroll_;
  QStringList shownLines_;
};

}  // namespace varnel::workspace
