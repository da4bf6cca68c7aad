#pragma once

#include "foundation/provider_container.h"
#include "varnel/browser/page/browser_handoffs.h"
#include "varnel/browser/widgets/olvek_login_dialog.h"
#include "varnel/pages/privacy_center_content.h"

class QWidget;

namespace varnel::browser {
class InternalPageRegistry;
}

namespace varnel::pages {

// Registers the library pages (history, bookmarks, reading list, downloads, profiles, the account,
// help and the privacy center), built from what `container` provides when they are opened.
void addLibraryPages(browser::InternalPageRegistry& registry, foundation::ProviderContainer& container,
                     browser::SignInEnvironment signIn);

// The privacy center's arguments from a page request: the settings' site-data commands, when given.
PrivacyCenterArguments privacyCenterArguments(const browser::PageRequest& request);
// The pages the privacy center pushes.
PrivacyCenterLinks privacyCenterLinks(foundation::ProviderContainer& container,
                                      browser::SignInEnvironment signIn);

// The Olvek account page, signing in through the sign-in dialog over `signIn`'s engine.
QWidget* newOlvekAccountPage(foundation::ProviderContainer& container, browser::SignInEnvironment signIn);

}  // namespace varnel::pages
