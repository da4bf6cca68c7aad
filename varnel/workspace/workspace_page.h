#pragma once

#include "foundation/subscription.h"
#include "varnel/workspace/workspace_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QBoxLayout;
class QFrame;
class QLabel;
class QStackedLayout;

namespace varnel::design {
class IconButton;
}

namespace varnel::workspace {

class CodeEditor;
class FileExplorer;
class TerminalWidget;
class WorkspaceButton;
class WorkspaceNotifier;

// The remote code workspace: the connect button while there is no session, then the file explorer,
// the code editor and the terminal. Below 600 px of window width (the whole window, not the dock) the
// explorer sits above the editor, from 600 px beside it; the terminal keeps 200 px at the bottom.
class WorkspacePage : public QWidget {
  Q_OBJECT

 public:
  WorkspacePage(std::shared_ptr<WorkspaceNotifier> notifier, std::function<void()> askAi,
                QWidget* parent = nullptr);
  ~WorkspacePage() override;

  FileExplorer* explorer() const { return explorer_; }
  CodeEditor* editor() const { return editor_; }
  TerminalWidget* terminal() const { return terminal_; }
  WorkspaceButton* connectButton() const { return connect_; }
  QLabel* connectError() const { return connectError_; }
  bool isWide() const { return wide_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildConnectView();
  void apply(const WorkspaceState& state);
  void buildSession();
  void dropSession();
  void arrange();

  std::shared_ptr<WorkspaceNotifier> notifier_;
  std::function<void()> askAi_;
  foundation::Subscription subscription_;
  QPointer<QWidget> watchedWindow_;
  bool wide_ = true;

  QLabel* badge_;
  design::IconButton* disconnect_;
  QStackedLayout* body_;
  QWidget* connectView_;
  QLabel* connectError_;
  WorkspaceButton* connect_;
  QWidget* session_ = nullptr;
  QBoxLayout* split_ = nullptr;
  QFrame* splitDivider_ = nullptr;
  FileExplorer* explorer_ = nullptr;
  CodeEditor* editor_ = nullptr;
  TerminalWidget* terminal_ = nullptr;
};

}  // namespace varnel::workspace
