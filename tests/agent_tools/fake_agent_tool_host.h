/*
 * Plays the browser's side of the agent tools without a browser. Queries are answered from public
 * fields that a test sets beforehand, and actions leave a short text in a list. No coroutine here
 * waits for anything, so each call is complete once it has been made. Scripts, events and messages
 * go to separate lists: order is kept within a list, but not between one list and another. Three
 * optional callbacks let a test script the page's replies or change the state in the middle of a
 * tool's run.
 */
#pragma once

#include "foundation/errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace test {

// A browser page for the agent's tools: a task with fields the test sets, scripted page answers, and
// a record of every script and prompt, so a test sees what ran and in which order.
class FakeAgentToolHost : public varnel::browser::AgentToolHost {
 public:
  using Evaluator = std::function<std::optional<QString>(const QString& tabId, const QString& script)>;

  bool mounted() const override { return true; }

  std::optional<QString> agentTaskTabId() const override { return taskTabId; }
  void setAgentTaskTabId(const QString& tabId) override { taskTabId = tabId; }
  quint64 agentSession() const override { return session; }
  QString observationNonce() const override { return nonce; }
  QString observedUrl() const override { return observed; }
  bool agentResearchOnly() const override { return researchOnly; }
  QString authorizedUserContext() const override { return userWords; }
  std::optional<QString> storageAnswer() const override { return storage; }
  // The check is counted even when it throws. A test ends the task either by setting `stopped` or
  // by changing `session`, which makes the number a running tool holds out of date.
  void checkAgentSession(quint64 number) override {
    ++sessionChecks;
    if (stopped || number != session) throw foundation::StateError(QStringLiteral("Task stopped."));
  }
  QCoro::Task<void> waitForAgentPage(QString tabId) override {
    events.append(QStringLiteral("wait:") + tabId);
    co_return;
  }

  bool hasLiveView(const QString& tabId) const override { return liveViews.contains(tabId); }
  // The script is recorded before the evaluator runs, so it is kept even when there is no answer.
  // Without an evaluator the result is nullopt, not an empty string.
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) override {
    scripts.append(script);
    co_return evaluator ? evaluator(tabId, script) : std::nullopt;
  }
  void goBack(const QString& tabId) override { events.append(QStringLiteral("back:") + tabId); }
  void disposeView(const QString& tabId) override { events.append(QStringLiteral("dispose:") + tabId); }

  QCoro::Task<QString> exportPagePdf(varnel::BrowserTab tab, std::optional<quint64>,
                                     std::optional<QString> name) override {
    // A missing name is recorded as empty text, so the event for tab t1 without a name is
    // "pdf:t1:". The session number is not recorded.
    events.append(QStringLiteral("pdf:") + tab.tabId + QLatin1Char(':') + name.value_or(QString()));
    co_return QStringLiteral("Saved page.pdf");
  }
  QCoro::Task<QByteArray> capturePagePng(varnel::BrowserTab tab) override {
    events.append(QStringLiteral("png:") + tab.tabId);
    co_return QByteArray("png");
  }
  // The event keeps the name and type, while the returned sentence carries the size. The bytes
  // themselves are not stored.
  QCoro::Task<QString> saveToolBytes(varnel::BrowserTab, QByteArray bytes, QString name,
                                     QString mime) override {
    events.append(QStringLiteral("save:") + name + QLatin1Char(':') + mime);
    co_return QStringLiteral("Saved %1 (%2 bytes)").arg(name).arg(bytes.size());
  }

  // Ordinary tabs pass whatever privateAiAllowed says; a private one needs it set. The event is
  // recorded in both cases, so its presence does not mean a private tab was involved.
  QCoro::Task<bool> allowPrivateAi(varnel::BrowserTab tab) override {
    events.append(QStringLiteral("allowPrivateAi:") + tab.tabId);
    co_return !tab.isPrivate || privateAiAllowed;
  }
  // Three conditions must hold: sharing is switched on, both tabs have the same privacy, and a
  // private candidate is listed in grantedPrivateTabs. With the defaults two ordinary tabs may
  // share and two private ones may not. An ordinary and a private tab never may, even with a
  // grant.
  bool canShareAiTab(const varnel::BrowserTab& tab, const varnel::BrowserTab& candidate) const override {
    return sharePageContext && tab.isPrivate == candidate.isPrivate &&
           (!candidate.isPrivate || grantedPrivateTabs.contains(candidate.tabId));
  }
  QCoro::Task<void> askAi(QString question, QString tabId, bool allowActions) override {
    events.append(QStringLiteral("ask:") + tabId + QLatin1Char(':') + question +
                  (allowActions ? QStringLiteral(":actions") : QString()));
    // Runs after the question is recorded and before the task completes, so a test can change the
    // state as if it had happened while the AI was answering.
    if (onAsk) onAsk(tabId);
    co_return;
  }
  QCoro::Task<bool> ensureAiConsent(varnel::security::AiTransferKind) override {
    events.append(QStringLiteral("consent"));
    co_return consent;
  }
  void openAi() override { events.append(QStringLiteral("openAi")); }
  void showSnack(const QString& text) override { snacks.append(text); }

  QCoro::Task<std::optional<int>> reviewAndFillForm(
      varnel::BrowserTab tab, std::optional<quint64> agentSession,
      QList<varnel::services::AutomationFormField> preset) override {
    // The event ends in the session number, or in "none" when no session was passed, which shows
    // whether the review was opened on behalf of a running task.
    events.append(QStringLiteral("review:") + tab.tabId + QLatin1Char(':') +
                  (agentSession ? QString::number(*agentSession) : QStringLiteral("none")));
    reviewPreset = std::move(preset);
    co_return reviewFilled;
  }
  QCoro::Task<bool> confirmSaveFormDetails(QString name,
                                           QList<varnel::services::AutomationFormField> fields) override {
    events.append(QStringLiteral("confirmSave:") + name);
    confirmedFields = fields;
    // The callback runs before saveDetails is read, so it can change the answer as well as switch
    // tabs or stop the task while the question is open.
    if (onConfirmSave) onConfirmSave();
    co_return saveDetails;
  }

  // Takes what follows the last slash: ".../setup.exe" gives "setup.exe". A URL ending in a slash
  // gives an empty name, and a query string would stay part of it.
  QString fileNameFor(const QString& url) const override { return url.section(QLatin1Char('/'), -1); }
  QCoro::Task<bool> confirmDangerousDownload(QString, QString fileName) override {
    events.append(QStringLiteral("dangerous:") + fileName);
    co_return confirmDangerous;
  }
  // Accepts the offered folder unchanged, or returns nullopt for a user who closes the question.
  QCoro::Task<std::optional<QString>> askSaveLocation(QString folder, QString fileName) override {
    events.append(QStringLiteral("location:") + fileName);
    if (!chooseFolder) co_return std::nullopt;
    co_return folder;
  }

  // From here to onAsk are the answers a test may change. The defaults describe a running task in
  // tab t1 on an ordinary shop page, with AI consent given, but with risky downloads and private
  // tabs refused.
  std::optional<QString> taskTabId = QStringLiteral("t1");
  quint64 session = 1;
  bool stopped = false;
  QString nonce = QStringLiteral("nonce-1");
  QString observed = QStringLiteral("https://shop.test/phone");
  bool researchOnly = false;
  QString userWords;
  std::optional<QString> storage;
  bool sharePageContext = true;
  bool privateAiAllowed = false;
  bool consent = true;
  bool confirmDangerous = false;
  bool chooseFolder = true;
  QStringList grantedPrivateTabs;
  QStringList liveViews{QStringLiteral("t1")};
  Evaluator evaluator;
  // No value means the user cancelled the review; a number is how many fields were filled.
  std::optional<int> reviewFilled;
  bool saveDetails = true;
  std::function<void()> onConfirmSave;
  std::function<void(const QString& tabId)> onAsk;

  // From here on are the records. Nothing in this class clears them, so a test that checks only
  // its later steps has to clear them itself.
  int sessionChecks = 0;
  QStringList scripts;
  QStringList events;
  QStringList snacks;
  // This list and the next hold only the latest call's fields, since each call replaces them.
  QList<varnel::services::AutomationFormField> reviewPreset;
  QList<varnel::services::AutomationFormField> confirmedFields;
};

}  // namespace test
