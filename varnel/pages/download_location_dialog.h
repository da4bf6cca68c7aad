#pragma once

#include <QDialog>

class QLineEdit;

namespace varnel::pages {

// Asks for the folder downloads are saved in. The folder is not checked here: the download manager
// decides how a relative or unusable folder is resolved.
class DownloadLocationDialog : public QDialog {
  Q_OBJECT

 public:
  DownloadLocationDialog(const QString& folder, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  // The trimmed folder, or "Downloads" when nothing is left.
  QString chosenFolder() const;

 private:
  QLineEdit* field_;
};

}  // namespace varnel::pages
