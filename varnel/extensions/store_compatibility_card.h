#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace varnel::extensions {

// Says that web-store extensions cannot run here and links to a wallet app and to the web store.
class StoreCompatibilityCard : public QWidget {
  Q_OBJECT

 public:
  static inline const QUrl kWalletDownload = QUrl(QStringLiteral("https://metamask.io/download/"));
  static inline const QUrl kWebStore = QUrl(QStringLiteral("https://chromewebstore.google.com/"));

  explicit StoreCompatibilityCard(std::function<void(const QUrl&)> open, QWidget* parent = nullptr);

  QAbstractButton* walletButton() const { return wallet_; }
  QAbstractButton* storeButton() const { return store_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QAbstractButton* wallet_;
  QAbstractButton* store_;
};

}  // namespace varnel::extensions
