/*
 * Asks for one CSS declaration through two text fields and hands it back as a trimmed pair. An
 * edit in either field runs updateApply(), which decides whether Apply can be pressed, and the
 * button box turns Apply and Cancel into the dialog's accept and reject. declaration() goes by the
 * dialog's result, so it is to be called once the dialog has closed.
 */
#include "varnel/devtools/inline_style_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/devtools/panel_kit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel::devtools {

InlineStyleDialog::InlineStyleDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("devtools-inline-style-dialog"));
  setWindowTitle(QStringLiteral("Add inline style"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 20, 22, 16);
  column->setSpacing(12);
  column->addWidget(kit::label(QStringLiteral("Add inline style"), 18, QFont::DemiBold, this));
  auto* form = new QFormLayout();
  property_ = new QLineEdit(this);
  property_->setObjectName(QStringLiteral("devtools-style-property"));
  property_->setPlaceholderText(QStringLiteral("padding"));
  form->addRow(kit::label(QStringLiteral("CSS property"), 13, QFont::Normal, this), property_);
  value_ = new QLineEdit(this);
  value_->setObjectName(QStringLiteral("devtools-style-value"));
  value_->setPlaceholderText(QStringLiteral("16px"));
  form->addRow(kit::label(QStringLiteral("Value"), 13, QFont::Normal, this), value_);
  column->addLayout(form);
  column->addWidget(
      kit::mutedLabel(QStringLiteral("Applies to the current page until it reloads."), 12, this));
  auto* buttons = new QDialogButtonBox(this);
  cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  apply_ = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
  // Enter in a field presses the default button, and a disabled button ignores it, so Enter cannot
  // apply a half-filled form.
  apply_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  connect(property_, &QLineEdit::textChanged, this, &InlineStyleDialog::updateApply);
  connect(value_, &QLineEdit::textChanged, this, &InlineStyleDialog::updateApply);
  // Sets the starting state: no textChanged has fired yet, and Apply would otherwise start enabled
  // over two empty fields.
  updateApply();
  browser::page_kit::dressAsPanel(this);
}

std::optional<std::pair<QString, QString>> InlineStyleDialog::declaration() const {
  // The result is Rejected until accept() runs, so a dialog still open for the first time gives
  // nothing, just like a cancelled one.
  if (result() != QDialog::Accepted) return std::nullopt;
  return std::pair{property_->text().trimmed(), value_->text().trimmed()};
}

void InlineStyleDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  property_->setFocus(Qt::OtherFocusReason);
}

void InlineStyleDialog::updateApply() {
  // Tests the trimmed text, as declaration() returns it: a value of three spaces counts as empty
  // and keeps Apply off.
  apply_->setEnabled(!property_->text().trimmed().isEmpty() && !value_->text().trimmed().isEmpty());
}

}  // namespace varnel::devtools
