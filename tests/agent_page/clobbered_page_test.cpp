/*
 * Runs the readiness probe and the agent's page scripts on pages whose named elements shadow
 * properties of document and window. In HTML an element's name or id can become such a property,
 * so a script reading document.title or document.body may receive an element instead. The tests go
 * through probing, observing, filling, waiting and form inspection, each of which has to give the
 * answer it would give on an ordinary page.
 */
#include "clobbering_elements.h"
#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"
#include "varnel/browser/agent/agent_readiness_probe.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;
using varnel::browser::agentReadinessProbe;

// A page whose named elements stand in for every document and window property the scripts read.
QString clobbered(const char* body) {
  // The title comes first and gives the observation test a known text to compare with.
  return QStringLiteral("<title>Clobbered</title>") + QString::fromUtf8(body) +
         QString::fromUtf8(test::kClobberingElements);
}

TEST(ClobberedPageTest, TheReadinessProbeSeesTheDocumentSettledAndItsTokenStays) {
  PageScriptRunner runner;
  runner.load(clobbered("<p>Some text</p>"));
  // The argument is only a proposed token: the document takes the first one it is offered and
  // keeps it.
  const Json first = runner.run(agentReadinessProbe(QStringLiteral("1-1")));
  // Comparing the dumps checks the exact set of fields as well as their values.
  EXPECT_EQ(first.dump(), Json({{"url", runner.url().toStdString()},
                                {"state", "complete"},
                                {"hasBody", true},
                                {"documentToken", "1-1"}})
                              .dump());
  // A second probe proposes 2-1 but gets 1-1 back, which marks it as the same document.
  EXPECT_EQ(runner.run(agentReadinessProbe(QStringLiteral("2-1"))).at("documentToken"), "1-1");

  // Loading the same HTML again makes a new document, so the new token is accepted although the
  // address is unchanged.
  runner.load(clobbered("<p>Some text</p>"));
  EXPECT_EQ(runner.run(agentReadinessProbe(QStringLiteral("3-1"))).at("documentToken"), "3-1");
}

// In the page's own world the named elements do take the document's properties' place.
TEST(ClobberedPageTest, TheReadinessProbeReadsTheDocumentInThePageWorldToo) {
  PageScriptRunner runner;
  runner.load(clobbered("<p>Some text</p>"));
  // Here the script's answer comes back as plain text and has to be parsed by the test.
  const Json answer = Json::parse(
      runner.fixture().runInMainWorld(agentReadinessProbe(QStringLiteral("1-1"))).toString().toStdString());
  EXPECT_EQ(answer.at("state"), "complete") << answer.dump();
  EXPECT_EQ(answer.at("hasBody"), true) << answer.dump();
}

TEST(ClobberedPageTest, TheAgentObservesFillsWaitsAndReadsTheFormThere) {
  PageScriptRunner runner;
  runner.load(clobbered("<p>Find a phone</p><input aria-label=\"Query\" name=\"q\"><button>Go</button>"));
  const Json observation = runner.observe();
  EXPECT_EQ(observation.at("title"), "Clobbered");
  const QString query = PageScriptRunner::idOf(observation, QStringLiteral("Query"));

  // The fill, the wait and the form reading build on one another: the id comes from the
  // observation, and the value read at the end is the one written here.
  const Json filled =
      runner.run(AgentPage::act(query, PageScriptRunner::kNonce, runner.url(), QStringLiteral("pixel")));
  EXPECT_EQ(filled.value("success", false), true) << filled.dump();
  const Json waited =
      runner.runAsync(AgentPage::waitForElement(query, PageScriptRunner::kNonce, 2000, runner.url()));
  EXPECT_EQ(waited.value("success", false), true) << waited.dump();
  const Json form = runner.run(AgentPage::readForm(PageScriptRunner::kNonce, runner.url()));
  ASSERT_EQ(form.value("success", false), true) << form.dump();
  // Asserted because the next line indexes the first field; the button beside the input is not
  // listed.
  ASSERT_EQ(form.at("fields").size(), 1u) << form.dump();
  EXPECT_EQ(form.at("fields")[0].at("value"), "pixel");
}

TEST(ClobberedPageTest, TheFormAssistantInspectsAndFillsThere) {
  PageScriptRunner runner;
  runner.load(clobbered("<form action=\"/send\"><input aria-label=\"City\" name=\"city\"></form>"));
  // The fill below has to name the same review, as the field id is valid only within this
  // inspection.
  const Json inspected = runner.run(AgentPage::inspectLocalForm(QStringLiteral("review-1")));
  ASSERT_EQ(inspected.at("fields").size(), 1u) << inspected.dump();
  const QString id = foundation::toQString(inspected.at("fields")[0].at("id"));
  const Json filled = runner.run(
      AgentPage::fillReviewedForm(QStringLiteral("review-1"), runner.url(), {{id, QStringLiteral("Pune")}}));
  EXPECT_EQ(filled.value("success", false), true) << filled.dump();
}

}  // namespace
