/*
 * The view's last reported address decides first, and leftHome counts only without one, so a tab
 * whose view has a page is never closed.
 */
#include "varnel/browser/page/tab_after_download.h"

namespace varnel::browser {

TabAfterDownload tabAfterDownload(const QString& tabUrl, const std::optional<QString>& viewUrl,
                                  bool leftHome) {
  if (viewUrl) return *viewUrl == tabUrl ? TabAfterDownload::keep : TabAfterDownload::showViewPage;
  return leftHome ? TabAfterDownload::goHome : TabAfterDownload::close;
}

}  // namespace varnel::browser
