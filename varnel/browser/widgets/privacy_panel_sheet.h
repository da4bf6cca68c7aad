#pragma once

#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/browser/privacy_panel_content.h"

#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace varnel::browser {

class AdBlockService;

// The privacy panel of the active tab: connection, privacy and what the browser does about request
// blocking and site permissions. It has no switches, and follows the active tab while open.
class PrivacyPanelSheet : public QWidget {
  Q_OBJECT

 public:
  // Opens the panel as a sheet rising from the bottom of `context`'s window.
  static void show(QWidget* context, foundation::ProviderContainer& container);

  explicit PrivacyPanelSheet(foundation::ProviderContainer& container, QWidget* parent = nullptr);

  const PrivacyPanelContent& content() const { return content_; }
  // Every text the panel shows, top to bottom.
  QStringList texts() const;

 signals:
  void closeRequested();

 private:
  void rebuild();

  std::shared_ptr<app::PrivacyStateHolder> privacy_;
  std::shared_ptr<AdBlockService> adBlock_;
  PrivacyPanelContent content_;
  QWidget* body_ = nullptr;
  QVBoxLayout* column_;
  std::vector<foundation::Subscription> subscriptions_;
};

}  // namespace varnel::browser
