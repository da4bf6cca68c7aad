/*
 * Gives the page registry a factory for each of two pages; each call builds a new page without a
 * parent.
 */
#include "varnel/pages/vault_and_extension_pages.h"

#include "varnel/browser/page/internal_page_registry.h"
#include "varnel/extensions/extensions_page.h"
#include "varnel/pages/password_vault_page.h"

namespace varnel::pages {

void addVaultAndExtensionPages(browser::InternalPageRegistry& registry,
                               foundation::ProviderContainer& container) {
  // The container is captured by reference, so it must outlive the registered factories.
  registry.add(browser::InternalPage::passwordVault, [&container](const browser::PageRequest&) -> QWidget* {
    return new PasswordVaultPage(container);
  });
  registry.add(browser::InternalPage::extensions, [&container](const browser::PageRequest&) -> QWidget* {
    return new extensions::ExtensionsPage(container);
  });
}

}  // namespace varnel::pages
