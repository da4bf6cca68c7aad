#pragma once

#include "varnel/services/automation_form_field.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;

namespace varnel::browser {

// "Save these form details?": shows the permitted fields and their values exactly as they would be kept
// on this device as `name`, before the agent saves them. Values come from the page and show as plain
// text.
class SaveFormDetailsDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kContentWidth = 430;

  SaveFormDetailsDialog(const QString& name, const QList<services::AutomationFormField>& fields,
                        QWidget* parent = nullptr);

  // Shows the dialog window-modal; true only for "Save on this device". Dismissing it counts as no.
  static QCoro::Task<bool> ask(QWidget* parent, QString name, QList<services::AutomationFormField> fields);

  // "Label: value" of the line that shows `field`; its name stands in for an empty label.
  static QString lineText(const services::AutomationFormField& field);

  QPushButton* notNowButton() const { return notNow_; }
  QPushButton* saveButton() const { return save_; }

 private:
  QPushButton* notNow_;
  QPushButton* save_;
};

}  // namespace varnel::browser
