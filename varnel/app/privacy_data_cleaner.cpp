#include "varnel/app/privacy_data_cleaner.h"

#include <QDebug>

#include <exception>
#include <utility>
#include <vector>

namespace varnel::app {

namespace {

struct Step {
  QString label;
  PrivacyDataCleaner::Operation operation;
};

// The fixed order keeps history and AI conversations from ever being cleared at the same time and
// makes the failure notice list the kinds the way the dialog shows them.
std::vector<Step> selectedSteps(const PrivacyDataCleaner::Operations& ops,
                                const BrowsingDataSelection& selection) {
  const std::pair<bool, Step> all[] = {
      {selection.browsingHistory, {QStringLiteral("Browsing history"), ops.clearHistory}},
      {selection.recentSearches, {QStringLiteral("Recent searches"), ops.clearRecentSearches}},
      {selection.downloadHistory, {QStringLiteral("Download history"), ops.clearDownloadHistory}},
      {selection.aiConversations, {QStringLiteral("Local AI conversations"), ops.clearAiConversations}},
      {selection.agentSafetyRecords, {QStringLiteral("Agent safety records"), ops.clearAgentRecords}},
      {selection.cookies, {QStringLiteral("Website cookies"), ops.clearCookies}},
      {selection.cachedFiles, {QStringLiteral("Cached files"), ops.clearCache}},
      {selection.websiteStorage, {QStringLiteral("Website storage"), ops.clearSiteStorage}},
  };
  std::vector<Step> steps;
  for (const auto& [selected, step] : all) {
    if (selected) steps.push_back(step);
  }
  return steps;
}

}  // namespace

PrivacyDataCleaner::PrivacyDataCleaner(Operations operations) : operations_(std::move(operations)) {}

QCoro::Task<PrivacyClearResult> PrivacyDataCleaner::clear(BrowsingDataSelection selection) const {
  // Taken before the first wait: the cleaner itself may be gone by the time a later step runs.
  const std::vector<Step> steps = selectedSteps(operations_, selection);
  PrivacyClearResult result;
  for (const Step& step : steps) {
    if (!step.operation) {
      qWarning().noquote() << "Could not clear" << step.label << "- This clearing capability is unavailable.";
      result.failed.append(step.label);
      continue;
    }
    bool failed = false;
    try {
      co_await step.operation();
    } catch (const std::exception& error) {
      qWarning().noquote() << "Could not clear" << step.label << "-" << error.what();
      failed = true;
    } catch (...) {
      qWarning().noquote() << "Could not clear" << step.label;
      failed = true;
    }
    if (failed) result.failed.append(step.label);
  }
  co_return result;
}

}  // namespace varnel::app
