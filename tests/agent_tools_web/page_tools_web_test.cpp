/*
 * Drives the browser agent's page actions against a real web view and checks both the text they
 * return and what happened in the page. A test first loads and observes a page through the host,
 * which sets the address that run() gives the tab and yields the element ids the actions take. It
 * then calls run(), which waits for the action's coroutine and lets its exceptions through.
 * Between these steps the tests change the page from its main world, or use the host's
 * beforeScript hook to step in just before a script of the tools runs.
 */
#include "app_container.h"
#include "run_task.h"
#include "web_tool_host.h"

#include "foundation/errors.h"
#include "varnel/agent/agent_conditions.h"
#include "varnel/agent/agent_plan_validation_exception.h"
#include "varnel/browser/agent_tools/browser_agent_tools.h"

#include <gtest/gtest.h>

namespace test {
namespace {

using foundation::Json;
using varnel::AgentActionType;

const QUrl kShop(QStringLiteral("https://shop.test/phone"));

// The drawer starts empty and gets its cart 300 ms after a click, or after window.cartDelay ms if
// a test has set that, so an add has to wait for its evidence. window.clicks counts the clicks
// that really reached the button.
const QString kPhonePage = QStringLiteral(
    "<body><main><h1 id='productTitle'>Phone 15 Pro 256GB Black</h1>"
    "<span data-testid='price'>Rs. 1,29,900</span><div>In stock</div>"
    "<button id='add'>Add to cart</button></main><div id='drawer'></div><script>"
    "window.clicks = 0;"
    "document.getElementById('add').addEventListener('click', () => {"
    "  window.clicks += 1;"
    "  setTimeout(() => { document.getElementById('drawer').innerHTML ="
    "    '<div data-testid=\"cart\"><div data-cart-item>Phone 15 Pro 256GB Black, Qty: 1</div></div>'; },"
    "    window.cartDelay || 300);"
    "});"
    "</script></body>");

class PageToolsWebTest : public ::testing::Test {
 protected:
  // The body runs after every member is constructed, so tools_ is built on container_ before
  // installOn is called.
  PageToolsWebTest() { app_.installOn(container_); }

  // The tab's address is the one last passed to loadAndObserve, so a test must observe a page
  // before it calls this.
  QString run(AgentActionType type, varnel::AgentArguments arguments = {}) {
    varnel::AgentAction action;
    action.type = type;
    action.arguments = std::move(arguments);
    varnel::BrowserTab tab;
    tab.tabId = QStringLiteral("t1");
    tab.url = host_.observed;
    return runTask(tools_.executeBrowserTool(action, tab));
  }
  // Product, storage and color together make up the title in kPhonePage. The quantity is passed as
  // text, like the other arguments.
  varnel::AgentArguments addPhone(const QString& elementId) const {
    return {{QStringLiteral("product"), QStringLiteral("Phone 15 Pro")},
            {QStringLiteral("storage"), QStringLiteral("256GB")},
            {QStringLiteral("color"), QStringLiteral("Black")},
            {QStringLiteral("quantity"), QStringLiteral("1")},
            {QStringLiteral("elementId"), elementId}};
  }
  // A page without the slot object counts as 0, so this also works on a page where no asynchronous
  // operation has started.
  int openSlots() {
    return host_.fixture
        .evaluate(QStringLiteral("return Object.keys(window.__varnelAgentAsync || {}).length;"))
        .get<int>();
  }

  AppContainer app_;
  foundation::ProviderContainer container_;
  WebToolHost host_;
  // Declared last because it is constructed from host_ and container_, and so it is also destroyed
  // before them.
  varnel::browser::BrowserAgentTools tools_{host_, container_};
};

// The user's request, one add, a cart read that verifies it, a finish the cart rules let through, and a
// second add refused: the page's control is used exactly once.
TEST_F(PageToolsWebTest, OneVerifiedAddOnAShop) {
  host_.userWords = QStringLiteral("Add the black Phone 15 Pro with 256GB to my cart");
  const QString add =
      WebToolHost::idOf(host_.loadAndObserve(kPhonePage, kShop), QStringLiteral("Add to cart"));
  // idOf returns an empty string when no label matches. Stopping here keeps a failed observation
  // from showing up later as a failed add.
  ASSERT_FALSE(add.isEmpty());

  const Json added = Json::parse(run(AgentActionType::addToCart, addPhone(add)).toStdString());
  EXPECT_EQ(added.at("cartVerified"), true);
  const Json cart = Json::parse(run(AgentActionType::readCart).toStdString());
  EXPECT_EQ(cart.at("cartVerified"), true);

  varnel::agent::AgentDecision finish;
  finish.summary = QStringLiteral("Added.");
  finish.success = true;
  EXPECT_NO_THROW(tools_.validateCartCompletion(finish));
  // The cart is already verified at this point, yet the same arguments are refused with an
  // exception rather than answered with a result.
  EXPECT_THROW(run(AgentActionType::addToCart, addPhone(add)), foundation::StateError);
  // The counter is a global of the page's own script, so it has to be read in the main world. A
  // value of 1 shows that the refused add never clicked.
  EXPECT_EQ(host_.fixture.runInMainWorld(QStringLiteral("window.clicks")).toInt(), 1);
  EXPECT_EQ(openSlots(), 0);
}

// The page navigates while the add waits for the cart: the next poll finds no slot and the agent is
// told to look at the page again.
TEST_F(PageToolsWebTest, ANavigationDuringAnAsynchronousOperationMakesItStale) {
  host_.userWords = QStringLiteral("Add the black Phone 15 Pro with 256GB to my cart");
  const QString add =
      WebToolHost::idOf(host_.loadAndObserve(kPhonePage, kShop), QStringLiteral("Add to cart"));
  // This must follow the load, since a new document starts with a fresh window. The click handler
  // reads the value when it runs, so 100000 ms keeps the cart away for the whole test.
  host_.fixture.runInMainWorld(QStringLiteral("window.cartDelay = 100000;"));
  int polls = 0;
  // Only scripts that mention the slot object are counted. The fourth finds the page already
  // replaced, at the same address, so only the lost window state gives the navigation away. The
  // count then moves past 4, so the later run in this test does not replace the page again.
  host_.beforeScript = [&](const QString& script) {
    if (script.contains(QStringLiteral("__varnelAgentAsync")) && ++polls == 4) {
      host_.fixture.loadHtml(QStringLiteral("<body>Elsewhere</body>"), kShop);
    }
  };
  EXPECT_THROW(run(AgentActionType::addToCart, addPhone(add)), varnel::agent::AgentElementUnavailable);
  // The attempt stays: nothing may be added twice before the cart was read.
  host_.loadAndObserve(kPhonePage, kShop);
  // The id comes from the first load, yet the expected sentence is about the unresolved addition,
  // so that refusal has to come before any complaint about the element.
  try {
    run(AgentActionType::addToCart, addPhone(add));
    ADD_FAILURE() << "a second add ran";
  } catch (const foundation::StateError& error) {
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("A previous cart addition is unresolved.")));
  }
}

// A stop while the page works ends the run at the next poll and takes the slot out of the page.
TEST_F(PageToolsWebTest, AStopDuringAnAsynchronousOperationDeletesItsSlot) {
  host_.userWords = QStringLiteral("Add the black Phone 15 Pro with 256GB to my cart");
  const QString add =
      WebToolHost::idOf(host_.loadAndObserve(kPhonePage, kShop), QStringLiteral("Add to cart"));
  host_.fixture.runInMainWorld(QStringLiteral("window.cartDelay = 100000;"));
  int polls = 0;
  // The hook only raises the flag. The third slot script itself still runs, and the tools have to
  // notice the stop on their own.
  host_.beforeScript = [&](const QString& script) {
    if (script.contains(QStringLiteral("__varnelAgentAsync")) && ++polls == 3) host_.stopped = true;
  };
  try {
    run(AgentActionType::addToCart, addPhone(add));
    ADD_FAILURE() << "the run did not stop";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Task stopped."));
  }
  // The document was not replaced here, so a count of 0 means the slot was deleted and not merely
  // lost with its window.
  EXPECT_EQ(openSlots(), 0);
}

// A fixed height of 3000px gives the first scroll room to move. After the jump to the bottom,
// another scroll down is reported as no movement instead of throwing.
TEST_F(PageToolsWebTest, ScrollReportsMovementAndTheBottom) {
  host_.loadAndObserve(QStringLiteral("<body style='margin:0'><div style='height:3000px'>Long</div></body>"),
                       kShop);
  EXPECT_TRUE(run(AgentActionType::scroll, {{QStringLiteral("direction"), QStringLiteral("down")}})
                  .startsWith(QStringLiteral("Scroll movement verified from")));
  run(AgentActionType::scroll, {{QStringLiteral("direction"), QStringLiteral("bottom")}});
  EXPECT_TRUE(run(AgentActionType::scroll, {{QStringLiteral("direction"), QStringLiteral("down")}})
                  .startsWith(QStringLiteral("No scroll movement:")));
}

// The observed button is hidden after the observation: the wait ends once the page shows it again, and
// fails with the page's sentence when it stays hidden past the timeout.
TEST_F(PageToolsWebTest, WaitForElementEndsWhenTheObservedElementIsShown) {
  const QString button = WebToolHost::idOf(
      host_.loadAndObserve(QStringLiteral("<body><button id='b'>Continue</button></body>"), kShop),
      QStringLiteral("Continue"));
  ASSERT_FALSE(button.isEmpty());
  // Clearing the inline display value after 400 ms brings back the button's default style, so the
  // wait has to begin while it is hidden.
  host_.fixture.runInMainWorld(
      QStringLiteral("const b = document.getElementById('b'); b.style.display = 'none';"
                     "setTimeout(() => { b.style.display = ''; }, 400);"));
  // No timeoutMs is passed, so the default wait has to outlast those 400 ms.
  EXPECT_EQ(run(AgentActionType::waitForElement, {{QStringLiteral("elementId"), button}}),
            QStringLiteral("Observed element is visible."));

  // This time no timer shows the button again, so the wait can only end through its 300 ms
  // timeout.
  host_.fixture.runInMainWorld(QStringLiteral("document.getElementById('b').style.display = 'none';"));
  try {
    run(AgentActionType::waitForElement,
        {{QStringLiteral("elementId"), button}, {QStringLiteral("timeoutMs"), QStringLiteral("300")}});
    ADD_FAILURE() << "a hidden element was reported ready";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(),
              QStringLiteral("The observed element did not become available before the wait expired."));
  }
  // Covers both waits: the one that succeeded and the one that timed out must each have removed
  // its slot.
  EXPECT_EQ(openSlots(), 0);
}

TEST_F(PageToolsWebTest, SelectOptionSetsAnObservedSelect) {
  const Json observation = host_.loadAndObserve(
      QStringLiteral(
          "<body><label>Size <select id='s'><option value='s'>S</option><option value='m'>M</option>"
          "<option value='l' disabled>L</option></select></label></body>"),
      kShop);
  QString select;
  // The select is found by role, so the test does not depend on the label the observation gives
  // it. The page has just one, so keeping the last match is enough.
  for (const Json& element : observation.at("elements")) {
    if (element.value("role", std::string()) == "select") select = QString::fromStdString(element.at("id"));
  }
  ASSERT_FALSE(select.isEmpty()) << observation.dump();
  EXPECT_EQ(run(AgentActionType::selectOption,
                {{QStringLiteral("elementId"), select}, {QStringLiteral("value"), QStringLiteral("m")}}),
            QStringLiteral("Field value verified."));
  // Reads the value back from the page itself, independently of the sentence the tool returned.
  EXPECT_EQ(host_.fixture.runInMainWorld(QStringLiteral("document.getElementById('s').value")).toString(),
            QStringLiteral("m"));
  // The option "l" exists but is disabled, and choosing it must fail instead of forcing the value.
  EXPECT_THROW(run(AgentActionType::selectOption,
                   {{QStringLiteral("elementId"), select}, {QStringLiteral("value"), QStringLiteral("l")}}),
               foundation::StateError);
}

}  // namespace
}  // namespace test
