#include "automation_web_fixture.h"
#include "clobbering_elements.h"
#include "event_wait.h"
#include "internet_through.h"
#include "system_names.h"
#include "varnel/browser/page/browser_automation.h"
#include "varnel/browser/page/internal_page_registry.h"
#include "varnel/pages/research_task_card.h"
#include "varnel/pages/scheduled_research_page.h"
#include "varnel/pages/scheduled_research_page_entry.h"
#include "varnel_design/kit/page_stack.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

namespace test {
namespace {

using varnel::services::AutomationResearchTask;
using varnel::services::AutomationStatus;

// A public address, answered by the local server through InternetThrough.
const QString kPhones = QStringLiteral("http://93.184.215.14/phones");

// A research task due now runs in the open browser: its start page opens in a new tab, the agent (over
// the fake cloud) answers, and the answer with its sources is kept and shown on the Scheduled research
// page, from which a source opens in the browser.
class ScheduledResearchWebTest : public AutomationWebTest {
 protected:
  void SetUp() override {
    AutomationWebTest::SetUp();
    // The research page names elements after what the agent's scripts read of the document and window.
    pages_.route("GET", kPhones.toUtf8(),
                 FakeReply::text(page("Phones", "Phone A costs 499. Phone B costs 599.")
                                     .replace("</body>", kClobberingElements + "</body>"),
                                 200, "text/html; charset=utf-8"));
  }

  // Stores a task due now, runs what is due in `browser` and gives the task as the run left it.
  AutomationResearchTask runDue(varnel::browser::VarnelBrowser& browser, const QString& id,
                                const QString& title, const QString& request, const QString& url) {
    AutomationResearchTask task;
    task.id = id;
    task.title = title;
    task.request = request;
    task.dueAt = foundation::Time::now();
    task.url = url;
    task.status = AutomationStatus::scheduled;
    runTask(store()->saveResearchTask(task));
    runTask(browser.automation().background()->runDue());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          const AutomationStatus status = store()->researchTask(id)->status;
          return status == AutomationStatus::complete || status == AutomationStatus::error;
        },
        60000));
    return *store()->researchTask(id);
  }

  varnel::design::PageStack stack_;
};

TEST_F(ScheduledResearchWebTest, ADueTaskRunsTheAgentKeepsItsAnswerAndOpensItsSource) {
  // A run stays on the public web: the local server stands in for it.
  const InternetThrough through(pages_);
  auto& browser = open(pages_.url(QStringLiteral("/start")).toString());
  ASSERT_TRUE(live_.activeShows(QStringLiteral("Start")));
  const QString startTab = live_.active().tabId;
  live_.allowPageContext();
  // The answer may cite only pages the agent read: the research page itself.
  const QString source = kPhones;
  answerPlannerWith(done(QStringLiteral("Phone A is cheaper (499): ") + source + QStringLiteral(".")));

  const qsizetype tabsBefore = live_.tabs().state().tabs.size();
  const AutomationResearchTask task =
      runDue(browser, QStringLiteral("phones"), QStringLiteral("Cheapest phone"),
             QStringLiteral("Which phone is cheaper?"), source);
  const auto done = store()->researchTask(task.id);
  ASSERT_EQ(done->status, AutomationStatus::complete) << done->lastError.value_or(QString()).toStdString();
  EXPECT_EQ(done->output, QStringLiteral("Phone A is cheaper (499): ") + source + QStringLiteral("."));
  EXPECT_EQ(done->sources, QStringList{source});
  EXPECT_EQ(live_.tabs().state().tabs.size(), tabsBefore + 1);
  EXPECT_EQ(live_.active().url, task.url);
  EXPECT_FALSE(browser.assistant().agentResearchOnly()) << "the run leaves research-only mode";
  const QList<FakeRequest> plans = cloud_.requestsTo(FakeOlvekCloud::kChatPath);
  ASSERT_FALSE(plans.isEmpty());
  EXPECT_TRUE(QString::fromUtf8(plans.first().body).contains(QStringLiteral("Which phone is cheaper?")));

  // The source opens in the tab the user looks at.
  live_.tabs().switchTab(startTab);
  stack_.resize(900, 700);
  stack_.show();
  auto registry = std::make_shared<varnel::browser::InternalPageRegistry>(&stack_, [](const QString&) {});
  varnel::pages::addScheduledResearchPage(*registry, live_.container());
  varnel::browser::BrowserHandoffs handoffs = browser.handoffs();
  handoffs.pages = registry;
  browser.setHandoffs(handoffs);
  auto opening = browser.navigateToPage(varnel::browser::InternalPage::scheduledResearch);
  varnel::pages::ScheduledResearchPage* shown = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (shown = qobject_cast<varnel::pages::ScheduledResearchPage*>(stack_.top())) != nullptr; },
      test::kEventWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown->card(task.id) != nullptr; }, test::kEventWaitMs));
  varnel::pages::ResearchTaskCard* card = shown->card(task.id);
  EXPECT_TRUE(card->findChild<QLabel*>(QStringLiteral("research-status"))->text().startsWith(u"Completed"));
  card->setExpanded(true);
  QAbstractButton* link = card->button(QStringLiteral("research-source"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), source);
  link->click();
  runTask(std::move(opening));
  EXPECT_EQ(stack_.depth(), 0);
  ASSERT_TRUE(live_.activeShows(QStringLiteral("Phones")));
  EXPECT_EQ(live_.active().tabId, startTab);
  EXPECT_EQ(live_.active().url, source);
}

// A name may answer a public address to the run's check of its start page and this machine to the web
// engine's own lookup a moment later. The engine then loads the local page; every later look at the
// page asks about the name anew, so the run ends before anything of that page is read or sent.
TEST_F(ScheduledResearchWebTest, ANameThatNowAnswersThisMachineEndsTheRunBeforeItsPageIsRead) {
  const QString router = QStringLiteral("http://router.rebind.test/admin");
  SystemNames names;
  names.answer(QStringLiteral("router.rebind.test"), QStringLiteral("93.184.215.14"));
  // The engine's lookup of the name leads to this machine, where the local server answers as the
  // router; from then on the name answers this machine.
  pages_.route("GET", router.toUtf8(), [&names](const FakeRequest&) {
    names.answer(QStringLiteral("router.rebind.test"), QStringLiteral("127.0.0.1"));
    return FakeReply::text(page("Router", "Wi-Fi key: orchid-7731"), 200, "text/html; charset=utf-8");
  });
  const InternetThrough through(pages_);
  auto& browser = open(pages_.url(QStringLiteral("/start")).toString());
  ASSERT_TRUE(live_.activeShows(QStringLiteral("Start")));
  live_.allowPageContext();
  answerPlannerWith(done(QStringLiteral("The key is orchid-7731.")));

  const AutomationResearchTask task = runDue(browser, QStringLiteral("router"), QStringLiteral("Router"),
                                             QStringLiteral("What does the page say?"), router);
  const auto ended = store()->researchTask(task.id);
  EXPECT_EQ(ended->status, AutomationStatus::error);
  EXPECT_EQ(ended->lastError, QStringLiteral("Research needs a valid public webpage."));
  const QList<FakeRequest>& asked = pages_.requests();
  EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [&](const FakeRequest& request) {
    return request.path == router.toUtf8();
  })) << "the engine went where its own lookup led";
  for (const FakeRequest& request : cloud_.requestsTo(FakeOlvekCloud::kChatPath)) {
    EXPECT_FALSE(request.body.contains("orchid-7731")) << request.body.toStdString();
  }
}

}  // namespace
}  // namespace test
