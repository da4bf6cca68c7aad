#pragma once

#include "foundation/provider_container.h"

namespace varnel::browser {
class InternalPageRegistry;
}

namespace varnel::pages {

// Registers the scheduled research page over the app's automation store. A source address the user
// presses closes the page with that address, which the browser then opens.
void addScheduledResearchPage(browser::InternalPageRegistry& registry,
                              foundation::ProviderContainer& container);

}  // namespace varnel::pages
