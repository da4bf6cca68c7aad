#pragma once

#include "varnel/pages/vault_page_rules.h"
#include "varnel/services/vault_entry.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace varnel::design {
class IconButton;
}

namespace varnel::pages {

// The form of one login, to add a new one or to edit a saved one. Its rules are checked only when the
// main button is pressed; then the messages show under their fields, or the login is handed on.
class VaultLoginSheet : public QWidget {
  Q_OBJECT

 public:
  explicit VaultLoginSheet(std::optional<services::VaultEntry> editing, QWidget* parent = nullptr);

  QLineEdit* addressField() const { return address_; }
  QLineEdit* usernameField() const { return username_; }
  QLineEdit* passwordField() const { return password_; }
  design::IconButton* visibilityButton() const { return visibility_; }
  QAbstractButton* saveButton() const { return save_; }
  QAbstractButton* cancelButton() const { return cancel_; }
  // The messages shown under the fields: address, user name, password (empty when none).
  QStringList shownErrors() const;
  // A new login's address field takes the keyboard; an edited login's does not.
  void takeFocus();

 signals:
  void saveRequested(services::VaultEntry entry);
  void cancelRequested();

 private:
  QWidget* field(const QString& label, QLineEdit* edit, QWidget* leading);
  void flipVisibility();
  void submit();

  std::optional<services::VaultEntry> editing_;
  QLineEdit* address_;
  QLineEdit* username_;
  QLineEdit* password_;
  QLabel* addressError_;
  QLabel* usernameError_;
  QLabel* passwordError_;
  design::IconButton* visibility_;
  QAbstractButton* save_;
  QAbstractButton* cancel_;
};

}  // namespace varnel::pages
