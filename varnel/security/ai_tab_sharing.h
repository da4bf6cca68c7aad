#pragma once

#include "varnel_core/browser_tab.h"

#include <QSet>
#include <QString>

namespace varnel::security {

// Whether another tab's title, address or text may be given to the assistant of a conversation: only
// with page sharing on, only between tabs of the same kind (private or not), and a private tab only when
// the user allowed it in this run.
bool canShareAiTab(const BrowserTab& candidate, const QSet<QString>& allowedPrivateTabIds,
                   const BrowserTab& conversationTab, bool sharePageContext);

}  // namespace varnel::security
