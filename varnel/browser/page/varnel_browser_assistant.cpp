#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"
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
    // Closing the panel drops what was typed in it. The panel may be the caller (its close button).
    aiPanel_->hide();
    aiPanel_->deleteLater();
    aiPanel_ = nullptr;
    assistant_->panelClosed();
  } else if (shown && !aiPanel_) {
    aiPanel_ = assistant_->newPanel(
        false, sidePanel_->width(), [this] { uiChrome_->toggleAi(); }, sidePanel_);
    panelRow_->addWidget(aiPanel_, 1);
  }
  // The sheet of a narrow window follows the browser as the side panel does.
  assistant_->updatePanels();
}

}  // namespace varnel::browser
