#pragma once

#include "webview_windows/script_dialog.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

namespace varnel::browser {

// A page's alert, confirm or prompt as a panel of the browser's own: who asks ("a.example says"), the
// page's message as plain text, for a prompt a field holding the page's starting text, and "OK" (with
// "Cancel" for a question). Escape, Cancel and a closed tab dismiss it.
class ScriptDialogPanel : public QDialog {
  Q_OBJECT

 public:
  ScriptDialogPanel(const webview_windows::ScriptDialog& dialog, QWidget* parent);

  // Shows the panel over `parent` and gives the user's answer; dismissed when `parent` is gone.
  static QCoro::Task<webview_windows::ScriptDialogAnswer> ask(QPointer<QWidget> parent,
                                                              webview_windows::ScriptDialog dialog);

  // Who asks, as the title says it.
  static QString askerOf(const QString& url);

  QLineEdit* field() const { return field_; }
  QPushButton* okButton() const { return ok_; }

 private:
  QLineEdit* field_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace varnel::browser
