#pragma once

#include "varnel/app/privacy_data_cleaner.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace varnel::storage {
class LocalStore;
}
namespace varnel::browser {
class TabManager;
}
namespace varnel::security {
class AgentAuditStore;
}
namespace varnel::services {
class DownloadNotifier;
class FaviconCache;
}  // namespace varnel::services

namespace varnel::app {

class HistoryNotifier;
class TabAiNotifier;

// What the privacy center's clearing reaches: the app's holders and stores, and what the browser
// hands over for its live web profile (either may be absent).
struct PrivacyCleaningParts {
  std::shared_ptr<storage::LocalStore> store;
  std::shared_ptr<HistoryNotifier> history;
  std::shared_ptr<services::DownloadNotifier> downloads;
  std::shared_ptr<TabAiNotifier> tabAi;
  std::shared_ptr<browser::TabManager> tabs;
  std::shared_ptr<security::AgentAuditStore> audit;
  std::shared_ptr<services::FaviconCache> favicons;
  std::function<QCoro::Task<void>(bool cache, bool cookies)> clearEngineData;
  std::function<QCoro::Task<void>()> clearSiteStorage;
  // Runs after the safety records are cleared (the privacy center reads them again).
  std::function<QCoro::Task<void>()> afterSafetyRecordsCleared;
};

// The eight clearing operations: download records of regular tabs only (the files stay), the saved
// conversations of regular tabs only, and cookies, cache and site storage only when the browser handed
// over a way to clear them; otherwise that operation is absent and the cleaner reports it as failed.
PrivacyDataCleaner::Operations privacyCleaningOperations(const PrivacyCleaningParts& parts);

}  // namespace varnel::app
