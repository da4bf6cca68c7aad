#pragma once

#include "foundation/preferences/preference_store.h"
#include "foundation/provider_container.h"

namespace varnel::app {

// Where settings without a holder of their own read and write the preference file: the shared store
// unless a test puts its own in place.
extern const foundation::Provider<foundation::PreferenceStore::Source> preferenceSourceProvider;

}  // namespace varnel::app
