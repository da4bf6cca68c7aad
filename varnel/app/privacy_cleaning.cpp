/*
 * Turns the app's holders and stores and the browser's optional hooks into the operations that
 * PrivacyDataCleaner runs. Each operation captures its own copies of the parts it needs, so the
 * set stays usable after the PrivacyCleaningParts it was built from is gone. Work of several steps
 * sits in coroutines that take their arguments by value, which keeps those objects alive across
 * each wait even if the lambda that started them is destroyed.
 */
#include "varnel/app/privacy_cleaning.h"

#include "varnel/app/history_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/security/agent_audit_store.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/favicon_cache.h"
#include "varnel/services/suggestion_service.h"
#include "varnel/storage/local_store.h"

namespace varnel::app {

namespace {

QCoro::Task<void> clearConversations(std::shared_ptr<TabAiNotifier> tabAi,
                                     std::shared_ptr<browser::TabManager> tabs,
                                     std::shared_ptr<storage::LocalStore> store) {
  QList<QString> regular;
  for (const BrowserTab& tab : tabs->state().tabs) {
    if (!tab.isPrivate) regular.append(tab.tabId);
  }
  // The ids were collected with no wait since, so they still match the open tabs. With regular
  // tabs A and C and private tab B, only A and C are passed.
  tabAi->removeClosed(regular);
  co_await store->clearAiSessions();
}

// The download list only: no file is deleted, so none is kept to tell of.
QCoro::Task<void> clearDownloadList(std::shared_ptr<services::DownloadNotifier> downloads) {
  co_await downloads->clearAll(false, false);
}

QCoro::Task<void> clearSafetyRecords(std::shared_ptr<security::AgentAuditStore> audit,
                                     std::function<QCoro::Task<void>()> after) {
  co_await audit->clear();
  // Reached only if the clearing succeeded. A failure in the follow-up also makes the cleaner
  // report this kind as failed, although the records are already cleared.
  if (after) co_await after();
}

QCoro::Task<void> clearCaches(std::function<QCoro::Task<void>(bool, bool)> clearEngine,
                              std::shared_ptr<services::FaviconCache> favicons,
                              std::shared_ptr<storage::LocalStore> store) {
  // The flags are cache, then cookies. If this throws, the icon and suggestion caches below are
  // left as they are.
  co_await clearEngine(true, false);
  favicons->clear();
  services::SearchSuggestionService::instance(store).clearCache();
}

}  // namespace

PrivacyDataCleaner::Operations privacyCleaningOperations(const PrivacyCleaningParts& parts) {
  PrivacyDataCleaner::Operations operations;
  operations.clearHistory = [history = parts.history] { return history->clearAll(); };
  operations.clearRecentSearches = [store = parts.store] { return store->clearRecentSearches(); };
  operations.clearDownloadHistory = [downloads = parts.downloads] { return clearDownloadList(downloads); };
  operations.clearAiConversations = [tabAi = parts.tabAi, tabs = parts.tabs, store = parts.store] {
    return clearConversations(tabAi, tabs, store);
  };
  operations.clearAgentRecords = [audit = parts.audit, after = parts.afterSafetyRecordsCleared] {
    return clearSafetyRecords(audit, after);
  };
  // One hook serves both kinds with opposite flags, so either can be cleared without the other.
  // Without the hook both operations stay empty, and the favicon and suggestion caches are not
  // cleared either.
  if (parts.clearEngineData) {
    operations.clearCookies = [clear = parts.clearEngineData] { return clear(false, true); };
    operations.clearCache = [clear = parts.clearEngineData, favicons = parts.favicons, store = parts.store] {
      return clearCaches(clear, favicons, store);
    };
  }
  if (parts.clearSiteStorage) operations.clearSiteStorage = parts.clearSiteStorage;
  return operations;
}

}  // namespace varnel::app
