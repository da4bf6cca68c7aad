/*
 * Asks for a new name for a download and runs the rename through the callback it was given. `save`
 * locks the dialog and starts `runSave`, which awaits the callback, unlocks the dialog and then
 * either accepts it or shows the error. `saving_` is the state they share: while it is set,
 * `save`, `reject` and `closeEvent` all turn the user away.
 */
#include "varnel/browser/widgets/rename_download_dialog.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel::browser {

RenameDownloadDialog::RenameDownloadDialog(const QString& initialName, OnRename onRename, QWidget* parent)
    : QDialog(parent), onRename_(std::move(onRename)) {
  setObjectName(QStringLiteral("rename-download-dialog"));
  setWindowTitle(QStringLiteral("Rename download"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(page_kit::dialogTitle(QStringLiteral("Rename download"), this));

  auto* label = new QLabel(QStringLiteral("File name"), this);
  label->setTextFormat(Qt::PlainText);
  field_ = new QLineEdit(initialName, this);
  field_->setObjectName(QStringLiteral("rename-download-field"));
  field_->setAccessibleName(QStringLiteral("File name"));
  label->setBuddy(field_);
  column->addWidget(label);
  column->addWidget(field_);

  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("rename-download-error"));
  error_->setTextFormat(Qt::PlainText);
  error_->setWordWrap(true);
  // Caps the message at three lines: with a line spacing of 16 that is 50 pixels.
  error_->setMaximumHeight(error_->fontMetrics().lineSpacing() * 3 + 2);
  QPalette errorPalette = error_->palette();
  const bool dark = palette().color(QPalette::Window).lightness() < 128;
  errorPalette.setColor(QPalette::WindowText, QColor::fromRgba(dark ? 0xFFCF6679 : 0xFFB00020));
  error_->setPalette(errorPalette);
  error_->hide();
  column->addWidget(error_);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  // Cancel would otherwise become the default on taking focus; this way Enter stays with Rename.
  cancel_->setAutoDefault(false);
  rename_ = new QPushButton(QStringLiteral("Rename"), this);
  rename_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(rename_);
  column->addLayout(buttons);

  connect(cancel_, &QPushButton::clicked, this, &RenameDownloadDialog::reject);
  connect(rename_, &QPushButton::clicked, this, &RenameDownloadDialog::save);
  page_kit::dressAsPanel(this);
}

void RenameDownloadDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  field_->setFocus(Qt::OtherFocusReason);
  field_->setSelection(0, static_cast<int>(stemLength(field_->text())));
}

// "report.tar.gz" gives 10 and selects "report.tar"; ".profile" has its last dot at 0 and is
// selected whole, like a name with no dot.
qsizetype RenameDownloadDialog::stemLength(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? dot : name.size();
}

// Asks `isHidden`, not `isVisible`, so the text is also reported while the dialog itself is not on
// screen.
QString RenameDownloadDialog::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

// The lock comes before the task is started, because a QCoro task runs at once up to its first
// real wait. A callback that finishes immediately would otherwise unlock first and leave the
// dialog locked for good.
void RenameDownloadDialog::save() {
  if (saving_) return;
  setSaving(true);
  error_->hide();
  foundation::spawn(runSave(this, onRename_, field_->text()), QStringLiteral("Renaming a download"));
}

// Static, with its own copies of the callback and the name, so it can outlast the dialog. After
// the wait `self` has to be checked before anything of the dialog is touched.
QCoro::Task<void> RenameDownloadDialog::runSave(QPointer<RenameDownloadDialog> self, OnRename onRename,
                                                QString name) {
  bool renamed = false;
  try {
    renamed = co_await onRename(name);
  } catch (const std::exception&) {
    renamed = false;
  }
  if (!self) co_return;
  self->setSaving(false);
  if (renamed) {
    self->accept();
    co_return;
  }
  self->error_->setText(kFailureText);
  self->error_->show();
}

void RenameDownloadDialog::setSaving(bool saving) {
  saving_ = saving;
  field_->setEnabled(!saving);
  cancel_->setEnabled(!saving);
  rename_->setEnabled(!saving);
  rename_->setText(saving ? QStringLiteral("Renaming\u2026") : QStringLiteral("Rename"));
}

void RenameDownloadDialog::reject() {
  if (saving_) return;
  QDialog::reject();
}

// Outside a save, QDialog's handler ends in `reject`, so closing the window counts as Cancel.
void RenameDownloadDialog::closeEvent(QCloseEvent* event) {
  if (saving_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace varnel::browser
