#pragma once

#include "foundation/preferences/memory_preference_store.h"
#include "foundation/provider_container.h"
#include "held_store.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"

#include <memory>
#include <utility>

namespace test {

// The app's storage for a test: preferences in memory, read through a source whose next fetch can be
// held back, a local store over it and one tab manager, put in place of the real ones on a container.
// Declare it before the container, so the container goes first.
struct AppContainer {
  explicit AppContainer(varnel::browser::TabManager::IdGenerator newTabId = {})
      : held(&prefs),
        store(std::make_shared<varnel::storage::LocalStore>(held.source())),
        tabs(std::make_shared<varnel::browser::TabManager>(store, std::move(newTabId))) {}

  AppContainer(const AppContainer&) = delete;
  AppContainer& operator=(const AppContainer&) = delete;

  void installOn(foundation::ProviderContainer& container) const {
    container.overrideWith(varnel::app::localStoreProvider,
                           [store = store](foundation::Ref&) { return store; });
    container.overrideWith(varnel::browser::tabManagerProvider,
                           [tabs = tabs](foundation::Ref&) { return tabs; });
    container.overrideWith(varnel::app::preferenceSourceProvider,
                           [source = held.source()](foundation::Ref&) { return source; });
  }

  foundation::MemoryPreferenceStore prefs;
  HeldStore held;
  std::shared_ptr<varnel::storage::LocalStore> store;
  std::shared_ptr<varnel::browser::TabManager> tabs;
};

}  // namespace test
