#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/json.h"
#include "varnel/browser/assistant/assistant_screen.h"
#include "varnel/browser/assistant/assistant_search_answer.h"
#include "varnel/browser/assistant/assistant_services.h"
#include "varnel_core/ai_turn.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace varnel::browser {

// How a question reaches the assistant.
struct AskOptions {
  // False where the question must only be answered, never acted on (selected text, agent tools).
  bool allowActions = true;
  // The panel's attached files as a JSON list; null or empty for none.
  foundation::Json attachments;
  // The conversation to answer in; the active tab's by default.
  std::optional<QString> conversationTabId;
  std::optional<QString> selectedText;
  // The user chose to send the question as typed after the browser held it: it leaves and shows so.
  bool asTyped = false;
};

// The page assistant of the browser screen: decides what becomes of a question (the agent's chat, the
// agent, a scheduling hint, a copyright refusal or an answer), gates cloud AI, consent and private tabs,
// reads the page and streams the answer into the tab's conversation, from the Olvek cloud or, when the
// cloud failed before any text, from the optional backend. Every write names the request it belongs
// to, so a request the user stopped or asked over changes nothing any more.
//
// Members are defined by concern: the ask flow here, the answer in page_assistant_answer.cpp, research
// and the copyright refusal in page_assistant_research.cpp.
class PageAssistant {
 public:
  static inline const QString kEnableAi = QStringLiteral("Enable AI in Settings to use the assistant.");
  static inline const QString kAllowPrivateFirst =
      QStringLiteral("Allow private-tab AI in Privacy Center before using it here.");
  static inline const QString kScheduleHint = QStringLiteral(
      "Open the product page or share its URL, and tell me the target price or change to check. Then I can "
      "set the scheduled task.");
  static inline const QString kNoResearchSummary =
      QStringLiteral("No summary was returned for that question.");
  static inline const QString kResearchUnavailable = QStringLiteral("Research is unavailable right now. ");
  static inline const QString kLegalSourcesNote = QStringLiteral(
      "\n\nOfficial platform/repository search results are below. Check the title, license and "
      "availability for your region on the destination page.");
  static constexpr int kMaxOtherTabs = 8;
  static constexpr qsizetype kOtherTabTextLimit = 3000;

  PageAssistant(AssistantScreen& screen, AssistantServices services);

  // Never fails: what goes wrong ends in the conversation as a sentence.
  QCoro::Task<void> askAi(QString question, AskOptions options = {});
  // The research command: one answer of the backend's research run, in the active tab's conversation.
  QCoro::Task<void> doResearch(QString question);
  // Refuses a piracy request in the tab's conversation and then adds legal sources when it finds any.
  QCoro::Task<void> showCopyrightResponse(QString request, BrowserTab tab);
  // A finished local answer: the user's question answered with `text`.
  void showLocalAssistantResult(const QString& tabId, const QString& question, const QString& text);

  // True when AI may be used in the tab; asks once per private tab.
  QCoro::Task<bool> allowPrivateAi(BrowserTab tab);
  bool canShareAiTab(const BrowserTab& reference, const BrowserTab& candidate) const;
  // The page's visible text, redacted; nothing without a page, on a failure or when the page changed
  // its address while it was read.
  QCoro::Task<std::optional<QString>> extractPageText(BrowserTab tab);
  // Whether a question is handed to the agent or the download flow instead of being answered.
  bool handleAiActionIntent(const QString& question, const BrowserTab& active,
                            const QString& conversationTabId);

  // While a request of askAi runs. A single flag: with requests in two tabs, the first to end clears it.
  bool aiBusy() const { return aiBusy_; }
  void setBusyListener(std::function<void(bool)> listener) { busyListener_ = std::move(listener); }
  const QSet<QString>& privateAiTabs() const { return privateAiTabs_; }
  void grantPrivateAi(const QString& tabId) { privateAiTabs_.insert(tabId); }
  // Private-tab AI was switched off: every grant ends, and a prompt still open counts for nothing.
  void revokePrivateAi();
  void forgetTabs(const QList<QString>& tabIds);
  // Where a download named in a question goes; without it such questions are answered.
  void setDownloadHandler(std::function<void(BrowserTab tab, QString url)> handler) {
    downloadHandler_ = std::move(handler);
  }

 private:
  struct AnswerRequest {
    foundation::Json attachments;
    std::optional<QString> pageText;
    QString question;
    int requestId = 0;
    QList<SearchEvidence> evidence;
    std::optional<QString> selectedText;
    BrowserTab activeTab;
    QString conversationTabId;
    QList<AiTurn> earlierTurns;
    // The texts the user chose to send as typed: the question, where so.
    QStringList sentAsTyped{};
  };

  QCoro::Task<void> runRequest(QString question, AskOptions options, BrowserTab active, QString tabId);
  QCoro::Task<void> streamAssistantAnswer(AnswerRequest request);
  QCoro::Task<QList<foundation::Json>> readOtherTabs(BrowserTab active, PrivacySettings settings);
  QCoro::Task<AssistantSearchAnswer> searchForAnswer(QString question, std::optional<QString> pageText);
  QCoro::Task<void> addLegalSources(QString request, QString tabId, int requestId, QString response);
  bool isCurrent(const QString& tabId, int requestId) const;
  void setBusy(bool busy);
  std::optional<BrowserTab> findTab(const QString& tabId) const;

  AssistantScreen& screen_;
  AssistantServices services_;
  bool aiBusy_ = false;
  QSet<QString> privateAiTabs_;
  int privateAiGeneration_ = 0;
  std::function<void(bool)> busyListener_;
  std::function<void(BrowserTab tab, QString url)> downloadHandler_;
  foundation::async::LifetimeGuard lifetime_;
};

}  // namespace varnel::browser
