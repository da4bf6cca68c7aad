/*
 * Drives scheduled research from the choice of a start page to the stored answer, with a fake
 * browser page in place of the real one. The first fixture calls the run directly: it vets the
 * address, opens a tab, waits for the page to load, starts the agent and polls until the agent
 * ends or something stops it. The second puts the same run behind the background runner and looks
 * at the task and notices that result. Time moves only when a test advances the fake timers, and
 * the fake agent progresses only through poll(), so the two are stepped together.
 */
#include "varnel/browser/scheduled_research_run.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "varnel/services/browser_automation_runner.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using foundation::Time;
using varnel::AgentState;
using varnel::BrowserTab;
using varnel::browser::ResearchRunHost;
using varnel::browser::ScheduledResearchRun;
using namespace varnel::services;
using namespace std::chrono_literals;
using test::runTask;

// A browser page whose agent finishes its research task after `agentPolls` polls with `summary`.
class FakeHost : public ResearchRunHost {
 public:
  bool mounted() const override { return true; }
  varnel::PrivacySettings privacy() const override { return privacy_; }
  AgentState agent() const override { return agent_; }
  bool aiBusy() const override { return false; }
  std::optional<BrowserTab> activeTab() const override { return active_; }
  bool hasLiveView(const QString&) const override { return true; }
  QString searchAddress(const QString& query) const override {
    return searchPage + QString::fromLatin1(QUrl::toPercentEncoding(query));
  }
  // Names resolve to a public address unless listed, or to nothing at all; address literals to
  // themselves.
  QCoro::Task<QList<QHostAddress>> addressesOf(QString host) override {
    // Address literals return before the name is recorded, so `resolved` lists just the names that
    // were looked up, and resolvesNothing does not affect literals.
    const QHostAddress literal(host);
    if (!literal.isNull()) co_return QList<QHostAddress>{literal};
    resolved.append(host);
    // This comes before the localNames lookup, so while it is set even a listed local name has no
    // address.
    if (resolvesNothing) co_return QList<QHostAddress>{};
    co_return QList<QHostAddress>{QHostAddress(localNames.contains(host) ? QStringLiteral("192.168.1.1")
                                                                         : QStringLiteral("93.184.216.34"))};
  }
  // The new tab also becomes the active one, which is what switchTab() later alters to imitate a
  // user moving away.
  QCoro::Task<QString> createResearchTab(QString url, QString title) override {
    opened.append(url + QStringLiteral(" ") + title);
    BrowserTab tab;
    tab.tabId = QStringLiteral("research-tab");
    tab.url = url;
    active_ = tab;
    co_return tab.tabId;
  }
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString, QString) override {
    // Each call uses up one prepared answer, and an empty list means the page is loaded. The inner
    // quotes belong to the value, since a script's string result arrives as JSON.
    co_return readyState.isEmpty() ? QStringLiteral("\"complete\"") : readyState.takeFirst();
  }
  // An empty result stands for an agent that could not start; the agent state is then left
  // untouched.
  QCoro::Task<std::optional<QString>> startResearchAgent(QString) override {
    if (!agentStarts) co_return std::nullopt;
    agent_.isRunning = true;
    agent_.currentTask = varnel::AgentTask{QStringLiteral("agent-1"), {}};
    co_return QStringLiteral("agent-1");
  }
  void stopAgentTask() override {
    ++stops;
    agent_.isRunning = false;
  }
  void clearResearchOnly() override { ++researchOnlyCleared; }
  void endResearchTabs() override { ++researchTabsEnded; }

  // One poll of the run: the agent finishes after its polls.
  void poll() {
    // The countdown moves only while the agent runs, so polls spent loading the page do not
    // shorten it. With agentPolls at 3, the first two polls leave 2 and 1, and the third reaches 0
    // and ends the task. An empty summary makes it end as a failure, with the log as its only
    // explanation.
    if (agent_.isRunning && --agentPolls <= 0) {
      agent_.isRunning = false;
      agent_.completedSuccessfully = !summary.isEmpty();
      agent_.completionSummary = summary;
      agent_.activityLog = log;
    }
  }
  // Needs a tab opened by createResearchTab first, because active_ is dereferenced unchecked.
  void switchTab() { active_->tabId = QStringLiteral("another"); }

  // These settings let a run begin; a test turns one off to see the run refused.
  varnel::PrivacySettings privacy_ = [] {
    varnel::PrivacySettings settings;
    settings.cloudAiEnabled = true;
    settings.sharePageContext = true;
    settings.aiConsentVersion = 1;
    return settings;
  }();
  AgentState agent_;
  std::optional<BrowserTab> active_;
  QStringList readyState;
  QStringList localNames;
  bool resolvesNothing = false;
  QStringList resolved;
  QString searchPage = QStringLiteral("https://search.test/?q=");
  bool agentStarts = true;
  int agentPolls = 3;
  // The first address appears twice, once followed by a full stop, and the second stands in
  // parentheses. The sources drawn from it must therefore be trimmed and free of duplicates.
  QString summary = QStringLiteral(
      "Phone A is cheaper: https://a.test/phone. See also (https://b.test/x) and https://a.test/phone.");
  QStringList log;
  QStringList opened;
  int stops = 0;
  int researchOnlyCleared = 0;
  int researchTabsEnded = 0;
};

class ScheduledResearchRunTest : public ::testing::Test {
 protected:
  // Builds a task that looks already claimed: due now and in the checking state. Without a url the
  // run has to fall back to the search page for the request.
  AutomationRef<AutomationResearchTask> task(std::optional<QString> url = std::nullopt) {
    AutomationResearchTask task;
    task.id = QStringLiteral("t");
    task.title = QStringLiteral("Phones");
    task.request = QStringLiteral("compare phones");
    task.dueAt = clock_.now();
    task.url = std::move(url);
    task.status = AutomationStatus::checking;
    return std::make_shared<const AutomationResearchTask>(task);
  }

  // Runs to the end, letting the fake's agent move at each poll.
  AutomationResearchResult finish(QCoro::Task<AutomationResearchResult> run) {
    // The agent moves before the timers wake the run, so each wake-up sees the agent's newest
    // state. The cap bounds the loop for a run that does not become ready.
    for (int i = 0; i < 10000 && !done(run); ++i) {
      host_->poll();
      timers_.advance(ScheduledResearchRun::kPoll);
    }
    return runTask(std::move(run));
  }
  static bool done(const QCoro::Task<AutomationResearchResult>& run) { return run.isReady(); }

  // Returns the text of the StateError that ended the run, or "(finished)" if it succeeded, so a
  // missing failure is visible in the comparison.
  QString failure(QCoro::Task<AutomationResearchResult> run) {
    try {
      finish(std::move(run));
    } catch (const foundation::StateError& error) {
      return error.message();
    }
    return QStringLiteral("(finished)");
  }

  foundation::FakeClock clock_{Time::fromUtc({2024, 5, 1, 10, 0, 0, 0}), QTimeZone(QByteArrayLiteral("UTC"))};
  foundation::ClockOverride clockOverride_{clock_};
  foundation::async::FakeTimerSource timers_{&clock_};
  // Shared with the run. Tests assign a new fake between cases, because counters, prepared answers
  // and agent state would otherwise carry over.
  std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
  bool current_ = true;
  // Reads current_ at each call, so a test can withdraw the claim while a run is under way.
  std::function<bool()> isCurrent_ = [this] { return current_; };
};

TEST_F(ScheduledResearchRunTest, RunsTheAgentOnTheSearchForTheRequestAndKeepsItsSources) {
  // One "loading" answer makes the run ask about the page again before it may start the agent.
  host_->readyState = {QStringLiteral("\"loading\"")};
  const AutomationResearchResult result =
      finish(ScheduledResearchRun::run(host_, task(), isCurrent_, timers_));
  EXPECT_EQ(host_->opened, QStringList({"https://search.test/?q=compare%20phones Phones"}));
  EXPECT_EQ(result.output, host_->summary);
  EXPECT_EQ(result.sources, QStringList({"https://a.test/phone", "https://b.test/x"}));
  EXPECT_EQ(host_->researchOnlyCleared, 1);
  EXPECT_EQ(host_->researchTabsEnded, 1);
  // The agent finished by itself, so there was nothing to stop, although the research mode and
  // tabs were still cleared once.
  EXPECT_EQ(host_->stops, 0);
}

// The agent would run unattended on whatever the start page is: a router's page or a service on the
// user's machine is no public webpage, however its address is written.
TEST_F(ScheduledResearchRunTest, AStartPageOnTheUsersOwnNetworkIsRefused) {
  host_->localNames = {QStringLiteral("router.lan")};
  for (const char* start : {"http://192.168.1.1/", "http://127.0.0.1:8080/admin", "http://[::1]/",
                            "http://169.254.169.254/latest/meta-data", "http://10.0.0.1/", "http://0x7f.1/",
                            "http://router.lan/"}) {
    EXPECT_EQ(
        failure(ScheduledResearchRun::run(host_, task(QString::fromLatin1(start)), isCurrent_, timers_)),
        QStringLiteral("Research needs a valid public webpage."))
        << start;
  }
  // The refusals came before a tab was created, not after the page had been opened.
  EXPECT_TRUE(host_->opened.isEmpty());
  // A public address with a stray "%" in its path must still be accepted, so the check may not
  // reject it merely for imperfect escaping.
  EXPECT_EQ(finish(ScheduledResearchRun::run(host_, task(QStringLiteral("https://shop.test/sale/50%off")),
                                             isCurrent_, timers_))
                .output,
            host_->summary);
}

// Shared by the direct runs and the runner tests below, which expect the same words in the stored
// error and the notice.
const QString kNotPublic = QStringLiteral("Research needs a valid public webpage.");
const QString kNoAddress = QStringLiteral(
    "No address was found for this website's name. Check the address and your internet connection.");

// The web engine loads "localhost" names from loopback whatever a resolver says, and a name no resolver
// knows may still reach something: neither is opened. A name with no address is mistyped or the device is
// offline, which the user can mend, so it is not called a local page.
TEST_F(ScheduledResearchRunTest, ALoopbackNameOrAHostWithoutAnAddressIsRefusedWithoutOpeningIt) {
  host_->resolvesNothing = true;
  // The first four are loopback names in varied spelling: a subdomain, a trailing dot, capitals,
  // and both with a deeper name. The last two are ordinary names that fail only because the fake
  // resolver finds nothing.
  const std::pair<const char*, QString> cases[] = {
      {"http://foo.localhost:8080/", kNotPublic}, {"http://localhost.:8080/", kNotPublic},
      {"http://LOCALHOST/", kNotPublic},          {"http://wifi.router.localhost./admin", kNotPublic},
      {"https://unknown.test/", kNoAddress},      {"https://www.wikipedia.org/", kNoAddress},
  };
  for (const auto& [start, why] : cases) {
    EXPECT_EQ(
        failure(ScheduledResearchRun::run(host_, task(QString::fromLatin1(start)), isCurrent_, timers_)), why)
        << start;
  }
  EXPECT_TRUE(host_->opened.isEmpty());
  EXPECT_EQ(host_->resolved, QStringList({"unknown.test", "www.wikipedia.org"}))
      << "loopback names are never looked up";
}

// A task saved without a start page opens the search for its request, also where that search is the
// page of a cloud on this machine (a build made with a local stand-in), as long as its port is the user's.
TEST_F(ScheduledResearchRunTest, ATaskWithoutAStartPageRunsFromTheSearchPageOfACloudOnThisMachine) {
  // Captured by reference in the override below, so it is declared first and outlives it. Changing
  // it later alters the answer without installing a new override.
  bool portIsOurs = true;
  const OlvekCloudOriginOverride cloud(QUrl(QStringLiteral("http://127.0.0.1:8796")),
                                       [&portIsOurs](quint16 port) { return port == 8796 && portIsOurs; });
  host_->searchPage = QStringLiteral("http://127.0.0.1:8796/search?q=");
  // The cloud's host is an address literal, which the fake still returns, so this run succeeds
  // without any name being resolved.
  host_->resolvesNothing = true;
  EXPECT_EQ(finish(ScheduledResearchRun::run(host_, task(), isCurrent_, timers_)).output, host_->summary);
  EXPECT_EQ(host_->opened, QStringList({"http://127.0.0.1:8796/search?q=compare%20phones Phones"}));

  // The address stays the same and only the port's owner changes, so the refusal depends on that
  // answer alone.
  portIsOurs = false;
  host_ = std::make_shared<FakeHost>();
  host_->searchPage = QStringLiteral("http://127.0.0.1:8796/search?q=");
  EXPECT_EQ(
      failure(ScheduledResearchRun::run(host_, task(), isCurrent_, timers_)),
      QStringLiteral("The cloud's port on this computer is held by another user's program, so nothing was "
                     "sent."));
  EXPECT_TRUE(host_->opened.isEmpty());
}

TEST_F(ScheduledResearchRunTest, EachWayOutSaysWhatStoppedTheRun) {
  EXPECT_EQ(failure(ScheduledResearchRun::run(host_, task(QStringLiteral("file:///etc/passwd")), isCurrent_,
                                              timers_)),
            QStringLiteral("Research needs a valid public webpage."));
  EXPECT_TRUE(host_->opened.isEmpty());

  // With the summary empty the agent ends unsuccessfully, and the error is the log's last entry,
  // not "Started.".
  host_->log = {QStringLiteral("Started."), QStringLiteral("The page could not be read.")};
  host_->summary.clear();
  EXPECT_EQ(failure(ScheduledResearchRun::run(host_, task(), isCurrent_, timers_)),
            QStringLiteral("The page could not be read."));

  host_ = std::make_shared<FakeHost>();
  host_->agentStarts = false;
  EXPECT_EQ(failure(ScheduledResearchRun::run(host_, task(), isCurrent_, timers_)),
            QStringLiteral("The research task could not start. Review AI settings and retry."));

  host_ = std::make_shared<FakeHost>();
  // The fake reports a loaded page once its answers run out, so 200 entries must outlast the run's
  // own load limit for the timeout to be reached.
  host_->readyState = QStringList(200, QStringLiteral("\"loading\""));
  EXPECT_EQ(failure(ScheduledResearchRun::run(host_, task(), isCurrent_, timers_)),
            QStringLiteral("The research page did not load in time."));
  EXPECT_EQ(host_->researchTabsEnded, 1) << "the tab is let go before the agent ever started";

  host_ = std::make_shared<FakeHost>();
  // AI itself stays enabled here; lacking page context sharing alone is enough to refuse the run.
  host_->privacy_.sharePageContext = false;
  EXPECT_EQ(failure(ScheduledResearchRun::run(host_, task(), isCurrent_, timers_)),
            QStringLiteral("Enable AI and page context sharing before running scheduled research."));
}

TEST_F(ScheduledResearchRunTest, ACancelledClaimStopsTheAgentAndAnotherTabEndsTheWait) {
  // Keeps the agent busy far longer than the test needs, so the run ends through the withdrawn
  // claim and not through a finished answer.
  host_->agentPolls = 1000;
  auto run = ScheduledResearchRun::run(host_, task(), isCurrent_, timers_);
  // The page counts as loaded at once, so the agent is running before the claim is withdrawn; the
  // single stop expected below depends on that.
  timers_.advance(ScheduledResearchRun::kPoll);
  current_ = false;
  EXPECT_EQ(failure(std::move(run)), QStringLiteral("Scheduled research was stopped or changed."));
  EXPECT_EQ(host_->stops, 1);
  EXPECT_EQ(host_->researchOnlyCleared, 1);

  current_ = true;
  host_ = std::make_shared<FakeHost>();
  // The "loading" answer holds the run in its wait for the page, so the tab changes before an
  // agent exists. That is why no stop is counted at the end. The tab is already open when run()
  // returns, as a QCoro task starts at once, and switchTab() relies on it.
  host_->readyState = {QStringLiteral("\"loading\"")};
  auto switched = ScheduledResearchRun::run(host_, task(), isCurrent_, timers_);
  host_->switchTab();
  EXPECT_EQ(failure(std::move(switched)), QStringLiteral("The research tab changed before it could start."));
  EXPECT_EQ(host_->stops, 0);
}

}  // namespace

namespace {

// The browser's background runner over the real run and a store in memory, telling the user through
// notices_.
class DueResearchTest : public ScheduledResearchRunTest {
 protected:
  // Stores the task as scheduled, since task() builds it as already claimed, and returns a runner
  // whose research goes through host_. The id is the same on each call, so a second call replaces
  // the earlier task in the store.
  std::shared_ptr<BrowserAutomationRunner> runnerFor(const QString& start) {
    AutomationResearchTask due = *task(start);
    due.status = AutomationStatus::scheduled;
    runTask(store_->saveResearchTask(due));
    BrowserAutomationRunnerOptions options;
    options.timers = &timers_;
    options.runResearch = [this](AutomationRef<AutomationResearchTask> claimed,
                                 std::function<bool()> isCurrent) {
      return ScheduledResearchRun::run(host_, std::move(claimed), std::move(isCurrent), timers_);
    };
    options.notify = [this](AutomationNotification notice) -> QCoro::Task<> {
      notices_.append(notice.title + QStringLiteral(": ") + notice.body);
      co_return;
    };
    options.lastingFree = [] { return true; };
    return std::make_shared<BrowserAutomationRunner>(store_, options);
  }

  // Steps agent and timers together as finish() does, but for a pass, which yields no result: the
  // outcome is read from the store and notices_ afterwards.
  void finishPass(QCoro::Task<> pass) {
    for (int i = 0; i < 100 && !pass.isReady(); ++i) {
      host_->poll();
      timers_.advance(ScheduledResearchRun::kPoll);
    }
    runTask(std::move(pass));
  }

  // Declared before the store, whose callback hands out a pointer to it, so it is destroyed after
  // the store.
  foundation::MemoryPreferenceStore prefs_;
  std::shared_ptr<BrowserAutomationStore> store_ = std::make_shared<BrowserAutomationStore>(
      [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs_; },
      std::make_shared<foundation::MemorySecureStorage>());
  QStringList notices_;
};

// A task due now is claimed by a pass, researched by the agent and kept with its answer and sources.
TEST_F(DueResearchTest, ADueTaskIsResearchedAndItsAnswerKept) {
  auto runner = runnerFor(QStringLiteral("https://shop.test/phones"));
  auto pass = runner->runDue();
  // The pass runs up to its first wait before runDue() returns, so the claim is visible here
  // before the agent has been polled.
  EXPECT_EQ(store_->researchTask(QStringLiteral("t"))->status, AutomationStatus::checking);
  finishPass(std::move(pass));
  const auto done = store_->researchTask(QStringLiteral("t"));
  EXPECT_EQ(done->status, AutomationStatus::complete);
  EXPECT_EQ(done->sources, QStringList({"https://a.test/phone", "https://b.test/x"}));
  EXPECT_EQ(host_->opened, QStringList({"https://shop.test/phones Phones"}));
}

// Why a due run failed is kept with the task and told in a lasting notice in the words that let the user
// mend it: a name that finds no address is checked and retried, a page of their own network is not research.
TEST_F(DueResearchTest, AFailedStartPageIsKeptAndToldWithItsOwnReason) {
  host_->localNames = {QStringLiteral("router.lan")};
  host_->resolvesNothing = true;
  // The runner is a temporary, but it lives until the whole statement ends, which is after
  // finishPass has completed the pass.
  finishPass(runnerFor(QStringLiteral("https://www.wikipedia.org/"))->runDue());
  EXPECT_EQ(store_->researchTask(QStringLiteral("t"))->lastError, kNoAddress);
  EXPECT_EQ(notices_, QStringList{"Phones: " + kNoAddress});

  notices_.clear();
  // Names must resolve again for this half: otherwise router.lan would fail for having no address,
  // and not for its local one.
  host_->resolvesNothing = false;
  finishPass(runnerFor(QStringLiteral("http://router.lan/"))->runDue());
  EXPECT_EQ(store_->researchTask(QStringLiteral("t"))->lastError, kNotPublic);
  EXPECT_EQ(notices_, QStringList{"Phones: " + kNotPublic});
  EXPECT_TRUE(host_->opened.isEmpty());
}

}  // namespace
