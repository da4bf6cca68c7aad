#pragma once

#include "varnel/workspace/workspace_state.h"

#include <QWidget>

#include <memory>

class QLabel;
class QListView;
class QModelIndex;
class QStackedLayout;

namespace varnel::workspace {

class ExplorerModel;
class WorkspaceNotifier;

// The listed files and directories of the backend host. Its expanded directories live as long as it
// does; collapsing one only turns its arrow, the entries listed under it stay.
class FileExplorer : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 28;

  FileExplorer(std::shared_ptr<WorkspaceNotifier> notifier, QWidget* parent = nullptr);

  void setState(const WorkspaceState& state);

  ExplorerModel* model() const { return model_; }
  QListView* list() const { return list_; }
  // Taps the row as the user would.
  void activateRow(int row);

 private:
  void refresh();

  std::shared_ptr<WorkspaceNotifier> notifier_;
  ExplorerModel* model_;
  QListView* list_;
  QLabel* empty_;
  QStackedLayout* body_;
};

}  // namespace varnel::workspace
