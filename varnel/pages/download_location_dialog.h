#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace varnel::pages {

// Asks for the folder downloads are saved in. Saving asks the page to check the folder first: the
// dialog closes once the page confirms it, and shows why when the page refuses it.
class DownloadLocationDialog : public QDialog {
  Q_OBJECT

 public:
  DownloadLocationDialog(const QString& folder, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  // The trimmed folder, or "Downloads" when nothing is left.
  QString chosenFolder() const;

  // Save and Enter: asks for the check instead of closing.
  void accept() override;
  void confirm() { QDialog::accept(); }
  void refuse(const QString& reason);

 signals:
  void saveRequested();

 private:
  QLineEdit* field_;
  QLabel* refusal_;
};

}  // namespace varnel::pages
