#pragma once

#include "varnel/browser/widgets/form_review_state.h"
#include "varnel/services/automation_profile.h"
#include "varnel/services/local_form_field.h"
#include "varnel/services/reviewed_form_values.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace varnel::browser {

class SurfaceGuard;

// The user's checkpoint before the browser fills a web form: choose the form, enter or pick each
// value (optionally from saved details), review them, and allow one fill. Labels, options and origins
// come from the page and are shown as plain text; values never leave the dialog except in its result.
class FormReviewDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kContentWidth = 490;

  FormReviewDialog(const QString& origin, QList<services::LocalFormField> fields,
                   QList<ManualFormField> manualFields, QList<services::AutomationProfile> profiles,
                   QWidget* parent = nullptr);

  // Shows the dialog window-modal and completes with the reviewed values, or nothing when the user
  // cancelled or dismissed it.
  static QCoro::Task<std::optional<services::ReviewedFormValues>> review(
      QWidget* parent, QString origin, QList<services::LocalFormField> fields,
      QList<ManualFormField> manualFields, QList<services::AutomationProfile> profiles);

  const FormReviewState& state() const { return state_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Set once "Allow filling once" was pressed.
  const std::optional<services::ReviewedFormValues>& reviewed() const { return reviewed_; }

 private:
  void rebuild();
  // Keeps the dialog inside the widget it opened over: no taller than it, its fields scrolling instead,
  // and standing within it.
  void fitParent();
  void addEditStep(QVBoxLayout* column);
  void addReviewStep(QVBoxLayout* column);
  void addFieldEditor(QVBoxLayout* column, const services::LocalFormField& field);
  void addFooter(QVBoxLayout* column);
  void addTitle(QVBoxLayout* column, const QString& text);
  QLabel* addText(QVBoxLayout* column, const QString& text, const QString& objectName = {});
  void chooseProfile(int index);
  void reviewDetails();
  void allowFilling();

  FormReviewState state_;
  QList<services::AutomationProfile> profiles_;
  // The saved details last chosen, kept on show while the user edits.
  int profileIndex_ = -1;
  std::optional<services::ReviewedFormValues> reviewed_;
  QScrollArea* scroll_;
  QHBoxLayout* buttons_;
  QPushButton* cancel_;
  QPushButton* next_;
  QPushButton* edit_;
  QPushButton* allow_;
  SurfaceGuard* guard_;
};

}  // namespace varnel::browser
