#pragma once

#include "varnel_core/browser_profile.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace varnel::pages {

// Asks for a new profile's name and whether it is private. "Add" does nothing while the name is
// empty; any other name is taken as typed.
class AddProfileDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AddProfileDialog(QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QCheckBox* privateBox() const { return private_; }
  // The profile to add, with a new id.
  BrowserProfile profile() const;

  void accept() override;

 private:
  QLineEdit* name_;
  QCheckBox* private_;
};

}  // namespace varnel::pages
