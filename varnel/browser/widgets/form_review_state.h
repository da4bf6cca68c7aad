#pragma once

#include "varnel/services/automation_profile.h"
#include "varnel/services/local_form_field.h"
#include "varnel/services/reviewed_form_values.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::browser {

using services::ManualFormField;

// One entry of the form chooser: "<label of its first field> · <count> fields".
struct FormChoice {
  QString formId{};
  QString text{};
};

// What the form review shows and decides, without widgets: the chosen form, the value of every field,
// the step (edit or review) and the error text. Values live only here and in the result.
class FormReviewState {
 public:
  static inline const QString kChooseForm = QStringLiteral("Choose the form to fill.");
  static inline const QString kRequiredMissing =
      QStringLiteral("Fill the required fields, or enter them manually on the page.");
  static inline const QString kNothingEntered = QStringLiteral("Enter at least one detail.");
  static inline const QString kUnsupported =
      QStringLiteral("A field contains unsupported sensitive details. Fill that field manually.");
  static constexpr qsizetype kMaxValueLength = 2000;

  // A page with only one form has it chosen at once.
  FormReviewState(QString origin, QList<services::LocalFormField> fields,
                  QList<ManualFormField> manualFields);

  const QString& origin() const { return origin_; }
  // One entry per form, in the order the page shows them.
  QList<FormChoice> formChoices() const;
  const std::optional<QString>& chosenFormId() const { return chosenFormId_; }
  // Values already entered stay, also those of other forms.
  void chooseForm(const QString& formId);

  // The fields of the chosen form, in page order; none while no form is chosen.
  QList<services::LocalFormField> fields() const;
  QString value(const QString& fieldId) const { return values_.value(fieldId); }
  void setValue(const QString& fieldId, const QString& value);
  // The option of a drop-down that stands for the field's current value, or -1.
  int selectedOption(const services::LocalFormField& field) const;

  // Saved details fill a field only when exactly one safe saved field has its key, and for a drop-down
  // only when that value is one of its options.
  void useProfile(const services::AutomationProfile& profile);

  // Checks the chosen form's values and moves to the review step, or sets the first failing message
  // and stays. The error text stays until a check passes.
  bool next();
  // Back to the edit step; the values stay.
  void edit() { reviewing_ = false; }
  bool reviewing() const { return reviewing_; }
  const std::optional<QString>& error() const { return error_; }

  // Where the chosen form submits to.
  QString destination() const;
  // The labels of the manual fields of the chosen form; every one while no form is chosen.
  QStringList manualLabels() const;

  // The chosen form's fields whose value is not blank, values exactly as entered.
  QMap<QString, QString> selectedValues() const;
  services::ReviewedFormValues result() const;

 private:
  std::optional<QString> firstFailure() const;

  QString origin_;
  QList<services::LocalFormField> allFields_;
  QList<ManualFormField> manualFields_;
  QHash<QString, QString> values_;
  std::optional<QString> chosenFormId_;
  bool reviewing_ = false;
  std::optional<QString> error_;
};

}  // namespace varnel::browser
