#pragma once

#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/browser/page/browser_handoffs.h"
#include "varnel/pages/privacy_center_content.h"
#include "varnel/pages/settings/intelligence_section.h"
#include "varnel/pages/settings/settings_category.h"
#include "varnel/pages/settings/settings_context.h"
#include "varnel_design/kit/page_stack.h"

#include <QWidget>

#include <vector>

namespace varnel::design {
class MessageBar;
}

namespace varnel::pages {

class SettingsShell;

// The settings screen: the fifteen categories in a shell, the chosen one's content, and notices at
// the bottom of the page.
class SettingsPage : public QWidget, public design::BackRequestHandler {
  Q_OBJECT

 public:
  using OpenPage = std::function<void(browser::InternalPage page)>;

  // `signIn` shows the Olvek sign-in dialog over the page; without it the sign-in button does nothing.
  // `privacyLinks` are what the privacy category's privacy center opens.
  SettingsPage(foundation::ProviderContainer& container, browser::SiteDataCommands siteData, OpenPage open,
               std::function<void(QWidget* over)> signIn = {}, PrivacyCenterLinks privacyLinks = {},
               QWidget* parent = nullptr);
  ~SettingsPage() override;

  SettingsSection selected() const { return selected_; }
  SettingsShell* shell() const { return shell_; }
  design::MessageBar* messages() const { return messages_; }

  bool handleBackRequest() override;

 private:
  void select(const QString& id);
  void notice(const QString& text, std::chrono::milliseconds duration);
  void scheduleRefresh();
  void loadBackendAddress();
  QWidget* buildSection(QWidget* parent);

  foundation::ProviderContainer& container_;
  browser::SiteDataCommands siteData_;
  PrivacyCenterLinks privacyLinks_;
  SettingsContext context_;
  std::shared_ptr<BackendFields> backendFields_ = std::make_shared<BackendFields>();
  SettingsSection selected_ = SettingsSection::account;
  SettingsShell* shell_;
  bool refreshPending_ = false;
  design::MessageBar* messages_;
  std::vector<foundation::Subscription> watching_;
};

}  // namespace varnel::pages
