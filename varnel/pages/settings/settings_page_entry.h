#pragma once

#include "foundation/provider_container.h"

namespace varnel::browser {
class InternalPageRegistry;
}

namespace varnel::pages {

// Registers the settings page; the full pages it links to open through the same registry.
void addSettingsPage(browser::InternalPageRegistry& registry, foundation::ProviderContainer& container);

}  // namespace varnel::pages
