#pragma once

#include "varnel/services/automation_profile.h"
#include "varnel/services/local_form_field.h"
#include "varnel/services/reviewed_form_values.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

// What the local form assistant needs of the browser page: whether it is still shown, the agent's
// session check, scripts in a tab, short messages, the assistant, and the dialogs the user answers.
// The browser page implements it; tests fake it.
class LocalFormHost {
 public:
  virtual ~LocalFormHost() = default;

  // False once the browser page is gone.
  virtual bool mounted() const = 0;
  // Returns while the agent task of `session` may go on; raises "Task stopped." and its kin otherwise.
  virtual void checkAgentSession(quint64 session) = 0;
  // The script's value in the isolated world as one layer of JSON text, "Error: " and why on a failure,
  // or nothing without a live view. Never raises.
  virtual QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) = 0;
  virtual void showSnack(const QString& text) = 0;
  // Shows the assistant: the side panel or the sheet.
  virtual void openAi() = 0;

  // The form review: the values the user allowed to be filled once, or nothing when dismissed.
  virtual QCoro::Task<std::optional<services::ReviewedFormValues>> reviewForm(
      QString origin, QList<services::LocalFormField> fields, QList<services::ManualFormField> manualFields,
      QList<services::AutomationProfile> profiles) = 0;
  // "Check the filled form" with `text`; true only when `offerSave` showed "Save details…" and the user
  // chose it.
  virtual QCoro::Task<bool> confirmFilledForm(QString text, bool offerSave) = 0;
  // "Save these details?"; true only for "Save on this device".
  virtual QCoro::Task<bool> confirmSaveDetails() = 0;
};

}  // namespace varnel::browser
