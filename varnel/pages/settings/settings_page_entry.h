#pragma once

#include "foundation/provider_container.h"
#include "varnel/browser/widgets/olvek_login_dialog.h"

namespace varnel::browser {
class InternalPageRegistry;
}

namespace varnel::pages {

// Registers the settings page; the full pages it links to open through the same registry.
void addSettingsPage(browser::InternalPageRegistry& registry, foundation::ProviderContainer& container,
                     browser::SignInEnvironment signIn);

}  // namespace varnel::pages
