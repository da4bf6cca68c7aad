#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/async_value.h"
#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/services/vault_entry.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QStackedLayout;
class QVBoxLayout;

namespace varnel::design {
class IconButton;
class MessageBar;
}  // namespace varnel::design

namespace varnel::platform {
class Clipboard;
}

namespace varnel::services {
class PasswordVaultNotifier;
}

namespace varnel::pages {

class VaultLoginSheet;
class VaultRow;

// The saved logins of the password vault: add, edit, copy and delete them. Passwords show only while
// the header's eye is on, which it never is when the page opens. Without a keyring the page says the
// vault is not available here.
class PasswordVaultPage : public QWidget {
  Q_OBJECT

 public:
  enum class Body { checking, unavailable, empty, list };

  static inline const QString kCopied = QStringLiteral("Password copied to clipboard.");
  static inline const QString kSaveFailed = QStringLiteral("The login could not be saved.");
  static inline const QString kDeleteFailed = QStringLiteral("The login could not be deleted.");

  explicit PasswordVaultPage(foundation::ProviderContainer& container, QWidget* parent = nullptr);

  Body body() const { return body_; }
  bool passwordsShown() const { return passwordsShown_; }
  design::IconButton* revealButton() const { return reveal_; }
  QAbstractButton* addButton() const { return add_; }
  const QList<VaultRow*>& rows() const { return rows_; }
  // The add or edit sheet while it is open.
  VaultLoginSheet* sheet() const;
  design::MessageBar* messages() const { return messages_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void openSheet(std::optional<services::VaultEntry> editing);
  void save(services::VaultEntry entry);
  void copy(const services::VaultEntry& entry);
  void confirmDelete(services::VaultEntry entry);
  static QCoro::Task<> deleteAfterConfirmation(QPointer<PasswordVaultPage> self,
                                               std::shared_ptr<services::PasswordVaultNotifier> vault,
                                               services::VaultEntry entry);
  void refresh();
  void rebuildRows();
  void placeAddButton();

  std::shared_ptr<services::PasswordVaultNotifier> vault_;
  std::shared_ptr<platform::Clipboard> clipboard_;
  foundation::AsyncValue<bool> supported_ = foundation::AsyncValue<bool>::loading();
  bool passwordsShown_ = false;
  Body body_ = Body::checking;

  design::IconButton* reveal_;
  QAbstractButton* add_;
  QStackedLayout* bodies_;
  QWidget* checking_;
  QWidget* unavailable_;
  QWidget* empty_;
  QWidget* list_;
  QVBoxLayout* rowsColumn_;
  QList<VaultRow*> rows_;
  QPointer<VaultLoginSheet> sheet_;
  design::MessageBar* messages_;
  foundation::Subscription listSubscription_;
  foundation::Subscription supportSubscription_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::pages
