#pragma once

#include "varnel_core/workspace_records.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace varnel::workspace {

// The explorer's rows: every listed entry in the order of the list, one flat list whatever is
// expanded, with the expanded directories and the current file marked.
class ExplorerModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { PathRole = Qt::UserRole + 1, DirectoryRole, ExpandedRole, CurrentRole };

  explicit ExplorerModel(QObject* parent = nullptr);

  void setFiles(const QList<WorkspaceFile>& files);
  void setCurrentPath(const std::optional<QString>& path);
  // Adds the directory to the expanded set, or takes it out; answers whether it is expanded now.
  bool toggleExpanded(const QString& path);
  const QSet<QString>& expanded() const { return expanded_; }
  const WorkspaceFile& entry(int row) const { return files_.at(row); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  void changedRow(const QString& path);

  QList<WorkspaceFile> files_;
  std::optional<QString> currentPath_;
  QSet<QString> expanded_;
};

}  // namespace varnel::workspace
