/*
 * Builds the keychain-backed storage but hands it out as the SecureStorage interface, so code
 * using the provider does not depend on the keychain class.
 */
#include "varnel/app/secure_storage_provider.h"

#include "foundation/keychain/keychain_secure_storage.h"

namespace varnel::app {

const foundation::Provider<std::shared_ptr<foundation::SecureStorage>> secureStorageProvider(
    QStringLiteral("secureStorageProvider"),
    [](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> {
      return std::make_shared<foundation::KeychainSecureStorage>();
    });

}  // namespace varnel::app
