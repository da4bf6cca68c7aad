/*
 * Asks for a download folder and stays open while the answer is checked elsewhere. Saving emits
 * saveRequested; whoever listens then calls confirm, which closes the dialog, or refuse, which
 * shows the reason and lets the user try again. This can repeat until a folder is taken or the
 * dialog is cancelled.
 */
#include "varnel/pages/download_location_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel::pages {

DownloadLocationDialog::DownloadLocationDialog(const QString& folder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("download-location-dialog"));
  setWindowTitle(QStringLiteral("Download location"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(browser::page_kit::dialogTitle(windowTitle(), this));
  QLabel* text = browser::page_kit::plainLabel(
      QStringLiteral(
          "Enter the folder where downloads are saved. Leave a relative name (e.g. \"Downloads\") to use "
          "the app folder."),
      13, QFont::Normal, this);
  text->setWordWrap(true);
  column->addWidget(text);
  field_ = new QLineEdit(folder, this);
  field_->setObjectName(QStringLiteral("download-location-field"));
  field_->setPlaceholderText(QStringLiteral("Downloads"));
  column->addWidget(field_);
  // Starts empty and hidden, and a hidden label takes no room in the layout until refuse fills it.
  refusal_ = browser::page_kit::plainLabel(QString(), 13, QFont::Normal, this);
  refusal_->setObjectName(QStringLiteral("download-location-refusal"));
  refusal_->setWordWrap(true);
  QPalette warning = refusal_->palette();
  warning.setColor(QPalette::WindowText, browser::page_kit::error(this));
  refusal_->setPalette(warning);
  refusal_->hide();
  column->addWidget(refusal_);
  // An old refusal goes as soon as the user types. textEdited does not fire for text set by code.
  connect(field_, &QLineEdit::textEdited, refusal_, &QWidget::hide);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
  save->setObjectName(QStringLiteral("download-location-save"));
  save->setDefault(true);
  // Reaches the override below through the virtual call, so Save does not close the dialog.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  setMinimumWidth(400);
  browser::page_kit::dressAsPanel(this);
  field_->setFocus();
}

void DownloadLocationDialog::accept() { emit saveRequested(); }

void DownloadLocationDialog::refuse(const QString& reason) {
  refusal_->setText(reason);
  refusal_->show();
  // Grown to the reason's wrapped lines: left to itself the dialog keeps its size and squeezes them.
  adjustSize();
  // Puts the cursor back in the field, ready for a correction.
  field_->setFocus();
}

QString DownloadLocationDialog::chosenFolder() const {
  const QString folder = field_->text().trimmed();
  // A field holding only spaces gives the same folder as an empty one.
  return folder.isEmpty() ? QStringLiteral("Downloads") : folder;
}

}  // namespace varnel::pages
