#pragma once

#include "varnel/services/vault_entry.h"

#include <QWidget>

class QAbstractButton;

namespace varnel::pages {

// One saved login on the passwords page, as a rounded card: its upper part (a lock, the user name, the
// site and, while passwords are shown, the password) opens the login for editing and holds a copy
// button; under a divider, a "Delete" action in the error colour.
class VaultRow : public QWidget {
  Q_OBJECT

 public:
  VaultRow(services::VaultEntry entry, bool passwordShown, QWidget* parent = nullptr);

  const services::VaultEntry& entry() const { return entry_; }
  QAbstractButton* head() const { return head_; }
  QAbstractButton* copyButton() const { return copy_; }
  QAbstractButton* deleteButton() const { return delete_; }
  // The texts shown, top to bottom.
  QStringList shownTexts() const;

 signals:
  void editRequested();
  void copyRequested();
  void deleteRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  services::VaultEntry entry_;
  QAbstractButton* head_;
  QAbstractButton* copy_;
  QAbstractButton* delete_;
  QWidget* divider_;
};

}  // namespace varnel::pages
