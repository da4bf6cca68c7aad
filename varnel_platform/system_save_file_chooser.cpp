/*
 * Asks the user where to save a file without blocking the caller's thread: the dialog is set up
 * and opened, and the coroutine waits on a completion that the dialog's signals settle through the
 * event loop. Both the dialog's finish and its destruction lead to an answer, so the wait can also
 * end when a parent window takes the dialog down with it. Nullopt means that no file was chosen.
 */
#include "varnel_platform/system_save_file_chooser.h"

#include "foundation/async/completion.h"
#include "varnel_platform/known_folders.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

namespace varnel::platform {

namespace {

// Extensions come without a dot: "png" and "jpg" give "PNG, JPG (*.png *.jpg)".
QString nameFilter(const QStringList& extensions) {
  QStringList patterns;
  for (const QString& extension : extensions) {
    patterns.append(QStringLiteral("*.") + extension);
  }
  return QStringLiteral("%1 (%2)").arg(extensions.join(QStringLiteral(", ")).toUpper(), patterns.join(' '));
}

}  // namespace

QCoro::Task<std::optional<QString>> SystemSaveFileChooser::chooseSaveFile(SaveFileRequest request) {
  const QString folder = pickerStartFolder(PickerFolder::documents);
  auto* dialog = new QFileDialog(QApplication::activeWindow(), request.title,
                                 QDir(folder).filePath(request.suggestedName));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setWindowModality(Qt::WindowModal);
  if (!request.extensions.isEmpty()) {
    dialog->setNameFilter(nameFilter(request.extensions));
    dialog->setDefaultSuffix(request.extensions.first());
  }
  const foundation::async::Completion<std::optional<QString>> chosen;
  // The answer arrives on a later turn of the event loop, outside the dialog's own signal.
  const auto later = [chosen](std::optional<QString> path) {
    QTimer::singleShot(0, [chosen, path] { chosen.complete(path); });
  };
  QObject::connect(dialog, &QDialog::finished, dialog, [later, dialog](int result) {
    const QStringList files = dialog->selectedFiles();
    later(result == QDialog::Accepted && !files.isEmpty() ? std::optional(files.first()) : std::nullopt);
  });
  // On a normal close, finished comes before the dialog is deleted, so the user's answer is queued
  // ahead of this nullopt.
  QObject::connect(dialog, &QObject::destroyed, [later] { later(std::nullopt); });
  dialog->open();
  co_return co_await chosen.wait();
}

}  // namespace varnel::platform
