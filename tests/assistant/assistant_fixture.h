#pragma once

#include "cloud_test_fixture.h"
#include "fake_backend.h"
#include "foundation/async/timer_source.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/assistant/assistant_screen.h"
#include "varnel/browser/assistant/page_assistant.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel/services/varnel_api.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace test {

// The browser screen as the assistant sees it: tabs, prompts and page scripts are set by the test,
// and what the assistant asks of it is recorded.
class FakeAssistantScreen : public varnel::browser::AssistantScreen {
 public:
  bool mounted() const override { return mounted_; }
  varnel::browser::TabManagerState tabs() const override { return tabs_; }
  void showNotice(const QString& text) override { notices.append(text); }
  void openAi() override { ++opened; }
  QCoro::Task<bool> ensureAiConsent(varnel::security::AiTransferKind kind) override {
    consentKinds.append(kind);
    if (consent && onConsent) onConsent(kind);
    co_return consent;
  }
  QCoro::Task<std::optional<bool>> confirmPrivateAi() override {
    ++privatePrompts;
    if (duringPrivatePrompt) duringPrivatePrompt();
    co_return privateAnswer;
  }
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) override {
    Q_UNUSED(script);
    evaluated.append(tabId);
    if (duringEvaluate) duringEvaluate(tabId);
    const auto found = pageResults.constFind(tabId);
    if (found == pageResults.constEnd()) co_return std::nullopt;
    co_return *found;
  }
  QCoro::Task<bool> handleLocalFormRequest(QString text, varnel::BrowserTab tab) override {
    formRequests.append(tab.tabId + u'|' + text);
    co_return formTaken;
  }
  bool handleAgentUserReply(const QString& text) override {
    Q_UNUSED(text);
    return agentTakesReplies;
  }
  void startBrowserAgent(const QString& text, const QString& tabId) override {
    agentStarts.append(tabId + u'|' + text);
  }
  void assistantRequestStarted(const QString& tabId) override {
    if (onRequestStarted) onRequestStarted(tabId);
  }
  bool agentResearchOnly() const override { return false; }

  bool mounted_ = true;
  varnel::browser::TabManagerState tabs_;
  bool consent = true;
  std::optional<bool> privateAnswer = true;
  bool agentTakesReplies = false;
  bool formTaken = false;
  // Tab id to what its page script answers (JSON text of the value).
  QHash<QString, QString> pageResults;
  std::function<void()> duringPrivatePrompt;
  std::function<void(const QString& tabId)> duringEvaluate;
  std::function<void(const QString& tabId)> onRequestStarted;
  // What a given consent switches on, as the consent sheet stores it.
  std::function<void(varnel::security::AiTransferKind kind)> onConsent;

  QStringList notices;
  QStringList agentStarts;
  QStringList formRequests;
  QStringList evaluated;
  QList<varnel::security::AiTransferKind> consentKinds;
  int opened = 0;
  int privatePrompts = 0;
};

// A tab of the fake screen.
inline varnel::BrowserTab tab(const QString& id, const QString& url, bool isPrivate = false,
                              const QString& title = QStringLiteral("Page")) {
  varnel::BrowserTab tab;
  tab.tabId = id;
  tab.url = url;
  tab.title = title;
  tab.isPrivate = isPrivate;
  return tab;
}

// One page assistant over the fake screen, the fake cloud and the fake backend, with the privacy
// switches every test starts from: cloud AI and page sharing on, consent given, backend off.
class AssistantFixture : public CloudFixture {
 public:
  using CloudFixture::cloud_;
  using CloudFixture::guests_;

  AssistantFixture() {
    conversations_->restore({});
    settings_.aiConsentVersion = 1;
    settings_.sharePageContext = true;
    settings_.shareSelectedText = true;
    settings_.backendEnabled = false;
    storeSettings(settings_);
    setTabs({tab(QStringLiteral("a"), QStringLiteral("https://page.example/a"))}, QStringLiteral("a"));
  }

  void setTabs(QList<varnel::BrowserTab> tabs, const QString& active, QStringList selected = {}) {
    screen_.tabs_.tabs = std::move(tabs);
    screen_.tabs_.activeTabId = active;
    screen_.tabs_.contextSelectedTabIds = std::move(selected);
  }
  void setPrivacy(const std::function<void(varnel::PrivacySettings&)>& change) {
    change(settings_);
    storeSettings(settings_);
  }
  // A page script answer as the web view gives it: the text as one JSON string.
  void setPageText(const QString& tabId, const QString& text) {
    screen_.pageResults[tabId] = foundation::dumpJson(foundation::jsonString(text));
  }

  varnel::TabAiState conversation(const QString& tabId = QStringLiteral("a")) const {
    return conversations_->stateFor(tabId);
  }
  QString answer(const QString& tabId = QStringLiteral("a")) const {
    const auto turns = conversation(tabId).turns;
    return turns.isEmpty() ? QString() : turns.last().content;
  }
  // The context of the n-th chat request the cloud received.
  // The context of the n-th chat request the cloud received; null when there was none.
  foundation::Json chatContext(qsizetype index = 0) const {
    const QList<FakeRequest> chats = cloud_.requestsTo(FakeOlvekCloud::kChatPath);
    if (index >= chats.size()) return nullptr;
    return foundation::parseJson(QString::fromUtf8(chats.at(index).body))["context"];
  }

  void ask(const QString& question, varnel::browser::AskOptions options = {}) {
    test::runTask(assistant_.askAi(question, std::move(options)));
  }

  varnel::PrivacySettings settings_;
  FakeAssistantScreen screen_;
  foundation::async::FakeTimerSource timers_;
  std::shared_ptr<varnel::app::TabAiNotifier> conversations_ = std::make_shared<varnel::app::TabAiNotifier>(
      [](varnel::app::TabAiSessions) -> QCoro::Task<void> { co_return; }, timers_);
  FakeBackend backend_;
  QStringList audits_;
  // Finished answers handed over to be read aloud.
  QStringList spoken_;
  int backendRequests_ = 0;
  varnel::browser::PageAssistant assistant_{
      screen_,
      {conversations_, [this] { return settings_; },
       [this] { return std::make_shared<varnel::services::OlvekCloudClient>(guests_, guard()); },
       [this]() -> QCoro::Task<std::shared_ptr<varnel::services::VarnelApi>> {
         ++backendRequests_;
         co_return std::make_shared<varnel::services::VarnelApi>(backend_.origin(), secure_, guard());
       },
       [] { return QStringLiteral("openai"); },
       [this](QString tool, QString decision, QString category, bool confirmed,
              std::optional<bool> success) -> QCoro::Task<void> {
         audits_.append(QStringList{tool, decision, category}.join(u'/') + (confirmed ? "/confirmed" : "") +
                        (success ? "/done" : ""));
         co_return;
       },
       [this](QString, QString answer) { spoken_.append(answer); }}};
};

}  // namespace test
