#include "varnel/pages/library_page_entries.h"

#include "varnel/browser/page/internal_page_registry.h"
#include "varnel/browser/widgets/olvek_login_dialog.h"
#include "varnel/pages/bookmarks_page.h"
#include "varnel/pages/downloads_page.h"
#include "varnel/pages/help_page.h"
#include "varnel/pages/history_page.h"
#include "varnel/pages/olvek_account_page.h"
#include "varnel/pages/profiles_page.h"
#include "varnel/pages/reading_list_page.h"
#include "varnel/services/guest_manager.h"

namespace varnel::pages {

namespace {

QCoro::Task<bool> showSignIn(QWidget* context, foundation::ProviderContainer* container,
                             browser::SignInEnvironment environment) {
  const std::optional<bool> signedIn =
      co_await browser::OlvekLoginDialog::show(context, *container, environment);
  co_return signedIn.value_or(false);
}

}  // namespace

QWidget* newOlvekAccountPage(foundation::ProviderContainer& container,
                             browser::SignInEnvironment environment) {
  return new OlvekAccountPage(container.read(services::guestManagerProvider),
                              [container = &container, environment](QWidget* context) {
                                return showSignIn(context, container, environment);
                              });
}

void addLibraryPages(browser::InternalPageRegistry& registry, foundation::ProviderContainer& container) {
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
