/*
 * Creates the LocalStore behind a shared pointer, so a coroutine holding a copy keeps the store
 * alive after its notifier is gone.
 */
#include "varnel/app/local_store_provider.h"

namespace varnel::app {

const foundation::Provider<LocalStorePtr> localStoreProvider(QStringLiteral("localStoreProvider"),
                                                             [](foundation::Ref&) {
                                                               return std::make_shared<storage::LocalStore>();
                                                             });

}  // namespace varnel::app
