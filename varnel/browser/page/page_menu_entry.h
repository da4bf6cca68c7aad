#pragma once

#include "varnel/browser/page/browser_handoffs.h"

#include <QPointer>

namespace varnel::browser {

class VarnelBrowser;

// The browser page's own menu commands, as the toolbar, the tab strip and the keys reach them.
class PageMenuEntry final : public BrowserMenuEntry {
 public:
  explicit PageMenuEntry(VarnelBrowser* page);

  void openMenuSheet() override;
  void openTabSwitcher() override;
  void openDeveloperTools() override;
  void showPrivacyPanel() override;
  void bookmarkCurrent() override;

 private:
  QPointer<VarnelBrowser> page_;
};

}  // namespace varnel::browser
