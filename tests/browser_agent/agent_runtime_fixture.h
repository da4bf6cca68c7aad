#pragma once

#include "cloud_test_fixture.h"
#include "event_wait.h"
#include "fake_agent_page.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/agent/assistant_permission_controller.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/assistant/agent_chat_link.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel/services/varnel_api.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace test {

inline varnel::BrowserTab tab(const QString& id, const QString& url, bool isPrivate = false,
                              const QString& title = QStringLiteral("Page")) {
  varnel::BrowserTab tab;
  tab.tabId = id;
  tab.url = url;
  tab.title = title;
  tab.isPrivate = isPrivate;
  return tab;
}

// A task's outcome as the agent's log tells it: its lines after "Task started", joined by " / ".
inline QString logOf(const varnel::AgentState& state) {
  return state.activityLog.mid(1).join(QStringLiteral(" / "));
}

// One planner reply as the fake cloud streams it, in one token event.
inline QList<QByteArray> plannerReply(const QString& json) {
  return {sseEvent(foundation::dumpJsonUtf8(foundation::Json{{"content", foundation::jsonString(json)}}),
                   "token")};
}

// A fixture of its own for one row of a table.
template <typename Fixture>
struct Fresh : Fixture {
  void TestBody() override {}
};

// The runtime over a fake page, the fake cloud and a fake clock, with cloud AI and page sharing on and
// the consent given. One regular web tab "a" is open and active.
class AgentRuntimeFixture : public CloudFixture {
 public:
  using CloudFixture::changeSettings;
  using CloudFixture::cloud_;
  using CloudFixture::guard;
  using CloudFixture::guests_;
  using CloudFixture::secure_;

  AgentRuntimeFixture() {
    conversations_->restore({});
    settings_.aiConsentVersion = 1;
    settings_.sharePageContext = true;
    settings_.backendEnabled = false;
    page_.tabs_.tabs = {tab(QStringLiteral("a"), QStringLiteral("https://site.test/start"))};
    page_.tabs_.activeTabId = QStringLiteral("a");
    page_.setUrl(QStringLiteral("a"), QStringLiteral("https://site.test/start"));
    page_.nonce = [this] { return runtime_ ? runtime_->observationNonce() : QString(); };
    // A signed-in account: the guest allowance would cut a long run short.
    signIn();
  }

  // Starts a task and lets it run until `done` holds or 60 seconds of fake time passed.
  void start(const QString& text, varnel::browser::BrowserAgentRuntime::StartOptions options = {}) {
    runTask(runtime_->startBrowserAgent(text, std::move(options)));
  }
  static constexpr std::chrono::milliseconds kStep{20};

  // Lets the event loop and the fake clock run until `done` holds; false when it never did. The fake
  // clock stands still while the fake cloud is still sending a reply, so that a slow machine never
  // lets one of the agent's time limits run out on a reply that is on its way. Real time counts only
  // while the clock is held: it ends a wait on a reply that never comes, however slow the machine.
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds fakeLimit = std::chrono::seconds(60)) {
    QElapsedTimer held;
    held.start();
    std::chrono::milliseconds passed{0};
    while (!done()) {
      if (passed > fakeLimit || held.elapsed() > kEventWaitMs) return false;
      // Real time for the fake servers' replies, which the fake clock must not outrun.
      QEventLoop wait;
      QTimer::singleShot(2, &wait, &QEventLoop::quit);
      wait.exec();
      if (cloud_.server().repliesInFlight() > 0) continue;
      timers_.advance(kStep);
      passed += kStep;
      held.restart();
    }
    return true;
  }
  bool runUntilEnded() {
    return runUntil([this] { return agent_->state().currentTask && !agent_->state().isRunning; });
  }
  bool runUntilPending() {
    return runUntil([this] { return agent_->state().pendingPermissionActionId.has_value(); });
  }
  void approvePending() { agent_->approveAction(*agent_->state().pendingPermissionActionId); }
  QString log() const { return logOf(agent_->state()); }
  // The context of the n-th planning request the cloud received.
  foundation::Json planningContext(qsizetype index = 0) const {
    const QList<FakeRequest> chats = cloud_.requestsTo(FakeOlvekCloud::kChatPath);
    if (index >= chats.size()) return nullptr;
    return foundation::parseJson(QString::fromUtf8(chats.at(index).body))["context"];
  }
  qsizetype planningRequests() const { return cloud_.requestsTo(FakeOlvekCloud::kChatPath).size(); }

  // Where a host leads: an address literal to itself, a listed name to its addresses, any other name to
  // a public address. The system resolver is never asked.
  QList<QHostAddress> addressesOf(const QString& host) const {
    const QHostAddress literal(host);
    if (!literal.isNull()) return {literal};
    return names_.value(host, {QHostAddress(QStringLiteral("93.184.216.34"))});
  }
  QHash<QString, QList<QHostAddress>> names_;

  varnel::PrivacySettings settings_;
  foundation::FakeClock clock_{foundation::Time::fromMicrosecondsSinceEpoch(1893456000000000LL, true)};
  foundation::async::FakeTimerSource timers_{&clock_};
  FakeAgentPage page_;
  std::shared_ptr<varnel::app::TabAiNotifier> conversations_ = std::make_shared<varnel::app::TabAiNotifier>(
      [](varnel::app::TabAiSessions) -> QCoro::Task<void> { co_return; }, timers_);
  std::shared_ptr<varnel::app::AgentNotifier> agent_ = std::make_shared<varnel::app::AgentNotifier>(
      varnel::app::AgentNotifier::Executor{}, varnel::app::AgentNotifier::Planner{},
      varnel::app::AgentNotifierEnvironment{&timers_, &clock_});
  QStringList audits_;
  std::shared_ptr<varnel::browser::AssistantPermissionController> permissions_ =
      std::make_shared<varnel::browser::AssistantPermissionController>();
  std::shared_ptr<varnel::services::BrowserAutomationStore> automation_ =
      std::make_shared<varnel::services::BrowserAutomationStore>(held_.source(), secure_);
  std::function<QCoro::Task<std::shared_ptr<varnel::services::VarnelApi>>()> backendFactory_ =
      []() -> QCoro::Task<std::shared_ptr<varnel::services::VarnelApi>> {
    throw foundation::StateError(QStringLiteral("No backend in this test."));
    co_return std::shared_ptr<varnel::services::VarnelApi>();
  };
  QStringList snacks_;
  varnel::browser::AgentChatLink chat_{
      {conversations_, agent_, [this] { return page_.tabs(); }, [this] { return page_.mounted(); },
       [this](const QString& text) { snacks_.append(text); },
       [this] { return runtime_ ? runtime_->taskTabId() : std::nullopt; }, [] {},
       []() -> QCoro::Task<varnel::AiPageSecrets> { co_return varnel::AiPageSecrets(); },
       [this] { return guests_; }}};
  // Optional, so that a test can make the page go while the task still runs.
  std::optional<varnel::browser::BrowserAgentRuntime> runtime_{
      std::in_place, page_,
      varnel::browser::BrowserAgentServices{
          agent_, conversations_, &chat_, [this] { return settings_; },
          [this] { return std::make_shared<varnel::services::OlvekCloudClient>(guests_, guard()); },
          [this] { return backendFactory_(); }, [] { return QStringLiteral("openai"); },
          [] { return std::optional<QString>(QStringLiteral("duckduckgo")); },
          [this](QString tool, QString decision, QString category, bool confirmed,
                 std::optional<bool> success) -> QCoro::Task<void> {
            audits_.append(QStringList{tool, decision, category}.join(u'/') +
                           (confirmed ? "/confirmed" : "") +
                           (success ? (*success ? "/done" : "/failed") : ""));
            co_return;
          },
          permissions_, &clock_, &timers_, automation_,
          [this](QString host) -> QCoro::Task<QList<QHostAddress>> { co_return addressesOf(host); }}};
};

}  // namespace test
