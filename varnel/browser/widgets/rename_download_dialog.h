#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace varnel::browser {

// "Rename download": a field with the stored name, its part before the extension selected. Saving asks
// `onRename`, which decides whether the name is valid; success closes the dialog, failure keeps it open
// with one sentence under the field. While a save runs, nothing can be edited and the dialog cannot be
// dismissed.
class RenameDownloadDialog : public QDialog {
  Q_OBJECT

 public:
  using OnRename = std::function<QCoro::Task<bool>(const QString& name)>;

  static inline const QString kFailureText =
      QStringLiteral("Couldn\u2019t rename this file. Check the name and whether it already exists.");

  RenameDownloadDialog(const QString& initialName, OnRename onRename, QWidget* parent = nullptr);

  // How much of the name is selected at first: all of it up to its last dot, unless that dot starts
  // the name.
  static qsizetype stemLength(const QString& name);

  bool saving() const { return saving_; }
  QString errorText() const;
  QLineEdit* field() const { return field_; }
  QPushButton* renameButton() const { return rename_; }
  QPushButton* cancelButton() const { return cancel_; }

  void save();

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  static QCoro::Task<void> runSave(QPointer<RenameDownloadDialog> self, OnRename onRename, QString name);
  void setSaving(bool saving);

  OnRename onRename_;
  QLineEdit* field_;
  QLabel* error_;
  QPushButton* cancel_;
  QPushButton* rename_;
  bool saving_ = false;
};

}  // namespace varnel::browser
