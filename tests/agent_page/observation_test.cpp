/*
 * Loads small HTML pages into a real web view and checks what the agent's observation reports:
 * which elements get IDs, what is written about each, and which text is let through. Later tests
 * use the IDs and the nonce of an observation to verify, fill and read the page, and check that
 * both stop working once the document is replaced. Each test owns its runner, so no page or
 * observation carries over. Many expectations compare dumped JSON text, which fixes the order of
 * the keys as well as their values.
 */
#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;

// Joins the labels in observation order. An element with an empty label still leaves its
// separator, so comparing the result with a single name also proves that nothing unlabelled was
// observed.
QString labels(const Json& observation) {
  QStringList names;
  for (const auto& element : observation.at("elements")) {
    names << foundation::toQString(element.at("label"));
  }
  return names.join(u'|');
}

TEST(AgentPageObservationTest, NumbersAtMostAHundredAvailableElementsWithoutGaps) {
  PageScriptRunner runner;
  // The hidden link and the disabled button come first on purpose: if they took up numbers, Item 0
  // would not be p0.
  QString html =
      QStringLiteral("<body><a href='/hidden' style='display:none'>Hidden</a><button disabled>Off</button>");
  for (int i = 0; i < 150; ++i) {
    html += QStringLiteral("<a href='/item/%1'>Item %1</a> ").arg(i);
  }
  runner.load(html + QStringLiteral("</body>"));

  const Json observation = runner.observe();

  const Json& elements = observation.at("elements");
  // Of the 150 links only the first hundred in document order are kept, so the last one is p99
  // with the label Item 99.
  ASSERT_EQ(elements.size(), 100u);
  EXPECT_EQ(elements.front().at("id"), "p0");
  EXPECT_EQ(elements.front().at("label"), "Item 0");
  EXPECT_EQ(elements.front().at("url"), "https://fixture.test/item/0");
  EXPECT_EQ(elements.back().at("id"), "p99");
  EXPECT_EQ(elements.back().at("label"), "Item 99");
}

TEST(AgentPageObservationTest, WritesEachKindOfElementWithItsKeysInOrder) {
  PageScriptRunner runner;
  // Only the input, the select, the button and the mail link count as elements; the heading and
  // the status box do not, which makes four. Medium is disabled itself and Large sits in a
  // disabled group, so both drop out of the options.
  runner.load(QStringLiteral(
      "<body><h1>Store</h1>"
      "<label for='city'>City</label><input id='city' name='city' autocomplete='address-level2' value='Pune'>"
      "<select name='size' aria-label='Size'><option value='s'>Small</option>"
      "<option value='m' disabled>Medium</option><optgroup disabled><option "
      "value='l'>Large</option></optgroup>"
      "<option value='xl'>Extra large</option></select>"
      "<button>Delete account</button><a href='mailto:shop@fixture.test'>Mail us</a>"
      "<div role='status'>Saved</div></body>"));

  const Json observation = runner.observe();

  EXPECT_EQ(observation.at("url"), "https://fixture.test/");
  const Json& elements = observation.at("elements");
  ASSERT_EQ(elements.size(), 4u);
  // The field key comes from the autocomplete value although the input also has the name city. The
  // select below has no autocomplete and falls back to its name.
  EXPECT_EQ(elements[0].dump(),
            R"({"id":"p0","role":"input","type":"text","label":"City","consequential":false,)"
            R"("sensitive":false,"fieldKey":"address-level2"})");
  EXPECT_EQ(
      elements[1].dump(),
      R"({"id":"p1","role":"select","type":"select-one","label":"Size","consequential":false,)"
      R"("sensitive":false,"options":[{"value":"s","label":"Small"},{"value":"xl","label":"Extra large"}],)"
      R"("fieldKey":"size"})");
  // This button stands outside any form, so it is its wording that makes it consequential.
  EXPECT_EQ(elements[2].at("consequential"), true);
  // A link that is not a web link is observed, but carries no URL.
  EXPECT_EQ(elements[3].at("label"), "Mail us");
  EXPECT_FALSE(elements[3].contains("url"));
  EXPECT_EQ(observation.at("status"), Json::parse(R"(["Saved"])"));
  EXPECT_EQ(observation.at("loginRequired"), false);
  EXPECT_EQ(observation.at("videoPlaying"), false);
}

TEST(AgentPageObservationTest, OnlyControlsThatSendAFormOrSoundFinalAreConsequential) {
  PageScriptRunner runner;
  // Go and Save are both buttons inside a form, but Go belongs to a search, which changes nothing.
  // Open menu has neither a form nor final wording.
  runner.load(QStringLiteral(
      "<body><form action='/find' role='search'><input type='search' "
      "aria-label='Find'><button>Go</button></form>"
      "<form action='/profile'><input name='nick' aria-label='Nick'><button>Save</button></form>"
      "<button>Open menu</button><a href='/logout'>Leave</a><a href='/posts/new'>Post</a></body>"));

  const Json observation = runner.observe();
  QStringList consequential;
  for (const auto& element : observation.at("elements")) {
    if (element.at("consequential") == true) {
      consequential << foundation::toQString(element.at("label"));
    }
  }

  EXPECT_EQ(consequential.join(u'|'), "Save|Leave|Post");
}

TEST(AgentPageObservationTest, LeavesOutEveryPartOfASignInFormAndSensitiveFields) {
  PageScriptRunner runner;
  // The user name and the Continue button look harmless on their own and are left out because they
  // share a form with a password. The card and message fields stand outside that form and are left
  // out as well.
  runner.load(QStringLiteral(
      "<body><form action='/session'><input name='user' placeholder='Email'><input type='password' name='pw'>"
      "<button>Continue</button></form>"
      "<input name='card_number' placeholder='Card'><textarea name='message'></textarea>"
      "<input name='query' aria-label='Search'></body>"));

  const Json observation = runner.observe();

  EXPECT_EQ(labels(observation), "Search");
  EXPECT_EQ(observation.at("loginRequired"), true);
}

TEST(AgentPageObservationTest, AFormFieldNamedActionDoesNotHideWhereTheFormSends) {
  PageScriptRunner runner;
  // A form control named action shadows the form's own action property, so a script reading
  // form.action would get the input element instead of /checkout/pay. Both fields of the payment
  // form must still be left out.
  runner.load(QStringLiteral(
      "<body><form action='/checkout/pay'><input name='action' value='x' aria-label='Note'>"
      "<input name='coupon' aria-label='Coupon'></form><input name='query' aria-label='Search'></body>"));

  EXPECT_EQ(labels(runner.observe()), "Search");
}

TEST(AgentPageObservationTest, TextIsPublicTextWithTheViewportFirst) {
  PageScriptRunner runner;
  // The 3000 px block pushes the last paragraph out of the viewport, so it may appear only in the
  // page context. The script, the private note, the hidden paragraphs and the form's label must
  // appear in neither part.
  runner.load(
      QStringLiteral("<body><p>Top   of\n the page</p><script>var secret = 1;</script>"
                     "<p data-private>Private note</p><p aria-hidden='true'>Decoration</p><p "
                     "style='visibility:hidden'>Ghost</p>"
                     "<form><label>Inside a form</label></form>"
                     "<div style='height:3000px'></div><p>Far below</p></body>"));

  const Json observation = runner.observe();

  // Runs of spaces and line breaks shrink to one space, and text in the viewport is given twice,
  // since the page context starts again from the top.
  EXPECT_EQ(observation.at("text"),
            "Current viewport: Top of the page Page context: Top of the page Far below");
  EXPECT_EQ(runner.run(AgentPage::visibleText()), "Top of the page Far below");
}

TEST(AgentPageObservationTest, APageThatPatchesItsOwnWorldCannotForgeAnObservationOrAFill) {
  PageScriptRunner runner;
  // The page replaces these functions in its own script world only, while the DOM is shared with
  // the isolated world. If the agent's scripts used the patched versions, the input would count as
  // hidden or the observation would have no elements.
  runner.load(QStringLiteral(
      "<body><input name='city' aria-label='City'><script>"
      "JSON.stringify = function () { return '{\"forged\":true}'; };"
      "window.getComputedStyle = function () { return { display: 'none', visibility: 'hidden' }; };"
      "Object.defineProperty(HTMLInputElement.prototype, 'value', {"
      "  get: function () { return 'forged'; }, set: function () {} });"
      "window.__varnelAgentNonce = 'page-made';"
      "</script></body>"));

  const Json observation = runner.observe();
  ASSERT_EQ(labels(observation), "City");
  const Json fill = runner.run(
      AgentPage::act(QStringLiteral("p0"), PageScriptRunner::kNonce, runner.url(), QStringLiteral("Pune")));

  EXPECT_EQ(fill.dump(), R"({"success":true,"message":"Field value verified."})");
  // Read from outside the page's own world, where the patched getter would answer forged whatever
  // the field holds.
  EXPECT_EQ(runner.fixture().evaluate(QStringLiteral("return document.querySelector('input').value;")),
            "Pune");
}

TEST(AgentPageObservationTest, AnObservationIsStaleOnceThePageOrTheNonceChanged) {
  PageScriptRunner runner;
  runner.load(QStringLiteral("<body><input aria-label='Name'></body>"));
  runner.observe();
  const QString url = runner.url();

  EXPECT_EQ(
      runner.run(AgentPage::verifyObservation(PageScriptRunner::kNonce, url, QStringLiteral("p0"))).dump(),
      R"({"success":true})");
  // The page is unchanged here; the different nonce alone makes the observation stale.
  EXPECT_EQ(runner.run(AgentPage::verifyObservation(QStringLiteral("older"), url)).dump(),
            R"({"success":false,"stale":true})");
  // The single input is p0, so p1 was never given out under this nonce.
  EXPECT_EQ(
      runner.run(AgentPage::verifyObservation(PageScriptRunner::kNonce, url, QStringLiteral("p1"))).dump(),
      R"({"success":false,"stale":true})");

  // The new page has an element at the same place, but nothing of the old observation survives.
  runner.load(QStringLiteral("<body><input aria-label='Name'></body>"));
  // The address, the nonce and the element's place all match the earlier page, so only the loss of
  // the old document can make this stale.
  EXPECT_EQ(
      runner.run(AgentPage::act(QStringLiteral("p0"), PageScriptRunner::kNonce, url, QStringLiteral("x")))
          .dump(),
      R"({"success":false,"stale":true})");
}

TEST(AgentPageObservationTest, ReadsTheTitleAndTextAndTheObservedFormFields) {
  PageScriptRunner runner;
  runner.load(
      QStringLiteral("<head><title>Form page</title></head><body><p>Intro</p>"
                     "<input name='city' aria-label='City' value='Pune'><input aria-label='No key'>"
                     "<a href='/next'>Next</a></body>"));
  runner.observe();

  EXPECT_EQ(runner.run(AgentPage::readText(PageScriptRunner::kNonce, runner.url())).dump(),
            R"({"success":true,"url":"https://fixture.test/","title":"Form page","text":"Intro Next"})");
  // The second input has neither a name nor an autocomplete value, so it has no key and is left
  // out, as is the link.
  EXPECT_EQ(runner.run(AgentPage::readForm(PageScriptRunner::kNonce, runner.url())).dump(),
            R"({"success":true,"url":"https://fixture.test/","origin":"https://fixture.test",)"
            R"("fields":[{"elementId":"p0","key":"city","label":"City","value":"Pune","type":"text"}]})");
}

}  // namespace
