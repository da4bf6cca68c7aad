/*
 * Checks that the separate parts of a planning step fit together, with a fixed reply in place of
 * the model. The observation supplies the element IDs and addresses that the decoder accepts, and
 * the decoded action supplies the arguments of the page script. The nonce and address from the
 * observation must still hold when the action runs, so nothing may reload the page in between.
 */
#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"
#include "varnel/agent/agent_planner_protocol.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;
using varnel::agent::AgentPlannerProtocol;

// One planning step as the browser runs it, without a network: observe the page, pack the request,
// decode the model's reply against what was observed, verify the observation, act, and check the page.
TEST(AgentPlanningStepTest, AReplyThatFillsAnObservedFieldFillsItOnThePage) {
  PageScriptRunner runner;
  runner.load(
      QStringLiteral("<head><title>Delivery</title></head><body><h1>Delivery address</h1>"
                     "<label for='city'>City</label><input id='city' name='city'>"
                     "<a href='/help'>Help</a></body>"));

  const Json observation = runner.observe();
  const QString url = foundation::toQString(observation.at("url"));
  QSet<QString> elementIds;
  QStringList allowed = {url};
  for (const Json& element : observation.at("elements")) {
    elementIds.insert(foundation::toQString(element.at("id")));
    // The input has no address, and reading a missing key with at would throw.
    if (element.contains("url")) {
      allowed.append(foundation::toQString(element.at("url")));
    }
  }
  varnel::agent::AgentPlanningContext context;
  context.request = QStringLiteral("Enter Pune as the delivery city");
  const Json request = AgentPlannerProtocol::cloudContext(allowed, observation, {url}, {}, context);
  // The page content is JSON held as text, so the label is searched for with its quotes, in
  // compact form without spaces.
  ASSERT_TRUE(
      foundation::toQString(request.at("page_content")).contains(QStringLiteral("\"label\":\"City\"")));

  const QString cityId = PageScriptRunner::idOf(observation, QStringLiteral("City"));
  const varnel::agent::AgentDecision decision = AgentPlannerProtocol::decode(
      QStringLiteral(
          R"({"action":"fillForm","elementId":"%1","value":"Pune","description":"Enter the city"})")
          .arg(cityId),
      allowed, elementIds, {url});
  // Stops the test here when the reply was refused, because the action is dereferenced below.
  ASSERT_TRUE(decision.action);
  EXPECT_EQ(runner.run(AgentPage::verifyObservation(PageScriptRunner::kNonce, url)).value("success", false),
            true);

  // ID and value are taken from the decoded action, not repeated as literals, so anything lost in
  // decoding shows up on the page.
  const Json result = runner.run(AgentPage::act(decision.action->argument(QStringLiteral("elementId")),
                                                PageScriptRunner::kNonce, url,
                                                decision.action->argument(QStringLiteral("value"))));

  EXPECT_EQ(result.dump(), R"({"success":true,"message":"Field value verified."})");
  EXPECT_EQ(runner.fixture().evaluate(QStringLiteral("return document.getElementById('city').value;")),
            "Pune");
}

}  // namespace
