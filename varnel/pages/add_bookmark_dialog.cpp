/*
 * Shows three text fields, filled from the bookmark being edited or left blank for a new one, and
 * turns them back into a bookmark on request. Save and Cancel only close the dialog with a result;
 * the caller then asks for the bookmark and stores it.
 */
#include "varnel/pages/add_bookmark_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel_core/millis_id.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel::pages {

// The argument is moved into the member first, so the body has to read `editing_`, as `editing` no
// longer holds its texts.
AddBookmarkDialog::AddBookmarkDialog(std::optional<Bookmark> editing, QWidget* parent)
    : QDialog(parent), editing_(std::move(editing)) {
  setObjectName(QStringLiteral("add-bookmark-dialog"));
  setWindowTitle(editing_ ? QStringLiteral("Edit Bookmark") : QStringLiteral("Add Bookmark"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(browser::page_kit::dialogTitle(windowTitle(), this));
  auto* form = new QFormLayout;
  title_ = new QLineEdit(editing_ ? editing_->title : QString(), this);
  title_->setObjectName(QStringLiteral("bookmark-title-field"));
  url_ = new QLineEdit(editing_ ? editing_->url : QString(), this);
  url_->setObjectName(QStringLiteral("bookmark-url-field"));
  folder_ = new QLineEdit(editing_ ? editing_->folderId.value_or(QString()) : QString(), this);
  folder_->setObjectName(QStringLiteral("bookmark-folder-field"));
  form->addRow(QStringLiteral("Title"), title_);
  form->addRow(QStringLiteral("URL"), url_);
  form->addRow(QStringLiteral("Folder (optional)"), folder_);
  column->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
  save->setObjectName(QStringLiteral("bookmark-save"));
  save->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  setMinimumWidth(380);
  browser::page_kit::dressAsPanel(this);
  title_->setFocus();
}

Bookmark AddBookmarkDialog::bookmark() const {
  Bookmark bookmark;
  // An edit keeps the old id and creation time, so it still stands for the same bookmark. For a
  // new one each call takes a fresh id and time: call once and keep the result.
  bookmark.id = editing_ ? editing_->id : newMillisId();
  bookmark.url = url_->text();
  // Only a truly empty title is replaced: with the address "example.com" it becomes "example.com",
  // while a single space stays as the title.
  bookmark.title = title_->text().isEmpty() ? url_->text() : title_->text();
  if (!folder_->text().isEmpty()) bookmark.folderId = folder_->text();
  bookmark.createdAt = editing_ ? editing_->createdAt : foundation::Time::now();
  return bookmark;
}

}  // namespace varnel::pages
