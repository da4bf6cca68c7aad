#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel_core/varnel_extension.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace varnel::app {
class ExtensionManagerNotifier;
}

namespace varnel::design {
class IconButton;
class MessageBar;
}  // namespace varnel::design

namespace varnel::platform {
class UrlLauncher;
}

namespace varnel::extensions {

class AddExtensionSheet;
class ExtensionDetailsSheet;
class ExtensionRow;
class StoreCompatibilityCard;

// The installed extensions: a banner counting those switched on, a note on web-store extensions, and a
// row per extension to switch it, read its details or remove it. The header's plus adds the user's own.
class ExtensionsPage : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kLinkFailed = QStringLiteral("The link could not be opened.");

  explicit ExtensionsPage(foundation::ProviderContainer& container, QWidget* parent = nullptr);

  QString bannerText() const;
  const QList<ExtensionRow*>& rows() const { return rows_; }
  design::IconButton* addButton() const { return add_; }
  StoreCompatibilityCard* storeCard() const { return storeCard_; }
  // The sheets while they are open.
  AddExtensionSheet* addSheet() const;
  ExtensionDetailsSheet* detailsSheet() const;
  design::MessageBar* messages() const { return messages_; }

 private:
  void rebuild(const QList<VarnelExtension>& extensions);
  void showAddSheet();
  void showDetails(const VarnelExtension& extension);
  void openLink(const QUrl& link);

  std::shared_ptr<app::ExtensionManagerNotifier> manager_;
  std::shared_ptr<platform::UrlLauncher> launcher_;
  design::IconButton* add_;
  QLabel* banner_;
  StoreCompatibilityCard* storeCard_;
  QVBoxLayout* rowsColumn_;
  QList<ExtensionRow*> rows_;
  QPointer<AddExtensionSheet> addSheet_;
  QPointer<ExtensionDetailsSheet> detailsSheet_;
  design::MessageBar* messages_;
  foundation::Subscription subscription_;
  foundation::async::LifetimeGuard life_;
};

}  // namespace varnel::extensions
