/*
 * Keeps the values, chosen form, step and error of a form review, apart from any widget. The
 * fields of all forms stay in one list, and their values in a map by field id. fields() narrows
 * the list to the chosen form; the checks and the result both go through it. next() enters the
 * review only when firstFailure finds nothing, and result() then gathers the values that are not
 * blank.
 */
#include "varnel/browser/widgets/form_review_state.h"

#include <algorithm>

namespace varnel::browser {

using services::AutomationFormField;
using services::LocalFormField;

namespace {

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace

// Each field gets an entry in the map, which setValue relies on to know an id. The body reads the
// members because the parameters have been moved from. A form is chosen at once only if all fields
// share it; with several forms or no fields, none is.
FormReviewState::FormReviewState(QString origin, QList<LocalFormField> fields,
                                 QList<ManualFormField> manualFields)
    : origin_(std::move(origin)), allFields_(std::move(fields)), manualFields_(std::move(manualFields)) {
  for (const LocalFormField& field : allFields_) values_.insert(field.id, field.value);
  const bool oneForm = !allFields_.isEmpty() &&
                       std::all_of(allFields_.begin(), allFields_.end(), [&](const LocalFormField& field) {
                         return field.formId == allFields_.front().formId;
                       });
  if (oneForm) chosenFormId_ = allFields_.front().formId;
}

// Forms keep the order in which they are first met and are named after their first field: Name and
// Email in one form, then City, Street and Zip in another, give "Name · 2 fields" and "City · 3
// fields".
QList<FormChoice> FormReviewState::formChoices() const {
  QList<FormChoice> choices;
  QStringList seen;
  for (const LocalFormField& field : allFields_) {
    if (seen.contains(field.formId)) continue;
    seen.append(field.formId);
    const auto count = std::count_if(allFields_.begin(), allFields_.end(), [&](const LocalFormField& other) {
      return other.formId == field.formId;
    });
    choices.append({field.formId, field.label + QStringLiteral(" · ") + QString::number(count) +
                                      QStringLiteral(" fields")});
  }
  return choices;
}

void FormReviewState::chooseForm(const QString& formId) { chosenFormId_ = formId; }

QList<LocalFormField> FormReviewState::fields() const {
  QList<LocalFormField> chosen;
  if (!chosenFormId_) return chosen;
  std::copy_if(allFields_.begin(), allFields_.end(), std::back_inserter(chosen),
               [&](const LocalFormField& field) { return field.formId == *chosenFormId_; });
  return chosen;
}

void FormReviewState::setValue(const QString& fieldId, const QString& value) {
  // Unknown ids are ignored, so the map holds entries for the given fields only.
  if (values_.contains(fieldId)) values_.insert(fieldId, value);
}

// Gives the first option with the current value, or -1, which a combo box shows as no selection.
int FormReviewState::selectedOption(const LocalFormField& field) const {
  const QString current = value(field.id);
  for (qsizetype i = 0; i < field.options.size(); ++i) {
    if (field.options[i].value == current) return static_cast<int>(i);
  }
  return -1;
}

void FormReviewState::useProfile(const services::AutomationProfile& profile) {
  for (const LocalFormField& field : fields()) {
    QList<AutomationFormField> matches;
    std::copy_if(profile.fields.begin(), profile.fields.end(), std::back_inserter(matches),
                 [&](const AutomationFormField& saved) { return saved.name == field.key && saved.isSafe(); });
    // With two usable saved entries of the same name it is unclear which is meant, so the field
    // keeps its value, as it does with none.
    if (matches.size() != 1) continue;
    const QString& saved = matches.front().value;
    const bool offered =
        std::any_of(field.options.begin(), field.options.end(),
                    [&](const services::LocalFormOption& option) { return option.value == saved; });
    // A field with options takes a saved value only if it is among them.
    if (field.options.isEmpty() || offered) values_.insert(field.id, saved);
  }
}

// The order of the checks decides which message the user sees. Blank includes white space alone,
// so a few spaces do not satisfy a required field.
std::optional<QString> FormReviewState::firstFailure() const {
  const QList<LocalFormField> chosen = fields();
  if (chosen.isEmpty()) return kChooseForm;
  const auto blank = [&](const LocalFormField& field) { return isBlank(value(field.id)); };
  if (std::any_of(chosen.begin(), chosen.end(),
                  [&](const LocalFormField& field) { return field.required && blank(field); })) {
    return kRequiredMissing;
  }
  // Reached only when no required field is blank, so this catches forms whose fields are all
  // optional.
  if (std::all_of(chosen.begin(), chosen.end(), blank)) return kNothingEntered;
  const auto unsupported = [&](const LocalFormField& field) {
    const QString entered = value(field.id);
    return entered.size() > kMaxValueLength || !field.saved(entered).isSafe();
  };
  if (std::any_of(chosen.begin(), chosen.end(), unsupported)) return kUnsupported;
  return std::nullopt;
}

// A failure leaves the step as it is; a success also clears the message of an earlier failure.
bool FormReviewState::next() {
  if (const std::optional<QString> failure = firstFailure()) {
    error_ = failure;
    return false;
  }
  error_.reset();
  reviewing_ = true;
  return true;
}

QString FormReviewState::destination() const {
  const QList<LocalFormField> chosen = fields();
  return chosen.isEmpty() ? origin_ : chosen.front().actionOrigin;
}

QStringList FormReviewState::manualLabels() const {
  QStringList labels;
  for (const ManualFormField& manual : manualFields_) {
    // Until a form is chosen, the manual fields of all forms are listed.
    if (!chosenFormId_ || manual.formId == *chosenFormId_) labels.append(manual.label);
  }
  return labels;
}

QMap<QString, QString> FormReviewState::selectedValues() const {
  QMap<QString, QString> selected;
  for (const LocalFormField& field : fields()) {
    const QString entered = value(field.id);
    if (!isBlank(entered)) selected.insert(field.id, entered);
  }
  return selected;
}

services::ReviewedFormValues FormReviewState::result() const {
  services::ReviewedFormValues reviewed{.values = selectedValues()};
  // Walking the fields rather than the map keeps the form's own order; a QMap would give them
  // sorted by id.
  for (const LocalFormField& field : fields()) {
    if (reviewed.values.contains(field.id))
      reviewed.fields.append(field.saved(reviewed.values.value(field.id)));
  }
  return reviewed;
}

}  // namespace varnel::browser
