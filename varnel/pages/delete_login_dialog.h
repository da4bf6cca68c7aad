#pragma once

#include "varnel/services/vault_entry.h"

#include <QDialog>

class QAbstractButton;

namespace varnel::pages {

// Asks before a saved login goes: accepted by "Delete", rejected by "Cancel".
class DeleteLoginDialog : public QDialog {
  Q_OBJECT

 public:
  DeleteLoginDialog(const services::VaultEntry& entry, QWidget* parent);

  QAbstractButton* cancelButton() const { return cancel_; }
  QAbstractButton* deleteButton() const { return delete_; }

 private:
  QAbstractButton* cancel_;
  QAbstractButton* delete_;
};

}  // namespace varnel::pages
