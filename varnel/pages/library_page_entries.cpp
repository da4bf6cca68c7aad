/*
 * Connects the library pages to the browser: addLibraryPages() files a factory under each internal
 * page name, and a factory builds a new widget whenever it is called. Services come from the
 * provider container, which the factories and link callbacks hold by reference, so it must outlive
 * them. The privacy center alone also receives the request's site-data commands and a set of links
 * to further pages. One of those links leads to the account page, whose sign-in runs through
 * showSignIn().
 */
#include "varnel/pages/library_page_entries.h"

#include "varnel/browser/page/internal_page_registry.h"
#include "varnel/browser/widgets/clear_browsing_data_dialog.h"
#include "varnel/browser/widgets/olvek_login_dialog.h"
#include "varnel/pages/bookmarks_page.h"
#include "varnel/pages/downloads_page.h"
#include "varnel/pages/help_page.h"
#include "varnel/pages/history_page.h"
#include "varnel/pages/olvek_account_page.h"
#include "varnel/pages/password_vault_page.h"
#include "varnel/pages/privacy_center_page.h"
#include "varnel/pages/privacy_policy_page.h"
#include "varnel/pages/profiles_page.h"
#include "varnel/pages/reading_list_page.h"
#include "varnel/services/guest_manager.h"
#include "varnel_platform/url_launcher.h"

namespace varnel::pages {

namespace {

// A coroutine's parameters are copied into its frame, so these survive the wait for the dialog
// even if the calling lambda is gone by then. The container is copied only as a pointer and is not
// kept alive by it.
QCoro::Task<bool> showSignIn(QWidget* context, foundation::ProviderContainer* container,
                             browser::SignInEnvironment environment) {
  const std::optional<bool> signedIn =
      co_await browser::OlvekLoginDialog::show(context, *container, environment);
  // A dialog that ends without an answer counts as not signed in, and the account page then leaves
  // its content as it was.
  co_return signedIn.value_or(false);
}

}  // namespace

// The page is made without a parent, so the caller has to take ownership of it.
QWidget* newOlvekAccountPage(foundation::ProviderContainer& container,
                             browser::SignInEnvironment environment) {
  return new OlvekAccountPage(container.read(services::guestManagerProvider),
                              [container = &container, environment](QWidget* context) {
                                return showSignIn(context, container, environment);
                              });
}

PrivacyCenterArguments privacyCenterArguments(const browser::PageRequest& request) {
  PrivacyCenterArguments arguments;
  // Without site data in the request, the arguments keep their default values.
  if (request.siteData) {
    arguments.onClearEngineData = request.siteData->clearRegularEngineData;
    arguments.hasRegularEngine = request.siteData->hasRegularEngine;
    arguments.onRevokeSitePermission = request.siteData->revokeSitePermission;
  }
  return arguments;
}

// The page links build their widget only when followed, again without a parent. `signIn` is
// captured by value because this function has long returned by then.
PrivacyCenterLinks privacyCenterLinks(foundation::ProviderContainer& container,
                                      browser::SignInEnvironment signIn) {
  PrivacyCenterLinks links;
  links.newPolicyPage = [&container]() -> QWidget* {
    return new PrivacyPolicyPage(container.read(platform::urlLauncherProvider));
  };
  links.newAccountPage = [&container, signIn]() -> QWidget* {
    return newOlvekAccountPage(container, signIn);
  };
  links.newVaultPage = [&container]() -> QWidget* { return new PasswordVaultPage(container); };
  // Captures nothing, since all that the dialog needs arrives with the call.
  links.chooseDataToClear = [](QWidget* context, bool hasRegularEngine, bool canClearStorage,
                               std::optional<QString> storageNote) {
    return browser::ClearBrowsingDataDialog::show(context, hasRegularEngine, canClearStorage,
                                                  std::move(storageNote));
  };
  return links;
}

void addLibraryPages(browser::InternalPageRegistry& registry, foundation::ProviderContainer& container,
                     browser::SignInEnvironment signIn) {
  // Arguments and links are made anew for each opening, because the site-data commands belong to
  // the request that opens the page.
  registry.add(browser::InternalPage::privacyCenter,
               [&container, signIn](const browser::PageRequest& request) -> QWidget* {
                 return new PrivacyCenterPage(container, privacyCenterArguments(request),
                                              privacyCenterLinks(container, signIn));
               });
  // From here on the request is ignored: these pages take only the container.
  registry.add(browser::InternalPage::history,
               [&container](const browser::PageRequest&) -> QWidget* { return new HistoryPage(container); });
  registry.add(browser::InternalPage::bookmarks, [&container](const browser::PageRequest&) -> QWidget* {
    return new BookmarksPage(container);
  });
  registry.add(browser::InternalPage::readingList, [&container](const browser::PageRequest&) -> QWidget* {
    return new ReadingListPage(container);
  });
  registry.add(browser::InternalPage::downloads, [&container](const browser::PageRequest&) -> QWidget* {
    return new DownloadsPage(container);
  });
  // The menu's "Your account" opens the profiles page.
  registry.add(browser::InternalPage::profiles,
               [&container](const browser::PageRequest&) -> QWidget* { return new ProfilePage(container); });
  registry.add(browser::InternalPage::account,
               [&container](const browser::PageRequest&) -> QWidget* { return new ProfilePage(container); });
  registry.add(browser::InternalPage::help,
               [&container](const browser::PageRequest&) -> QWidget* { return new HelpPage(container); });
}

}  // namespace varnel::pages
