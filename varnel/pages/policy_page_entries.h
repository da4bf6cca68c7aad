#pragma once

#include "foundation/provider_container.h"

namespace varnel::browser {
class InternalPageRegistry;
}

namespace varnel::pages {

// Registers the privacy policy, the terms of service and the family settings page, built from what
// `container` provides when they are opened.
void addPolicyAndFamilyPages(browser::InternalPageRegistry& registry,
                             foundation::ProviderContainer& container);

}  // namespace varnel::pages
