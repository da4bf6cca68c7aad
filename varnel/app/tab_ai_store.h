#pragma once

#include "varnel/app/local_store_provider.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/tab_manager.h"

#include <QCoroTask>

#include <memory>

namespace varnel::app {

class PrivacySettingsNotifier;

// Where the assistant conversations are kept between runs: the local store's AI sessions, written only
// for open regular tabs and only while the user lets chats be remembered. Until one of its saves has
// gone through, a stored value that cannot be read is copied aside before it is replaced.
class TabAiStore {
 public:
  TabAiStore(LocalStorePtr store, std::shared_ptr<PrivacySettingsNotifier> privacy,
             browser::TabManagerPtr tabs);

  // Failures of the store reach the caller. The save holds the store until it is written.
  static QCoro::Task<void> save(std::shared_ptr<TabAiStore> self, TabAiSessions sessions);
  // The stored conversations that have turns, read item by item; damaged values read as none.
  static QCoro::Task<TabAiSessions> load(storage::LocalStore& store);

 private:
  LocalStorePtr store_;
  std::shared_ptr<PrivacySettingsNotifier> privacy_;
  browser::TabManagerPtr tabs_;
  bool storedValueChecked_ = false;
};

}  // namespace varnel::app
