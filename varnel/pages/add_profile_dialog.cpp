/*
 * Collects a name and a private flag, and closes with acceptance only once the name has some text.
 * The caller runs the dialog and, if it was accepted, asks for the profile; nothing is stored
 * here.
 */
#include "varnel/pages/add_profile_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_core/millis_id.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel::pages {

AddProfileDialog::AddProfileDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("add-profile-dialog"));
  setWindowTitle(QStringLiteral("Add Profile"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(browser::page_kit::plainLabel(windowTitle(), 18, QFont::Bold, this));
  auto* form = new QFormLayout;
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("profile-name-field"));
  form->addRow(QStringLiteral("Profile Name"), name_);
  column->addLayout(form);
  private_ = new QCheckBox(QStringLiteral("Private Profile"), this);
  private_->setObjectName(QStringLiteral("profile-private"));
  column->addWidget(private_);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* add = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
  add->setObjectName(QStringLiteral("profile-add"));
  add->setDefault(true);
  // `accept` is virtual, so this connection reaches the override below and its check on the name,
  // also when Enter presses the default button.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  setMinimumWidth(340);
  browser::page_kit::dressAsPanel(this);
  name_->setFocus();
}

void AddProfileDialog::accept() {
  // Returning without calling the base leaves the dialog open. The name is not trimmed, so a
  // single space passes.
  if (name_->text().isEmpty()) return;
  QDialog::accept();
}

// Each call makes a new id, so two calls describe two different profiles; call once and keep the
// result.
BrowserProfile AddProfileDialog::profile() const {
  return {newMillisId(), name_->text(), private_->isChecked()};
}

}  // namespace varnel::pages
