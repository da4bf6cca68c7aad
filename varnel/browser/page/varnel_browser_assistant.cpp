#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/page/varnel_browser.h"

#include "varnel/browser/agent/assistant_permission_controller.h"
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"
#include "varnel/browser/widgets/assistant/assistant_permission_host.h"
#include "varnel/browser/widgets/assistant/assistant_permission_sheet.h"
#include "varnel/browser/widgets/olvek_login_dialog.h"

#include <QHBoxLayout>

namespace varnel::browser {

AssistantPanelEnvironment VarnelBrowser::assistantPanelEnvironment() {
  AssistantPanelEnvironment environment;
  environment.signIn = [this] {
    startPageTask(OlvekLoginDialog::show(this, container_, {env_.messenger, env_.views}), "Signing in");
  };
  environment.openPrivacyPolicy = [this] {
    startPageTask(navigateToPage(InternalPage::privacyPolicy), "Opening the privacy policy");
  };
  return environment;
}

void VarnelBrowser::updateAssistantPanel(bool shown) {
  if (!shown && aiPanel_) {
    // Closing the panel drops what was typed in it and answers a pending agent prompt no. The panel may
    // be the caller (its close button).
    panelHost_->hide();
    panelHost_->deleteLater();
    panelHost_ = nullptr;
    aiPanel_ = nullptr;
    assistant_->panelClosed();
    container_.read(assistantPermissionProvider)->cancel();
  } else if (shown && !aiPanel_) {
    aiPanel_ = assistant_->newPanel(
        false, sidePanel_->width(), [this] { uiChrome_->toggleAi(); }, nullptr);
    // The agent's permission prompts for the panel's conversation show over the panel.
    panelHost_ =
        new AssistantPermissionHost(container_.read(assistantPermissionProvider),
                                    aiPanel_->inputs().conversationTabId, aiPanel_, nullptr, sidePanel_);
    panelRow_->addWidget(panelHost_, 1);
  }
  // The sheet of a narrow window follows the browser as the side panel does.
  assistant_->updatePanels();
  if (panelHost_) panelHost_->setTabId(aiPanel_->inputs().conversationTabId);
}

}  // namespace varnel::browser
