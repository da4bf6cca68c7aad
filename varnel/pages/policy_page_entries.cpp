/*
 * Registers factories for three internal pages; a page is built, and the services it needs are
 * looked up, only when its factory runs.
 */
#include "varnel/pages/policy_page_entries.h"

#include "varnel/browser/page/internal_page_registry.h"
#include "varnel/pages/browser_product_policy_page.h"
#include "varnel/pages/family_settings_page.h"
#include "varnel/pages/privacy_policy_page.h"
#include "varnel/services/family_mode_service.h"
#include "varnel_platform/url_launcher.h"

namespace varnel::pages {

void addPolicyAndFamilyPages(browser::InternalPageRegistry& registry,
                             foundation::ProviderContainer& container) {
  // The container is captured by reference, so it must outlive any use of this factory. The other
  // two factories capture nothing and do not depend on it.
  registry.add(browser::InternalPage::privacyPolicy, [&container](const browser::PageRequest&) -> QWidget* {
    return new PrivacyPolicyPage(container.read(platform::urlLauncherProvider));
  });
  registry.add(browser::InternalPage::termsOfService,
               [](const browser::PageRequest&) -> QWidget* { return new TermsOfServicePage; });
  registry.add(browser::InternalPage::familySettings, [](const browser::PageRequest&) -> QWidget* {
    return new FamilySettingsPage(services::FamilyModeService::instance());
  });
}

}  // namespace varnel::pages
