/*
 * Follows a control from the observed page to the lines a user reads before permitting a click. A
 * page with many kinds of links and buttons is observed once, each element is looked up by its
 * label, and PermissionFacts turns it into labelled lines that are compared as one text. Nothing
 * is clicked, so one observation serves the whole table.
 */
#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"
#include "varnel/browser/agent/permission_facts.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::AgentAction;
using varnel::AgentActionType;
using varnel::browser::PermissionFact;
using varnel::browser::PermissionFacts;

// The observed element of that label, as the agent keeps it.
Json observedElement(const Json& observation, const QString& label) {
  // The label has to match exactly and the first match wins, so the labels in the test page are
  // all different.
  for (const Json& element : observation.at("elements")) {
    if (foundation::toQString(element.at("label")) == label) return element;
  }
  // Names the missing label, because the comparison that follows would not tell which element was
  // absent.
  ADD_FAILURE() << "no observed element is labelled " << label.toStdString();
  return nullptr;
}

// What the permission sheet states for a click on it: "label: text" lines.
QString clickFacts(const Json& element) {
  // The action carries only the element's id and its own wording. That wording appears in none of
  // the expected lines, so the link, site and path have to come from the observed element.
  const AgentAction click{
      QStringLiteral("a1"),
      AgentActionType::click,
      QStringLiteral("Open the next step"),
      varnel::AgentActionStatus::proposed,
      true,
      {{QStringLiteral("elementId"), foundation::toQString(element.value("id", Json("")))}}};
  // Joining the lines makes their order part of the comparison.
  QStringList lines;
  for (const PermissionFact& fact : PermissionFacts::of(click, element))
    lines.append(fact.label + QStringLiteral(": ") + fact.text);
  return lines.join(u'\n');
}

// A page decides what its controls are called, not what they do: a link dressed as a button, a menu item
// or a tab still takes the user to its address, and a button outside any form submits nothing.
TEST(ClickFactsTest, TheSheetNamesWhereAnObservedLinkGoesWhateverItsRoleAndWhichButtonsSendAForm) {
  PageScriptRunner runner;
  // In HTML a button inside a form submits it unless its type says otherwise, so "Keep nick" sends
  // and "Preview" does not. "Remote keep" stands outside its form but is tied to it by the form
  // attribute. The image input has a fixed size, so it takes up room without a picture.
  runner.load(
      QStringLiteral("<body>"
                     "<a href='https://other.example/pay?id=7' role='button'>Continue</a>"
                     "<a href='https://other.example/menu' role='menuitem'>Menu entry</a>"
                     "<a href='https://other.example/tab' role='tab'>Second tab</a>"
                     "<a href='/docs/guide' role='link'>Guide</a>"
                     "<a href='https://other.example/plain'>Plain</a>"
                     "<button>Loose button</button>"
                     "<div role='button' tabindex='0'>Div button</div>"
                     "<form action='/profile'><input name='nick' aria-label='Nick'><button>Keep nick</button>"
                     "<button type='button'>Preview</button>"
                     "<input type='image' aria-label='Image go' style='width:20px;height:20px'></form>"
                     "<button form='remote'>Remote keep</button><form id='remote' action='/remote'></form>"
                     "</body>"));

  const Json observation = runner.observe();

  // The path is stated without its query, so /pay?id=7 is shown as /pay. The relative link
  // /docs/guide is resolved against the page's own site.
  const struct {
    const char* label;
    const char* facts;
  } rows[] = {
      {"Continue",
       "Action: Follow a link on this page\nLink: Continue\nSite: https://other.example\nPath: /pay"},
      {"Menu entry",
       "Action: Follow a link on this page\nLink: Menu entry\nSite: https://other.example\nPath: /menu"},
      {"Second tab",
       "Action: Follow a link on this page\nLink: Second tab\nSite: https://other.example\nPath: /tab"},
      {"Guide",
       "Action: Follow a link on this page\nLink: Guide\nSite: https://fixture.test\nPath: /docs/guide"},
      {"Plain", "Action: Follow a link on this page\nLink: Plain\nSite: https://other.example\nPath: /plain"},
      {"Loose button", "Action: Press a control on this page\nControl: Loose button"},
      {"Div button", "Action: Press a control on this page\nControl: Div button"},
      {"Keep nick", "Action: Submit a form on this page\nButton: Keep nick"},
      {"Preview", "Action: Press a control on this page\nControl: Preview"},
      {"Image go", "Action: Submit a form on this page\nButton: Image go"},
      {"Remote keep", "Action: Submit a form on this page\nButton: Remote keep"},
  };
  for (const auto& row : rows) {
    // The label is printed with a mismatch, and the loop goes on, so one run reports each wrong
    // row.
    EXPECT_EQ(clickFacts(observedElement(observation, QString::fromUtf8(row.label))),
              QString::fromUtf8(row.facts))
        << row.label;
  }
}

}  // namespace
