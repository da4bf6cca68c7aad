#pragma once

#include "foundation/provider_container.h"
#include "varnel/browser/widgets/olvek_login_dialog.h"

class QWidget;

namespace varnel::browser {
class InternalPageRegistry;
}

namespace varnel::pages {

// Registers the library pages (history, bookmarks, reading list, downloads, profiles, the account
// and help), built from what `container` provides when they are opened.
void addLibraryPages(browser::InternalPageRegistry& registry, foundation::ProviderContainer& container);

// The Olvek account page, signing in through the sign-in dialog over `signIn`'s engine.
QWidget* newOlvekAccountPage(foundation::ProviderContainer& container, browser::SignInEnvironment signIn);

}  // namespace varnel::pages
