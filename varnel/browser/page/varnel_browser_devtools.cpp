#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/devtools/devtools_workspace.h"
#include "varnel/workspace/workspace_notifier.h"
#include "varnel_platform/clipboard.h"

namespace varnel::browser {

void VarnelBrowser::buildDevTools() {
  devtools::PanelServices panels;
  panels.evaluateJs = [this](QString script) { return evaluateJs(std::move(script), ScriptWorld::isolated); };
  // Only what the user typed into the console runs where the page's own globals are.
  panels.evaluateInPage = [this](QString script) { return evaluateJs(std::move(script), ScriptWorld::page); };
  panels.askAi = [this](const QString& prompt) { handoffs_.assistant->openAiDraft(prompt); };
  panels.copyText = [clipboard = container_.read(platform::clipboardProvider)](const QString& text) {
    clipboard->setText(text);
  };
  panels.showMessage = [this](const QString& text) { showSnack(text); };
  panels.workspace = [this] { return container_.read(workspace::workspaceProvider); };
  panels.toggleAi = [this] { uiChrome_->toggleAi(); };
  devTools_ = new devtools::DevToolsWorkspace(pageArea_,
                                              {[this](int number) { uiChrome_->setDevToolsTab(number); },
                                               [this] { uiChrome_->toggleDevTools(); }, std::move(panels)},
                                              this);
}

void VarnelBrowser::updateDevTools(const std::optional<BrowserTab>& active,
                                   const app::UiChromeState& chrome) {
  // A new key makes the dock's panel anew: another tab or another address is another page.
  const QString pageKey = active ? active->tabId + u':' + active->url : QStringLiteral("null:null");
  devTools_->setInputs({chrome.devToolsOpen, chrome.devToolsTabIndex, consoleMessages_, networkEvents_,
                        pageKey, active && active->isLoading,
                        active ? viewPages_.value(active->tabId).arrivals : 0});
}

void VarnelBrowser::followViewDocument(const QString& tabId) {
  // The tab may have shown the address already, from the address field: its document is new all the same.
  if (activeTabId() == tabId) updateDevTools(tabs_->state().activeTab(), uiChrome_->state());
}

void VarnelBrowser::toggleDeveloperTools() { uiChrome_->toggleDevTools(); }

QCoro::Task<std::optional<QString>> VarnelBrowser::evaluateJsOnTab(QString tabId, QString script) const {
  return runTabScript(controllers_.value(tabId), std::move(script), ScriptWorld::isolated,
                      ScriptValueForm::json);
}

QCoro::Task<std::optional<QString>> VarnelBrowser::evaluateJs(QString script, ScriptWorld world) const {
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  return runTabScript(active ? controllers_.value(active->tabId) : nullptr, std::move(script), world);
}

}  // namespace varnel::browser
