#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/time.h"
#include "varnel/pages/research_time_pickers.h"
#include "varnel/services/automation_research_task.h"
#include "varnel/services/public_address.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace varnel::browser {
class OutlinedButton;
class FilledButton;
}  // namespace varnel::browser

namespace varnel::pages {

// Schedules a new research task or reschedules one: title, question, optional starting page and a due
// time chosen as a day and then a time of day. The form is checked only on "Save schedule", and a due
// time that has passed by then keeps the dialog open with "Choose a future time.". The task runs the
// agent with nobody watching, so its starting page is looked up then too: a page of this machine or the
// local network, or a name with no address, keeps the dialog open, with what was typed and the reason
// under the page's field. The dialog closes once the task is written; a write that fails keeps it open
// with what was typed and says why.
class ResearchEditorDialog : public QDialog {
  Q_OBJECT

 public:
  // Writes the task: why it could not be written, in the user's words, or nothing once it is.
  using Write = std::function<QCoro::Task<std::optional<QString>>(services::AutomationResearchTask task)>;

  // `resolve` finds the addresses of the starting page's host.
  ResearchEditorDialog(std::optional<services::AutomationResearchTask> task, ResearchTimePickers pickers,
                       services::HostResolver resolve, Write write, QWidget* parent = nullptr);

  QLineEdit* titleField() const { return title_; }
  QPlainTextEdit* requestField() const { return request_; }
  QLineEdit* urlField() const { return url_; }
  QAbstractButton* timeButton() const;
  QAbstractButton* saveButton() const;
  QLabel* errorLabel() const { return error_; }
  // The messages under the fields, empty when a field is fine.
  QString fieldError(QWidget* field) const;
  foundation::Time dueAt() const { return dueAt_; }

 private:
  QLabel* fieldErrorLabel(QWidget* field) const;
  void save();
  // Checks the task's starting page, then writes the task and closes; a refused page or a failed write
  // keeps the form as typed and says why.
  QCoro::Task<> submit(services::AutomationResearchTask task);
  // Nothing typed changes while the task is checked and written, so what is written is what was checked.
  void holdForm(bool held);
  QCoro::Task<> chooseTime();
  void showDueAt();

  std::optional<services::AutomationResearchTask> task_;
  ResearchTimePickers pickers_;
  services::HostResolver resolve_;
  Write write_;
  foundation::Time dueAt_;
  QWidget* form_;
  QLineEdit* title_;
  QPlainTextEdit* request_;
  QLineEdit* url_;
  QLabel* titleError_;
  QLabel* requestError_;
  QLabel* urlError_;
  browser::OutlinedButton* time_;
  browser::FilledButton* save_;
  QLabel* error_;
  // Where the keys were when the form was held.
  QPointer<QWidget> heldFocus_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
