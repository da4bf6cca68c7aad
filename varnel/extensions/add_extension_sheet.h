#pragma once

#include "varnel/extensions/extension_page_rules.h"
#include "varnel_core/extension_manifest.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace varnel::extensions {

// The form for a user's own extension: a name, an optional description, a site pattern (starting as
// "*") and a script. "Add extension" checks the rules in order and shows the first one broken; a valid
// form is handed to `add`, and the sheet reports `added` when it was taken, or says the extension
// exists already.
class AddExtensionSheet : public QWidget {
  Q_OBJECT

 public:
  using Add = std::function<QCoro::Task<bool>(ExtensionManifest manifest)>;

  explicit AddExtensionSheet(Add add, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QLineEdit* descriptionField() const { return description_; }
  QLineEdit* patternField() const { return pattern_; }
  QPlainTextEdit* scriptField() const { return script_; }
  QAbstractButton* addButton() const { return submit_; }
  // The error shown, empty when none.
  QString shownError() const;

 signals:
  void added(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* block(const QString& label, QWidget* field);
  // Six lines of the script at its text size.
  void fitScript();
  void submit();
  static QCoro::Task<> addAndReport(QPointer<AddExtensionSheet> self, Add add, ExtensionManifest manifest);

  Add add_;
  QLineEdit* name_;
  QLineEdit* description_;
  QLineEdit* pattern_;
  QPlainTextEdit* script_;
  QLabel* error_;
  QAbstractButton* submit_;
};

}  // namespace varnel::extensions
