/*
 * Lets the user edit a comma-separated host list as plain text. The constructor fills the field
 * with the text it is given, and Save and Cancel close the dialog through accept and reject.
 * Nothing is parsed or checked here, so a caller has to look at the dialog's result, then read
 * text() and validate it while the dialog still exists.
 */
#include "varnel/pages/settings/exceptions_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace varnel::pages {

ExceptionsDialog::ExceptionsDialog(const QString& hosts, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("settings-exceptions-dialog"));
  const QString title = QStringLiteral("Allow ads on these sites");
  setWindowTitle(title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(10);
  column->addWidget(browser::page_kit::plainLabel(title, 18, QFont::Bold, this));
  QLabel* label =
      browser::page_kit::plainLabel(QStringLiteral("Domains separated by commas"), 13, QFont::Medium, this);
  column->addWidget(label);
  field_ = new QPlainTextEdit(this);
  field_->setObjectName(QStringLiteral("settings-exceptions-field"));
  field_->setPlaceholderText(QStringLiteral("example.com"));
  field_->setPlainText(hosts);
  field_->setAccessibleName(label->text());
  field_->setMinimumWidth(340);
  // Room for three lines of text plus 16 pixels: with a line spacing of 17 this gives 3 * 17 + 16
  // = 67. A longer list scrolls inside the field.
  field_->setFixedHeight(QFontMetrics(field_->font()).lineSpacing() * 3 + 16);
  column->addWidget(field_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new browser::TextButton(QStringLiteral("Cancel"), this);
  auto* save = new browser::FilledButton(QStringLiteral("Save"), this);
  save->setObjectName(QStringLiteral("settings-exceptions-save"));
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  column->addLayout(buttons);
  save_ = save;
  connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(save, &QAbstractButton::clicked, this, &QDialog::accept);
  browser::page_kit::dressAsPanel(this);
}

// The text exactly as it stands in the field, with its spaces, line breaks and letter case.
QString ExceptionsDialog::text() const { return field_->toPlainText(); }

}  // namespace varnel::pages
