#pragma once

#include <QDialog>

#include <optional>
#include <utility>

class QLineEdit;
class QPushButton;

namespace varnel::devtools {

// "Add inline style": a CSS property and its value, both trimmed. "Apply" stays off until both hold
// text.
class InlineStyleDialog : public QDialog {
  Q_OBJECT

 public:
  explicit InlineStyleDialog(QWidget* parent = nullptr);

  // The declaration once applied; nothing when cancelled.
  std::optional<std::pair<QString, QString>> declaration() const;

  QLineEdit* propertyField() const { return property_; }
  QLineEdit* valueField() const { return value_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void updateApply();

  QLineEdit* property_;
  QLineEdit* value_;
  QPushButton* cancel_;
  QPushButton* apply_;
};

}  // namespace varnel::devtools
