#pragma once

#include "foundation/async/completion.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "varnel/agent/agent_page.h"
#include "varnel/browser/agent/agent_page_host.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace test {

// The browser page as the agent runtime sees it. Every live page settles at once: the readiness probe
// answers ready with one token per document, and a navigation loads a new document. An observation
// answers `observation` (its "url" is the tab's); every other script takes the next of `replies`, or
// {"success": true}. What the runtime asks is recorded.
class FakeAgentPage : public varnel::browser::AgentPageHost {
 public:
  bool mounted() const override { return mounted_; }
  varnel::browser::TabManagerState tabs() const override { return tabs_; }
  bool hasWebView(const QString& tabId) const override { return !noWebView.contains(tabId); }

  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) override {
    const qsizetype at = tabs_.indexOf(tabId);
    const QString url = at < 0 ? QString() : tabs_.tabs.at(at).url;
    if (script.contains(QLatin1String("__varnelReadinessToken"))) {
      if (silentPages.contains(tabId)) co_await neverAnswer();
      co_return wrap(
          foundation::Json{{"url", foundation::jsonString(url)},
                           {"state", "complete"},
                           {"hasBody", true},
                           {"documentToken", foundation::jsonString(documents_.value(tabId, url))}});
    }
    scripts.append(script);
    if (duringScript) duringScript(script);
    if (nonce && script == varnel::agent::AgentPage::observe(nonce())) {
      foundation::Json answer = observation;
      if (!answer.contains("url")) answer["url"] = foundation::jsonString(url);
      co_return wrap(answer);
    }
    if (!replies.isEmpty()) co_return replies.takeFirst();
    co_return wrap(foundation::Json{{"success", true}});
  }

  foundation::Subscription watchUserClicks(const QString& tabId,
                                           std::function<void(QPointF at)> clicked) override {
    clickWatchers[tabId] = std::move(clicked);
    return foundation::Subscription([this, tabId] { clickWatchers.remove(tabId); });
  }
  bool pageHasKeys(const QString& tabId) const override { return !keysElsewhere.contains(tabId); }
  void pressKeys(const QString& tabId, const QString& text) override { pressed.append(tabId + u'|' + text); }

  QCoro::Task<void> navigateTo(varnel::BrowserTab tab, QString url, std::optional<QString> displayText,
                               std::optional<QString> title) override {
    Q_UNUSED(displayText);
    navigations.append(tab.tabId + u'|' + url + (title ? u'|' + *title : QString()));
    setUrl(tab.tabId, url);
    co_return;
  }
  QCoro::Task<QString> openTab(QString url, bool isPrivate) override {
    varnel::BrowserTab tab;
    tab.tabId = QStringLiteral("opened%1").arg(++opened_);
    tab.url = url;
    tab.isPrivate = isPrivate;
    tabs_.tabs.append(tab);
    tabs_.activeTabId = tab.tabId;
    co_return tab.tabId;
  }
  QCoro::Task<std::optional<QString>> extractPageText(varnel::BrowserTab tab) override {
    read.append(tab.tabId);
    co_return texts.contains(tab.tabId) ? std::optional<QString>(texts.value(tab.tabId)) : std::nullopt;
  }
  bool canShareAiTab(const varnel::BrowserTab& reference,
                     const varnel::BrowserTab& candidate) const override {
    return reference.isPrivate == candidate.isPrivate;
  }
  bool privateAiAllowed(const QString& tabId) const override { return privateAi.contains(tabId); }
  void grantPrivateAi(const QString& tabId) override { privateAi.insert(tabId); }
  QCoro::Task<bool> allowPrivateAi(varnel::BrowserTab tab) override {
    if (!tab.isPrivate) co_return true;
    ++privatePrompts;
    if (allowPrivate) privateAi.insert(tab.tabId);
    co_return allowPrivate;
  }
  QCoro::Task<bool> ensureAgentConsent() override {
    ++consentPrompts;
    if (duringConsent) duringConsent();
    co_return consent;
  }
  QCoro::Task<void> showCopyrightResponse(QString text, varnel::BrowserTab tab) override {
    copyrightResponses.append(tab.tabId + u'|' + text);
    co_return;
  }
  void openAi() override { ++aiOpened; }
  void showNotice(const QString& text) override { notices.append(text); }
  QCoro::Task<bool> handleLocalFormRequest(QString text, varnel::BrowserTab tab) override {
    Q_UNUSED(tab);
    co_return formRequests.contains(text);
  }
  QCoro::Task<std::optional<QString>> executeBrowserTool(varnel::AgentAction action,
                                                         varnel::BrowserTab tab) override {
    const QString type = varnel::agentActionTypeName(action.type);
    tools.append(type + u'|' + tab.tabId);
    co_return toolResults.value(type, toolResult);
  }
  QCoro::Task<foundation::Json> hostObservation(varnel::BrowserTab tab) override {
    Q_UNUSED(tab);
    ++hostObservations;
    co_return foundation::Json{{"currentTime", "2030-01-01T00:00:00.000Z"}};
  }
  void validateCartCompletion(const varnel::agent::AgentDecision& decision) override { Q_UNUSED(decision); }

  // Loads a new document at `url` in the tab.
  void setUrl(const QString& tabId, const QString& url) {
    const qsizetype at = tabs_.indexOf(tabId);
    if (at < 0) return;
    tabs_.tabs[at].url = url;
    documents_[tabId] = QStringLiteral("doc%1").arg(++documentCount_);
  }

  static QString wrap(const foundation::Json& value) {
    return foundation::dumpJson(foundation::jsonString(foundation::dumpJson(value)));
  }

  bool mounted_ = true;
  varnel::browser::TabManagerState tabs_;
  QSet<QString> noWebView;
  // Tabs whose readiness probe never answers.
  QSet<QString> silentPages;
  foundation::Json observation = foundation::Json::object();
  QStringList replies;
  std::function<void(const QString& script)> duringScript;
  // The nonce of the runtime's latest observation, to tell an observation from other scripts.
  std::function<QString()> nonce;
  QHash<QString, QString> texts;
  QSet<QString> privateAi;
  bool allowPrivate = true;
  bool consent = true;
  QStringList formRequests;
  std::function<void()> duringConsent;

  // The user's clicks into a tab's page go to its watcher; keys pressed into pages, as "tab|text".
  QHash<QString, std::function<void(QPointF at)>> clickWatchers;
  QSet<QString> keysElsewhere;
  QStringList pressed;

  QStringList scripts;
  // How often the runtime read the host's part of an observation: once per planning step, right after
  // the page wait.
  int hostObservations = 0;
  QStringList navigations;
  QStringList read;
  QStringList tools;
  // What every browser tool answers, unless its action type has an answer of its own.
  QString toolResult = QStringLiteral("Saved the page as PDF.");
  QHash<QString, QString> toolResults;
  QStringList notices;
  QStringList copyrightResponses;
  int consentPrompts = 0;
  int privatePrompts = 0;
  int aiOpened = 0;

 private:
  QCoro::Task<void> neverAnswer() const { co_await silence_.wait(); }

  foundation::async::Completion<bool> silence_;
  QHash<QString, QString> documents_;
  int documentCount_ = 0;
  int opened_ = 0;
};

}  // namespace test
