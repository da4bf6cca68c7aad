/*
 * Serves the listed files to a view as flat rows and tells it which rows to redraw. A changed
 * listing resets the model, while a change of the current or an expanded path only announces the
 * rows carrying that path. Both marks are kept by path rather than row number, so they survive a
 * reset and apply again wherever the path turns up.
 */
#include "varnel/workspace/explorer_model.h"

#include "varnel/workspace/workspace_rules.h"

#include <algorithm>
#include <utility>

namespace varnel::workspace {

namespace {

// Order counts, and lists of different length are unequal. Only the two fields compared here
// decide whether the rows are rebuilt.
bool sameFiles(const QList<WorkspaceFile>& a, const QList<WorkspaceFile>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const WorkspaceFile& x, const WorkspaceFile& y) {
                      return x.isDirectory == y.isDirectory && x.path == y.path;
                    });
}

}  // namespace

ExplorerModel::ExplorerModel(QObject* parent) : QAbstractListModel(parent) {}

void ExplorerModel::setFiles(const QList<WorkspaceFile>& files) {
  // Most state changes are terminal lines: the rows stay as they are then.
  if (sameFiles(files, files_)) return;
  beginResetModel();
  files_ = files;
  endResetModel();
}

void ExplorerModel::setCurrentPath(const std::optional<QString>& path) {
  if (path == currentPath_) return;
  // The new path is stored before any signal goes out, because a view may call data() in response.
  // The old row then reads as not current and the new one as current.
  const std::optional<QString> previous = std::exchange(currentPath_, path);
  if (previous) changedRow(*previous);
  if (path) changedRow(*path);
}

bool ExplorerModel::toggleExpanded(const QString& path) {
  const bool expanding = !expanded_.contains(path);
  if (expanding) {
    expanded_.insert(path);
  } else {
    expanded_.remove(path);
  }
  changedRow(path);
  return expanding;
}

// Does not stop at the first hit, so a path listed twice has both rows redrawn. A path not in the
// list emits nothing.
void ExplorerModel::changedRow(const QString& path) {
  for (qsizetype row = 0; row < files_.size(); ++row) {
    if (files_[row].path == path) {
      const QModelIndex at = index(static_cast<int>(row));
      emit dataChanged(at, at);
    }
  }
}

int ExplorerModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a row, and rows have no children in a flat list.
  return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

QVariant ExplorerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= files_.size()) return {};
  const WorkspaceFile& file = files_.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return entryName(file.path);
    // A row shows the entry's name, elided in a narrow explorer; its tooltip tells it whole, where it lies.
    case Qt::ToolTipRole:
    case PathRole:
      return file.path;
    case DirectoryRole:
      return file.isDirectory;
    case ExpandedRole:
      return expanded_.contains(file.path);
    case CurrentRole:
      // With no current file the optional is empty and equals no path, so no row is marked.
      return currentPath_ == file.path;
    default:
      return {};
  }
}

}  // namespace varnel::workspace
