#pragma once

#include <QDialog>

class QAbstractButton;
class QPlainTextEdit;

namespace varnel::pages {

// The hosts where ads are allowed, as one comma-separated text; accepted by "Save".
class ExceptionsDialog : public QDialog {
  Q_OBJECT

 public:
  ExceptionsDialog(const QString& hosts, QWidget* parent);

  QString text() const;
  QPlainTextEdit* field() const { return field_; }
  QAbstractButton* saveButton() const { return save_; }

 private:
  QPlainTextEdit* field_;
  QAbstractButton* save_;
};

}  // namespace varnel::pages
