#pragma once

#include <QDialog>

class QAbstractButton;

namespace varnel::pages {

// A settings question: accepted by its confirming button, rejected by "Cancel".
class SettingsConfirmDialog : public QDialog {
  Q_OBJECT

 public:
  SettingsConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel,
                        QWidget* parent);

  QAbstractButton* cancelButton() const { return cancel_; }
  QAbstractButton* confirmButton() const { return confirm_; }

 private:
  QAbstractButton* cancel_;
  QAbstractButton* confirm_;
};

}  // namespace varnel::pages
