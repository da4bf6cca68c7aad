/*
 * Asks for a folder through Qt's file dialog, tests a folder by creating a file in it, and offers
 * both through a provider so that another chooser can be substituted.
 */
#include "varnel/pages/settings/folder_chooser.h"

#include "varnel_design/kit/open_dialog.h"
#include "varnel_platform/known_folders.h"

#include <QFileDialog>
#include <QPointer>
#include <QTemporaryFile>

namespace varnel::pages {

QCoro::Task<std::optional<QString>> DialogFolderChooser::choose(QWidget* parent, QString title) {
  QPointer<QFileDialog> dialog = new QFileDialog(parent, title);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setDirectory(platform::pickerStartFolder(platform::PickerFolder::downloads));
  const int answer = co_await design::openDialog(dialog);
  std::optional<QString> chosen;
  // The dialog is a child of `parent` and may be destroyed with it during the wait. The pointer is
  // then null and the result stays empty, as after a cancel.
  if (dialog) {
    if (answer == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
      chosen = dialog->selectedFiles().front();
    dialog->deleteLater();
  }
  co_return chosen;
}

bool DialogFolderChooser::isWritable(const QString& folder) {
  // Permission bits say nothing about read-only mounts or access lists: try a real file.
  QTemporaryFile probe(folder + QStringLiteral("/.varnel-write-check-XXXXXX"));
  // The probe file is removed when it goes out of scope, so a successful check leaves nothing
  // behind.
  return probe.open();
}

const foundation::Provider<std::shared_ptr<FolderChooser>> folderChooserProvider(
    QStringLiteral("folderChooserProvider"), [](foundation::Ref&) -> std::shared_ptr<FolderChooser> {
      return std::make_shared<DialogFolderChooser>();
    });

}  // namespace varnel::pages
