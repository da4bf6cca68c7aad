#include "agent_runtime_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using test::tab;

const QString kNotPublic = u"Research needs a valid public webpage."_s;

QString step(const foundation::Json& decision) { return foundation::dumpJson(decision); }

// A news page with links to the reader's own router and to a service on this machine.
const char* kNewsPage = R"({"title":"Public news","text":"Today in laptops.","videoPlaying":false,
  "elements":[{"id":"p1","role":"a","label":"Router deals","url":"http://127.0.0.1:18970/admin.html"},
              {"id":"p2","role":"a","label":"Router settings","url":"http://192.168.1.1/"},
              {"id":"p3","role":"a","label":"Wi-Fi","url":"http://router.localhost:8080/"}]})";

struct ResearchRow {
  const char* name;
  // Where the task tab is when the run starts, and where its page says it is (empty: there).
  QString tabUrl;
  QString pageUrl;
  // The planner's first step; a run that stops before asking never hears of it.
  QString reply;
  QString lastLine;
  qsizetype planningRequests;
};

class ResearchPagesTest : public test::AgentRuntimeFixture {
 public:
  ResearchPagesTest() {
    page_.observation = foundation::parseJson(QString::fromUtf8(kNewsPage));
    names_.insert(u"router.lan"_s, {QHostAddress(u"192.168.1.1"_s)});
    names_.insert(u"gone.test"_s, {});
  }

  void research(const ResearchRow& row) {
    page_.setUrl(u"a"_s, row.tabUrl);
    if (!row.pageUrl.isEmpty()) page_.observation["url"] = foundation::jsonString(row.pageUrl);
    cloud_.setChatReplies(
        {test::plannerReply(row.reply), test::plannerReply(step({{"action", "done"},
                                                                 {"success", true},
                                                                 {"summary", "Laptops are cheaper."},
                                                                 {"evidence", "The news page."}}))});
    varnel::browser::BrowserAgentRuntime::StartOptions options;
    options.researchOnly = true;
    start(u"Compare today's laptop prices"_s, options);
    ASSERT_TRUE(runUntilEnded());
  }
};

// A research run reads and sends only pages of the public web, checked as its start page is: whatever
// takes its tab elsewhere (a link the planner chose, a tab it opened, a redirect of the start page, a
// script of the page), the run stops with the start page's sentence before that page is loaded by the
// agent, read or sent.
TEST_F(ResearchPagesTest, ARunStopsBeforeItOpensReadsOrSendsAPageThatIsNotPublic) {
  const QString news = u"https://news.test/today"_s;
  const ResearchRow rows[] = {
      {"the planner goes to a link to this machine",
       news,
       {},
       step({{"action", "navigate"},
             {"description", "Open the deals"},
             {"url", "http://127.0.0.1:18970/admin.html"}}),
       u"Failed: "_s + kNotPublic,
       1},
      {"the planner clicks a link to the user's router",
       news,
       {},
       step({{"action", "click"}, {"description", "Open the settings"}, {"elementId", "p2"}}),
       u"Failed: "_s + kNotPublic,
       1},
      {"the planner opens a tab on a localhost name",
       news,
       {},
       step({{"action", "openTab"},
             {"description", "Open the Wi-Fi page"},
             {"url", "http://router.localhost:8080/"}}),
       u"Failed: "_s + kNotPublic,
       1},
      {"the start page redirected to a loopback name",
       u"http://localhost.:18970/admin.html"_s,
       {},
       {},
       kNotPublic,
       0},
      {"a name that leads to the user's network", u"http://router.lan/admin"_s, {}, {}, kNotPublic, 0},
      {"a name no address is known for", u"https://gone.test/"_s, {}, {}, kNotPublic, 0},
      {"the page says it is on this machine", news, u"http://[::1]:18970/admin.html"_s, {}, kNotPublic, 0},
  };
  for (const ResearchRow& row : rows) {
    SCOPED_TRACE(row.name);
    test::Fresh<ResearchPagesTest> run;
    run.research(row);
    EXPECT_EQ(run.agent_->state().activityLog.last(), row.lastLine) << run.log().toStdString();
    EXPECT_EQ(run.planningRequests(), row.planningRequests);
    EXPECT_TRUE(run.page_.navigations.isEmpty()) << run.page_.navigations.join(u", "_s).toStdString();
    EXPECT_EQ(run.page_.tabs_.tabs.size(), 1) << "no tab was opened";
    if (row.pageUrl.isEmpty() && row.tabUrl != news) {
      EXPECT_TRUE(run.page_.scripts.isEmpty()) << "the page was never observed";
    }
  }
}

// A research run without a start page begins on the search page, which in a build made against a cloud
// on this machine is the cloud's own: it is read while the user's own program holds the cloud's port.
TEST_F(ResearchPagesTest, TheSearchPageOfACloudOnThisMachineIsRead) {
  research({"the cloud's search page",
            cloud_.origin().toString() + u"/search?q=laptops"_s,
            {},
            step({{"action", "done"}, {"success", true}, {"summary", "Laptops."}, {"evidence", "Results."}}),
            {},
            1});
  EXPECT_TRUE(agent_->state().completedSuccessfully) << log().toStdString();
  EXPECT_EQ(planningRequests(), 1);
}

// Home is the browser's own page: a run on it goes on to search the web.
TEST_F(ResearchPagesTest, ARunOnHomeGoesOnToSearch) {
  research({"from Home",
            u"varnel://home"_s,
            {},
            step({{"action", "search"}, {"description", "Search the news"}, {"query", "laptop prices"}}),
            {},
            2});
  EXPECT_TRUE(agent_->state().completedSuccessfully) << log().toStdString();
  EXPECT_EQ(page_.navigations.size(), 1) << log().toStdString();
}

}  // namespace
