#pragma once

#include "foundation/provider_container.h"
#include "foundation/secure_storage/secure_storage.h"

#include <memory>

namespace varnel::app {

// The user's keyring, where account sessions and backend credentials are kept. Tests put an
// in-memory storage in its place.
extern const foundation::Provider<std::shared_ptr<foundation::SecureStorage>> secureStorageProvider;

}  // namespace varnel::app
