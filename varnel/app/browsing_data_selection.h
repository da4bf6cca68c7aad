#pragma once

namespace varnel::app {

// The kinds of stored data the user chose to clear in the clear-data dialog. The dialog builds it;
// the model owns the type so the cleaner does not depend on any widget.
struct BrowsingDataSelection {
  bool browsingHistory = false;
  bool recentSearches = false;
  bool downloadHistory = false;
  bool aiConversations = false;
  bool cookies = false;
  bool cachedFiles = false;
  bool agentSafetyRecords = false;
  bool websiteStorage = false;
};

}  // namespace varnel::app
