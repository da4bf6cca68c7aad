#pragma once

#include "foundation/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace varnel::pages {

// Asks the user for a folder and checks that files can be written into one; tests put a fake in
// place, since the desktop's picker needs a person and CI runs as root, where permission bits stop
// nothing.
class FolderChooser {
 public:
  virtual ~FolderChooser() = default;
  // The chosen folder, or none when the user cancelled.
  virtual QCoro::Task<std::optional<QString>> choose(QWidget* parent, QString title) = 0;
  virtual bool isWritable(const QString& folder) = 0;
};

// The desktop's folder picker, opened window-modal.
class DialogFolderChooser : public FolderChooser {
 public:
  QCoro::Task<std::optional<QString>> choose(QWidget* parent, QString title) override;
  bool isWritable(const QString& folder) override;
};

extern const foundation::Provider<std::shared_ptr<FolderChooser>> folderChooserProvider;

}  // namespace varnel::pages
