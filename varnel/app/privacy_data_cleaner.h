#pragma once

#include "varnel/app/browsing_data_selection.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>

namespace varnel::app {

// Labels of the failed kinds, in the order they ran.
struct PrivacyClearResult {
  QStringList failed;

  bool complete() const { return failed.isEmpty(); }
};

// Runs the selected clearing operations of the privacy center one after another. A kind the browser
// cannot clear is passed as an empty operation and reported as failed like one that threw.
class PrivacyDataCleaner {
 public:
  using Operation = std::function<QCoro::Task<void>()>;

  struct Operations {
    Operation clearHistory;
    Operation clearRecentSearches;
    Operation clearDownloadHistory;
    Operation clearAiConversations;
    Operation clearAgentRecords;
    Operation clearCookies;
    Operation clearCache;
    Operation clearSiteStorage;
  };

  explicit PrivacyDataCleaner(Operations operations);

  // Never fails: every failure ends up as a label in the result, and kinds already cleared stay cleared.
  QCoro::Task<PrivacyClearResult> clear(BrowsingDataSelection selection) const;

 private:
  Operations operations_;
};

}  // namespace varnel::app
