/*
 * Runs the scripts that AgentPage builds inside a real web page and checks both their JSON answer
 * and what became of the page. A test loads its HTML, observes it so that the controls receive ids
 * such as p0, and then runs an action that names such an id together with the nonce and the page
 * address. The observation has to come before the action, as the ids come from it. Refusals arrive
 * as an error text in the answer, and most tests also prove that a permitted action still works.
 */
#include "event_wait.h"
#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;

// A result without an error reads as an empty string, so an unexpected success shows up as a plain
// mismatch with the expected message.
QString error(const Json& result) { return foundation::toQString(result.value("error", Json(""))); }

class AgentPageActionTest : public testing::Test {
 protected:
  // Observes anew before each action, so the id belongs to the page as it is now. Without a value
  // the action follows the control, with one it fills it.
  Json act(const QString& label, const std::optional<QString>& value) {
    const Json observation = runner_.observe();
    return runner_.run(AgentPage::act(PageScriptRunner::idOf(observation, label), PageScriptRunner::kNonce,
                                      runner_.url(), value));
  }

  // GoogleTest builds a new fixture object for each test, so no page or observation carries over
  // between them.
  PageScriptRunner runner_;
};

TEST_F(AgentPageActionTest, FollowsOnlySafeWebLinks) {
  runner_.load(QStringLiteral(
      "<body><a href='/next'>Next page</a><a href='mailto:a@fixture.test'>Mail</a>"
      "<a href='/account/delete'>Close it</a><button type='button'>Open menu</button></body>"));

  // The mail link fails on its scheme. The next one is a web link on the same site, so a web
  // scheme alone does not make a link acceptable.
  EXPECT_EQ(error(act(QStringLiteral("Mail"), std::nullopt)), "Review this website control manually.");
  EXPECT_EQ(error(act(QStringLiteral("Close it"), std::nullopt)), "Review this website control manually.");
  // Only links are followed; a button is never clicked for the agent.
  EXPECT_EQ(error(act(QStringLiteral("Open menu"), std::nullopt)), "Review this website control manually.");

  // This comes last because following the link leaves the page that holds the other controls. The
  // answer reports only that the navigation was started, so the arrival is awaited separately
  // below.
  EXPECT_EQ(act(QStringLiteral("Next page"), std::nullopt).dump(),
            R"({"success":true,"message":"Navigation dispatched. Observing the result next."})");
  EXPECT_TRUE(QTest::qWaitFor([this] { return runner_.fixture().page().url().path() == "/next"; },
                              test::kEventWaitMs));
}

TEST_F(AgentPageActionTest, AFrameworkFieldThatReadsItsValueOnInputSeesTheFill) {
  // Like a framework-controlled input: the page tracks the value through its own property setter and
  // only reacts when the value it reads on "input" differs from the one it last wrote.
  runner_.load(
      QStringLiteral("<body><input id='name' aria-label='Name'><p id='seen'></p><script>"
                     "const field = document.getElementById('name');"
                     "const native = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');"
                     "let tracked = '';"
                     "Object.defineProperty(field, 'value', { get() { return native.get.call(this); },"
                     "  set(v) { tracked = v; native.set.call(this, v); } });"
                     "field.addEventListener('input', (e) => {"
                     "  if (e.target.value !== tracked) { document.getElementById('seen').textContent = "
                     "e.target.value; } });"
                     "</script></body>"));

  EXPECT_EQ(act(QStringLiteral("Name"), QStringLiteral("Asha")).value("success", false), true);
  // Reads what the page's listener wrote and not the field itself, since the field could hold the
  // value without the page having noticed.
  EXPECT_EQ(runner_.fixture()
                .runInMainWorld(QStringLiteral("document.getElementById('seen').textContent"))
                .toString(),
            "Asha");
}

TEST_F(AgentPageActionTest, RefusesFieldsAndOptionsItMayNotFill) {
  runner_.load(QStringLiteral(
      "<body><select aria-label='Plan'><option value='basic'>Basic</option>"
      "<option value='gold' disabled>Gold</option></select>"
      "<input type='checkbox' aria-label='Agree'><input aria-label='Fixed' readonly value='x'></body>"));

  // The option exists but is disabled, so the refusal concerns the option; the checkbox and the
  // read-only input below are refused as fields.
  EXPECT_EQ(error(act(QStringLiteral("Plan"), QStringLiteral("gold"))), "This option is unavailable.");
  EXPECT_EQ(error(act(QStringLiteral("Agree"), QStringLiteral("on"))), "This field is unsupported.");
  EXPECT_EQ(error(act(QStringLiteral("Fixed"), QStringLiteral("y"))), "This field is unsupported.");
  // The same select accepts another option, which shows that the earlier refusal was not about the
  // select. Basic is already chosen at this point, and filling in the present value still counts
  // as success.
  EXPECT_EQ(act(QStringLiteral("Plan"), QStringLiteral("basic")).value("success", false), true);
}

TEST_F(AgentPageActionTest, FillsSeveralFieldsAllOrNone) {
  runner_.load(
      QStringLiteral("<body><input aria-label='First'><input aria-label='Second'>"
                     "<a href='/x'>Link</a></body>"));
  // Ids follow the page order: p0 and p1 are the inputs and p2 is the link, which cannot be
  // filled.
  runner_.observe();
  const auto fill = [this](const QMap<QString, QString>& values) {
    return runner_.run(AgentPage::fillFields(PageScriptRunner::kNonce, runner_.url(), values));
  };
  // Reads the live value by position, independent of the ids under test.
  const auto valueOf = [this](int index) {
    return runner_.fixture().evaluate(
        QStringLiteral("return document.querySelectorAll('input')[%1].value;").arg(index));
  };

  // QMap hands its keys over in sorted order, so p0 comes before the unusable p2. A fill that
  // wrote while still checking would already have changed the first field.
  EXPECT_EQ(error(fill({{"p0", "a"}, {"p2", "b"}})), "A saved field is unavailable or unsupported.");
  // On an ordinary JavaScript object the name __proto__ finds something inherited, so a bare
  // lookup could take it for a known field.
  EXPECT_EQ(error(fill({{"p0", "a"}, {"__proto__", "b"}})), "A saved field is unavailable or unsupported.");
  EXPECT_EQ(valueOf(0), "");
  // An empty selection is refused too, instead of being reported as a success with no fields.
  EXPECT_EQ(error(fill({})), "A saved field is unavailable or unsupported.");

  EXPECT_EQ(fill({{"p0", "a"}, {"p1", "b"}}).dump(),
            R"({"success":true,"fieldCount":2,"message":"Form field values verified."})");
  EXPECT_EQ(valueOf(1), "b");
}

TEST_F(AgentPageActionTest, ScrollingReportsWhatMoved) {
  // The content of the small box fits inside it, so it has no range of its own, and the movement
  // has to come from the 5,000 pixel tall page.
  runner_.load(
      QStringLiteral("<body style='margin:0'><div id='box' style='height:100px;overflow:auto'>"
                     "<p>Short</p></div><div style='height:5000px'>Tall</div></body>"));
  runner_.observe();
  const auto scroll = [this](int amount, const QString& direction) {
    return runner_.run(
        AgentPage::scroll(amount, direction, std::nullopt, PageScriptRunner::kNonce, runner_.url()));
  };

  const Json down = scroll(700, QStringLiteral("down"));
  EXPECT_EQ(down.at("outcome"), "moved");
  EXPECT_EQ(down.at("position"), 700);
  EXPECT_EQ(down.at("message"),
            "Scroll movement verified from 0 to 700 pixels. Observe the current viewport next.");
  // Brings the page to its end, which the next call relies on to meet the boundary.
  EXPECT_EQ(scroll(9000, QStringLiteral("bottom")).at("outcome"), "moved");
  // Being at the boundary is not an error: success stays true, and moved and outcome tell the
  // agent that nothing new came into view.
  const Json again = scroll(100, QStringLiteral("down"));
  EXPECT_EQ(again.at("success"), true);
  EXPECT_EQ(again.at("moved"), false);
  EXPECT_EQ(again.at("outcome"), "boundary");
  EXPECT_EQ(
      again.at("message"),
      "No scroll movement: already at the requested scroll boundary. No new page content was verified. Read "
      "available text or choose another observed source/search.");
  EXPECT_EQ(error(scroll(100, QStringLiteral("sideways"))), "Invalid scroll direction.");
}

TEST_F(AgentPageActionTest, ScrollingAnElementWithoutScrollRangeMovesNothing) {
  runner_.load(
      QStringLiteral("<body><select aria-label='Pick' size='1'><option>One</option></select></body>"));
  const Json observation = runner_.observe();

  // Naming an element scrolls that element and not the page. With no range at all the outcome is
  // not_scrollable, which differs from having reached a boundary.
  const Json result = runner_.run(AgentPage::scroll(300, QStringLiteral("down"), QStringLiteral("p0"),
                                                    PageScriptRunner::kNonce, runner_.url()));

  EXPECT_EQ(result.at("outcome"), "not_scrollable");
  EXPECT_EQ(result.at("maxPosition"), 0);
}

TEST_F(AgentPageActionTest, WaitsForAnObservedElementToBecomeVisible) {
  runner_.load(QStringLiteral("<body><button id='later'>Later</button></body>"));
  runner_.observe();
  // Hidden only after the observation, as p0 must already be known for the wait to look for it.
  runner_.fixture().runInMainWorld(
      QStringLiteral("document.getElementById('later').style.visibility = 'hidden';"));

  // Started without waiting for the end, so that the test can change the page while the operation
  // is pending.
  const QString waiting = runner_.start(
      AgentPage::waitForElement(QStringLiteral("p0"), PageScriptRunner::kNonce, 30000, runner_.url()));
  // Polling before the button is shown again proves that the wait did not succeed at once.
  EXPECT_EQ(runner_.run(AgentPage::pollAsync(waiting)).dump(), R"({"pending":true})");
  runner_.fixture().runInMainWorld(QStringLiteral("document.getElementById('later').style.visibility = '';"));
  EXPECT_EQ(runner_.finish(waiting).dump(), R"({"success":true,"message":"Observed element is visible."})");

  QElapsedTimer clock;
  clock.start();
  // The page has a single control, so p7 was never handed out and the wait can only expire. It
  // asks for 50 milliseconds, yet the call must take at least 100.
  EXPECT_EQ(error(runner_.runAsync(AgentPage::waitForElement(QStringLiteral("p7"), PageScriptRunner::kNonce,
                                                             50, runner_.url()))),
            "The observed element did not become available before the wait expired.");
  // A lower bound only: the shortest wait is still a wait, however slow the machine.
  EXPECT_GE(clock.elapsed(), 100);
}

}  // namespace
