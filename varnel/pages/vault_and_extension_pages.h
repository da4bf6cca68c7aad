#pragma once

#include "foundation/provider_container.h"

namespace varnel::browser {
class InternalPageRegistry;
}

namespace varnel::pages {

// Registers the passwords page and the extensions page, built from what `container` provides when they
// are opened.
void addVaultAndExtensionPages(browser::InternalPageRegistry& registry,
                               foundation::ProviderContainer& container);

}  // namespace varnel::pages
