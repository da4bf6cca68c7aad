#include "varnel/security/ai_tab_sharing.h"

namespace varnel::security {

bool canShareAiTab(const BrowserTab& candidate, const QSet<QString>& allowedPrivateTabIds,
                   const BrowserTab& conversationTab, bool sharePageContext) {
  if (!sharePageContext || candidate.isPrivate != conversationTab.isPrivate) {
    return false;
  }
  return !candidate.isPrivate || allowedPrivateTabIds.contains(candidate.tabId);
}

}  // namespace varnel::security
