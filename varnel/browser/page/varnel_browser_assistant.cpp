#include "foundation/async/spawn.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"
#include "varnel/browser/widgets/olvek_login_dialog.h"

#include <QHBoxLayout>

namespace varnel::browser {

AssistantPanelCallbacks VarnelBrowser::assistantCallbacks() {
  AssistantPanelCallbacks callbacks;
  callbacks.close = [this] { uiChrome_->toggleAi(); };
  const auto conversationTab = [this] { return activeTabId(); };
  callbacks.ask = [this, conversationTab](const QString& text, const QList<AssistantAttachment>&) {
    handoffs_.assistant->askAi(text, conversationTab());
  };
  callbacks.retry = [this, conversationTab](const QString& text) {
    handoffs_.assistant->askAi(text, conversationTab());
  };
  callbacks.agentTask = [this, conversationTab](const QString& text) {
    handoffs_.agent->startBrowserAgent(text, conversationTab());
  };
  callbacks.taskReply = [this](const QString& text) {
    container_.read(app::agentProvider)->resumeWithUserInput(text);
  };
  callbacks.continueAfterLogin = [this] { container_.read(app::agentProvider)->resumeAfterLogin(); };
  callbacks.readMessages = [this, conversationTab] {
    const QString tabId = conversationTab();
    return transcript_.read(tabId, tabAi_->stateFor(tabId));
  };
  return callbacks;
}

void VarnelBrowser::updateAssistantPanel(bool shown) {
  if (!shown) {
    // Closing the panel drops what was typed in it. The panel may be the caller (its close button).
    if (aiPanel_) {
      aiPanel_->hide();
      aiPanel_->deleteLater();
    }
    aiPanel_ = nullptr;
    return;
  }
  AssistantPanelInputs inputs;
  inputs.width = sidePanel_->width();
  const QString tabId = activeTabId();
  if (!tabId.isEmpty()) inputs.conversationTabId = tabId;
  if (aiPanel_) {
    aiPanel_->setInputs(inputs);
    return;
  }
  AssistantPanelEnvironment environment;
  environment.signIn = [this] {
    startPageTask(OlvekLoginDialog::show(this, container_, {env_.messenger, env_.views}), "Signing in");
  };
  environment.openPrivacyPolicy = [this] {
    startPageTask(navigateToPage(InternalPage::privacyPolicy), "Opening the privacy policy");
  };
  aiPanel_ = new AIPanelV2(container_, assistantCallbacks(), inputs, std::move(environment), sidePanel_);
  panelRow_->addWidget(aiPanel_, 1);
}

}  // namespace varnel::browser
