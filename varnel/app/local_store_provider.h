#pragma once

#include "foundation/provider_container.h"
#include "varnel/storage/local_store.h"

#include <memory>

namespace varnel::app {

using LocalStorePtr = std::shared_ptr<storage::LocalStore>;

// The one local store of a provider container, over the shared preference store.
extern const foundation::Provider<LocalStorePtr> localStoreProvider;

}  // namespace varnel::app
