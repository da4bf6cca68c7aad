/*
 * Registers a factory that creates the settings page when the registry is asked for it. The
 * factory supplies the page with two callbacks, one to open another internal page and one to show
 * the sign-in dialog; each starts a coroutine and returns at once. The registry and the container
 * are captured by reference and must outlive the factory and the pages it makes.
 */
#include "varnel/pages/settings/settings_page_entry.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/page/internal_page_registry.h"
#include "varnel/pages/library_page_entries.h"
#include "varnel/pages/settings/settings_page.h"

namespace varnel::pages {

void addSettingsPage(browser::InternalPageRegistry& registry, foundation::ProviderContainer& container,
                     browser::SignInEnvironment signIn) {
  registry.add(browser::InternalPage::settings,
               [&registry, &container, signIn](const browser::PageRequest& request) -> QWidget* {
                 auto open = [&registry](browser::InternalPage page) {
                   auto run = [](browser::InternalPageRegistry& pages,
                                 browser::InternalPage wanted) -> QCoro::Task<> {
                     co_await pages.navigateToPage(wanted);
                   };
                   foundation::spawn(run(registry, page), QStringLiteral("settings: open page"));
                 };
                 auto showSignIn = [&container, signIn](QWidget* over) {
                   // The widget is passed as a QPointer, so the coroutine holds null and not a
                   // dangling pointer if the page is destroyed.
                   auto run = [](QPointer<QWidget> context, foundation::ProviderContainer& app,
                                 browser::SignInEnvironment environment) -> QCoro::Task<> {
                     co_await browser::OlvekLoginDialog::show(context, app, environment);
                   };
                   foundation::spawn(run(over, container, signIn), QStringLiteral("settings: sign in"));
                 };
                 // A request without site data commands gets a default-constructed set, so the
                 // page always has an object to store.
                 return new SettingsPage(container, request.siteData.value_or(browser::SiteDataCommands{}),
                                         std::move(open), std::move(showSignIn),
                                         privacyCenterLinks(container, signIn));
               });
}

}  // namespace varnel::pages
