#include "varnel/pages/download_location_dialog.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel::pages {

DownloadLocationDialog::DownloadLocationDialog(const QString& folder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("download-location-dialog"));
  setWindowTitle(QStringLiteral("Download location"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(
      browser::page_kit::plainLabel(QStringLiteral("Download location"), 18, QFont::Bold, this));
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
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
  save->setObjectName(QStringLiteral("download-location-save"));
  save->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  setMinimumWidth(400);
  field_->setFocus();
}

QString DownloadLocationDialog::chosenFolder() const {
  const QString folder = field_->text().trimmed();
  return folder.isEmpty() ? QStringLiteral("Downloads") : folder;
}

}  // namespace varnel::pages
