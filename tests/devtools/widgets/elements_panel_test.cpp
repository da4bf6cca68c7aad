/*
 * Drives the elements panel and its parts against a fake page, which collects the scripts the
 * panel asks for and hands back an answer when the test gives one. The path under test is
 * snapshot, tree, inspection of the body, details; a second inspection, a refresh or an applied
 * style enters it midway. Answers are matched to scripts by a piece of the script's text, so a
 * test can choose the order in which they arrive. The last test leaves the panel out and checks
 * how the tree view handles 301 rows.
 */
#include "varnel/devtools/elements_panel.h"
#include "fake_page.h"
#include "foundation/json.h"
#include "varnel/devtools/ai_element_card.h"
#include "varnel/devtools/devtools_button.h"
#include "varnel/devtools/devtools_tab_strip.h"
#include "varnel/devtools/dom_tree_row.h"
#include "varnel/devtools/dom_tree_view.h"
#include "varnel/devtools/element_details_pane.h"
#include "varnel/devtools/inline_style_dialog.h"
#include "varnel/devtools/property_row.h"
#include "varnel_design/kit/icon_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace varnel::devtools;

// What the real evaluate gives for a script that ends with JSON.stringify(value): that JSON text.
QString answerText(const char* json) { return foundation::dumpJson(foundation::Json::parse(json)); }

// html, body and main, three rows in all. The class value contains markup on purpose: the tree
// must show it as plain text.
const char* kSnapshot = R"J({"root": {"id": "0", "tag": "html", "selector": "html:nth-of-type(1)",
  "attributes": {}, "text": "", "children": [
    {"id": "0.0", "tag": "body", "selector": "html:nth-of-type(1) > body:nth-of-type(1)",
     "attributes": {"class": "<b>page</b>"}, "text": "", "children": [
      {"id": "0.0.0", "tag": "main", "selector": "#main", "attributes": {"id": "main"}, "text": "Hello",
       "children": []}]}]},
  "doctype": "<!DOCTYPE html>", "truncated": true})J";

// Later checks rest on these values: the !important must survive copying, 99.0 must lose its
// decimal while 40.5 keeps it, and inaccessible and rulesLimited stand behind the two notes under
// the styles.
const char* kDetails = R"J({"found": true, "tag": "main", "inline": {"color": "red !important"},
  "rules": [{"selector": "main", "values": {"display": "block"}}],
  "computed": {"color": "rgb(255, 0, 0)", "background-color": "white", "display": "block"},
  "box": {"width": 120, "height": 40.5, "x": 0, "y": 99.0, "contentWidth": 120, "contentHeight": 40.5},
  "events": ["click"], "accessibility": {"tag": "main", "tabIndex": "-1"}, "inaccessible": 2,
  "rulesLimited": true})J";

// Holds one fake page and at most one panel for each test. The page outlives the panel, so a test
// can destroy or replace the panel and still answer scripts it asked for.
class ElementsPanelTest : public ::testing::Test {
 protected:
  // Calling it again replaces the panel but keeps the page with its recorded scripts. At 1000 px
  // the panel has its wide layout, and once settled it has asked for the snapshot, which the tests
  // can answer at once.
  ElementsPanel& create() {
    panel_ = std::make_unique<ElementsPanel>(page_.services());
    panel_->resize(1000, 500);
    panel_->show();
    test::FakePage::settle();
    return *panel_;
  }

  // Takes the snapshot and answers the body's inspection that follows it.
  ElementsPanel& loaded() {
    // The order matters: the inspection is requested after the snapshot has arrived. The checks
    // are EXPECT because ASSERT needs a function that returns void.
    create();
    EXPECT_TRUE(page_.answer(QStringLiteral("VARNEL_DOM_SNAPSHOT"), answerText(kSnapshot)));
    EXPECT_TRUE(page_.answer(QStringLiteral("VARNEL_ELEMENT_DETAILS"), answerText(kDetails)));
    return *panel_;
  }

  // Joins the labels that would be visible if the area were shown, so hidden parts inside it do
  // not count, even while the area itself is hidden. The bar between texts lets a test check that
  // two labels follow each other.
  QString shownMessage(QWidget* area) const {
    QStringList texts;
    for (QLabel* label : area->findChildren<QLabel*>()) {
      if (label->isVisibleTo(area) && !label->text().isEmpty()) texts.append(label->text());
    }
    return texts.join(u'|');
  }

  // Declared before the panel, so it is destroyed after it: the panel was built with the page's
  // services and must not outlive them.
  test::FakePage page_;
  std::unique_ptr<ElementsPanel> panel_;
};

TEST_F(ElementsPanelTest, ASnapshotShowsTheTreeThenInspectsTheBody) {
  auto& panel = create();
  // Refresh stays disabled while a snapshot is awaited and is enabled again by the answer.
  EXPECT_TRUE(panel.loadingDom());
  EXPECT_FALSE(panel.refreshButton()->isEnabled());
  EXPECT_TRUE(shownMessage(panel.inspector()).contains("Select an element to inspect its properties."));
  ASSERT_TRUE(page_.answer(QStringLiteral("VARNEL_DOM_SNAPSHOT"), answerText(kSnapshot)));
  EXPECT_TRUE(panel.refreshButton()->isEnabled());
  // The snapshot script has been answered, so the one left is the inspection that the panel
  // started by itself.
  ASSERT_EQ(page_.pending().size(), 1);
  EXPECT_TRUE(page_.pending().front()->script.contains(R"J("html:nth-of-type(1) > body:nth-of-type(1)")J"))
      << "the body is inspected, its selector spliced in as a JSON string";
  EXPECT_EQ(panel.selectorField()->text(), "html:nth-of-type(1) > body:nth-of-type(1)");

  // The object name carries the node's id, so the list checks order, identity and text together.
  // The body's class must appear with its angle brackets intact.
  QStringList rows;
  for (DomTreeRow* row : panel.tree()->shownRows()) rows.append(row->objectName() + u' ' + row->lineText());
  EXPECT_EQ(rows, (QStringList{"dom-node-0 <html>", R"J(dom-node-0.0 <body class="<b>page</b>">)J",
                               "dom-node-0.0.0 <main id=\"main\">Hello</main>"}));
  // The document has three nodes, so 350 and 8 are not counted from it: they belong to the
  // sentence itself.
  EXPECT_EQ(panel.tree()->footnote()->text(),
            "Partial document · 350 nodes / 8 levels · form values omitted");

  ASSERT_TRUE(page_.answer(QStringLiteral("VARNEL_ELEMENT_DETAILS"), answerText(kDetails)));
  ASSERT_TRUE(panel.details());
  // Asking becomes possible once details are there. The click leaves one draft that names the
  // body's selector.
  EXPECT_TRUE(panel.aiCard()->askButton()->isEnabled());
  panel.aiCard()->askButton()->click();
  EXPECT_EQ(page_.drafts.size(), 1);
  EXPECT_TRUE(page_.drafts.front().startsWith(
      R"J(Explain the element matching "html:nth-of-type(1) > body:nth-of-type(1)" on the current page)J"));
}

TEST_F(ElementsPanelTest, SnapshotFailuresShowTheirSentence) {
  // A missing answer and text that is no JSON share one sentence. Text beginning with "Error:" is
  // shown as it is, an object's own error is shown next, and an object with neither error nor root
  // gets the general sentence.
  const struct {
    std::optional<QString> answer;
    const char* shown;
  } cases[] = {
      {std::nullopt, "Open a webpage to inspect its elements."},
      {QStringLiteral("not json"), "Open a webpage to inspect its elements."},
      {QStringLiteral("Error: The page script timed out."), "Error: The page script timed out."},
      {answerText(R"J({"error": "No document is available."})J"), "No document is available."},
      {answerText(R"J({"other": 1})J"), "No document is available."},
  };
  for (const auto& c : cases) {
    // A new panel for each case, so that no error or tree from the case before can satisfy the
    // checks.
    auto& panel = create();
    ASSERT_TRUE(page_.answer(QStringLiteral("VARNEL_DOM_SNAPSHOT"), c.answer));
    EXPECT_EQ(panel.domError(), QString::fromUtf8(c.shown));
    EXPECT_TRUE(shownMessage(panel.tree()).contains(QString::fromUtf8(c.shown)));
    EXPECT_TRUE(page_.pending().isEmpty()) << "nothing is inspected after a failed snapshot";
  }
}

TEST_F(ElementsPanelTest, OnlyTheLatestInspectionIsShown) {
  auto& panel = loaded();
  // The spaces are trimmed before the selector goes into the script, which is why the answer below
  // finds it as "#first" with the quotes close around it.
  panel.inspect(QStringLiteral("  #first "));
  panel.inspect(QStringLiteral("#second"));
  test::FakePage::settle();
  EXPECT_EQ(panel.selectorField()->text(), "#second");
  // Both scripts are still waiting here, and the newer one is answered first. The late answer
  // carries full details, so accepting it would show the wrong element under "#second".
  ASSERT_TRUE(page_.answer(QStringLiteral(R"J("#second")J"), answerText(R"J({"found": false})J")));
  ASSERT_TRUE(page_.answer(QStringLiteral(R"J("#first")J"), answerText(kDetails)));
  EXPECT_FALSE(panel.details()) << "the first answer came late and changed nothing";
  EXPECT_EQ(panel.inspectError(), "No element matches \"#second\" on this page.");
  EXPECT_FALSE(panel.aiCard()->askButton()->isEnabled());

  // Both earlier scripts have been answered, so anything pending now could come only from the
  // blank selector.
  panel.inspect(QStringLiteral("   "));
  EXPECT_TRUE(page_.pending().isEmpty()) << "a blank selector does nothing";

  const struct {
    std::optional<QString> answer;
    const char* shown;
  } failures[] = {
      {std::nullopt, "The page did not return element data."},
      {QStringLiteral("Error: boom"), "Error: boom"},
      {answerText(R"J({"error": "'##' is not a valid selector."})J"), "'##' is not a valid selector."},
  };
  // Each failure replaces the message of the one before, and it must be visible in the inspector
  // as well as held by the panel.
  for (const auto& f : failures) {
    panel.inspect(QStringLiteral("##"));
    ASSERT_TRUE(page_.answer(QStringLiteral("VARNEL_ELEMENT_DETAILS"), f.answer));
    EXPECT_EQ(panel.inspectError(), QString::fromUtf8(f.shown));
    EXPECT_TRUE(shownMessage(panel.inspector()).contains(QString::fromUtf8(f.shown)));
  }
}

TEST_F(ElementsPanelTest, ARefreshVoidsTheInspectionRunningAndAnswersAfterThePanelWentAreDropped) {
  auto& panel = create();
  ASSERT_TRUE(page_.answer(QStringLiteral("VARNEL_DOM_SNAPSHOT"), answerText(kSnapshot)));
  // The body's inspection is still unanswered, so two scripts are now waiting. Its answer belongs
  // to the old document: it must neither fill the details nor end the loading state.
  panel.refresh();
  test::FakePage::settle();
  ASSERT_TRUE(page_.answer(QStringLiteral("VARNEL_ELEMENT_DETAILS"), answerText(kDetails)));
  EXPECT_FALSE(panel.details()) << "the new snapshot owns the state";
  EXPECT_TRUE(panel.loadingDom());

  // The panel goes while its snapshot is still awaited. The answer is delivered all the same, and
  // the callback must not touch the destroyed panel.
  panel_.reset();
  EXPECT_TRUE(page_.answer(QStringLiteral("VARNEL_DOM_SNAPSHOT"), answerText(kSnapshot)));
}

TEST_F(ElementsPanelTest, ExpandingSearchingAndPickingRows) {
  auto& panel = loaded();
  DomTreeRow* body = panel.tree()->row(QStringLiteral("0.0"));
  ASSERT_NE(body->expandButton(), nullptr);
  EXPECT_EQ(body->expandButton()->accessibleName(), "Collapse body");
  // Collapsing the body hides main and leaves html and body, two of three rows.
  body->expandButton()->click();
  EXPECT_EQ(panel.tree()->shownRows().size(), 2);
  EXPECT_EQ(body->expandButton()->accessibleName(), "Expand body");
  // main is collapsed away at this point, yet row still finds it: the lookup is not limited to the
  // rows shown.
  EXPECT_EQ(panel.tree()->row(QStringLiteral("0.0.0"))->expandButton(), nullptr) << "a leaf has no button";

  // The query is trimmed and compared without case, so it finds "Hello" in main. The body is still
  // collapsed, but the search opens the path for as long as it lasts.
  panel.tree()->searchField()->setText(QStringLiteral("  HELLO "));
  EXPECT_EQ(panel.tree()->shownRows().size(), 3) << "the search shows the path to a match, expanded";
  panel.tree()->searchField()->setText(QStringLiteral("absent"));
  EXPECT_TRUE(shownMessage(panel.tree()).contains("No matching elements."));
  // The search must not write into the expansion: the body is collapsed as before, and two rows
  // remain.
  panel.tree()->searchField()->clear();
  EXPECT_EQ(panel.tree()->shownRows().size(), 2) << "clearing returns to the expansion";

  // A click on a row starts an inspection with that row's selector. No answer is given, so the
  // panel is still inspecting at the end.
  QTest::mouseClick(panel.tree()->row(QStringLiteral("0")), Qt::LeftButton);
  test::FakePage::settle();
  EXPECT_EQ(panel.selectedSelector(), "html:nth-of-type(1)");
  EXPECT_TRUE(panel.inspecting());
}

TEST_F(ElementsPanelTest, ViewsShowTheDetailsAndTheComputedFilterIgnoresCase) {
  auto& panel = loaded();
  ElementDetailsPane* inspector = panel.inspector();
  QWidget* styles = inspector->viewContent(0);
  ASSERT_NE(styles, nullptr);
  const QString text = shownMessage(styles);
  for (const char* expected : {"element.style", "color: ", "red !important;", "main {", "display: ", "block;",
                               "2 cross-origin stylesheet(s) cannot be read by the page.",
                               "Rule list limited for page performance."}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in " << text.toStdString();
  }
  // The first property row is the inline declaration. Its copy button must give the whole
  // declaration, with the priority and the closing semicolon.
  auto* copy = styles->findChild<PropertyRow*>()->findChild<varnel::design::IconButton*>();
  copy->click();
  EXPECT_EQ(page_.copied, (QStringList{"color: red !important;"}));

  inspector->viewTab(1)->click();
  // The filter finds part of a name, so "background-color" matches too. Both spellings must give
  // the same rows in the order of the answer.
  inspector->computedFilterField()->setText(QStringLiteral("COLOR"));
  QStringList upper;
  for (PropertyRow* row : inspector->shownComputedRows()) upper.append(row->name());
  inspector->computedFilterField()->setText(QStringLiteral("color"));
  QStringList lower;
  for (PropertyRow* row : inspector->shownComputedRows()) lower.append(row->name());
  EXPECT_EQ(upper, (QStringList{"color", "background-color"}));
  EXPECT_EQ(upper, lower);
  inspector->computedFilterField()->setText(QStringLiteral("zzz"));
  EXPECT_TRUE(inspector->shownComputedRows().isEmpty());
  EXPECT_TRUE(shownMessage(inspector->viewContent(1)).contains("No matching properties."));

  inspector->viewTab(2)->click();
  const QString layout = shownMessage(inspector->viewContent(2));
  EXPECT_TRUE(layout.contains("99 px;")) << layout.toStdString();
  EXPECT_TRUE(layout.contains("40.5 px;"));
  inspector->viewTab(3)->click();
  // The bar comes from shownMessage: the event's name and its origin are two labels, one after the
  // other.
  EXPECT_TRUE(shownMessage(inspector->viewContent(3)).contains("click|Inline handler"));

  // The chosen view and the filter stay across inspections.
  panel.inspect(QStringLiteral("#main"));
  ASSERT_TRUE(page_.answer(QStringLiteral("VARNEL_ELEMENT_DETAILS"), answerText(kDetails)));
  EXPECT_TRUE(inspector->viewTab(3)->isSelected());
  EXPECT_EQ(inspector->computedFilterField()->text(), "zzz");
}

TEST_F(ElementsPanelTest, NarrowPanelsStackTheTreeAboveTheProperties) {
  auto& panel = loaded();
  EXPECT_TRUE(panel.isWide());
  panel.resize(700, 400);
  test::FakePage::settle();
  EXPECT_FALSE(panel.isWide());
  // The limit of 170 applies while 0.48 of the body's height is less, that is, below about 354 px.
  // The body is lower than the panel's 400 px, of which 0.48 would be 192.
  EXPECT_EQ(panel.tree()->height(), 170) << "0.48 of the body's height, at least 170";
  panel.resize(700, 700);
  test::FakePage::settle();
  // 0.48 of the body would now exceed 230, which takes a body of about 480 px or more, so the
  // upper limit holds. The properties keep their fixed height whatever the panel's height is.
  EXPECT_EQ(panel.tree()->height(), 230) << "at most 230";
  EXPECT_EQ(panel.inspector()->height(), ElementsPanel::kNarrowPropertiesHeight);
  EXPECT_EQ(panel.tree()->shownRows().size(), 3) << "the tree keeps its rows when it moves";
  panel.resize(900, 400);
  test::FakePage::settle();
  EXPECT_TRUE(panel.isWide());
}

TEST_F(ElementsPanelTest, ApplyIsOnlyForADeclarationWithBothParts) {
  InlineStyleDialog dialog;
  const struct {
    const char* property;
    const char* value;
    bool enabled;
  } cases[] = {{"", "", false},
               {"color", "", false},
               {"  ", "red", false},
               {"color", "  ", false},
               {" color ", " red ", true}};
  // Both parts are judged without their surrounding spaces, so a field of blanks counts as empty.
  // The enabled row comes last because its texts stay in the fields for the click below, and a
  // disabled button ignores click.
  for (const auto& c : cases) {
    dialog.propertyField()->setText(QString::fromUtf8(c.property));
    dialog.valueField()->setText(QString::fromUtf8(c.value));
    EXPECT_EQ(dialog.applyButton()->isEnabled(), c.enabled) << c.property << "/" << c.value;
  }
  dialog.applyButton()->click();
  EXPECT_EQ(dialog.declaration(), (std::pair<QString, QString>{"color", "red"}));
}

TEST_F(ElementsPanelTest, AnAppliedStyleInspectsAgainAndARefusedOneOnlyTellsWhy) {
  auto& panel = loaded();
  // Opens the dialog as a user would, fills both fields and applies. The dialog is looked up as a
  // child of the panel after settling, and the null check ends the helper before it would use a
  // missing dialog.
  auto addStyle = [&](const char* property, const char* value) {
    panel.addStyle();
    test::FakePage::settle();
    auto* dialog = panel.findChild<InlineStyleDialog*>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return;
    dialog->propertyField()->setText(QString::fromUtf8(property));
    dialog->valueField()->setText(QString::fromUtf8(value));
    dialog->applyButton()->click();
    test::FakePage::settle();
  };
  addStyle("color", "nonsense");
  ASSERT_EQ(page_.pending().size(), 1);
  // The script ends in a call with three JSON strings: the selector inspected last, here the body
  // from loaded, then the property and the value.
  EXPECT_TRUE(page_.pending().front()->script.endsWith(
      R"J(("html:nth-of-type(1) > body:nth-of-type(1)", "color", "nonsense"))J"));
  ASSERT_TRUE(page_.answer(QStringLiteral("\"color\""),
                           answerText(R"J({"error": "This CSS declaration is not supported."})J")));
  // The refusal reaches the user as a message. The element did not change, so the details stay and
  // nothing is read again.
  EXPECT_EQ(page_.messages, (QStringList{"This CSS declaration is not supported."}));
  EXPECT_TRUE(panel.details()) << "the details stay";
  EXPECT_TRUE(page_.pending().isEmpty());

  addStyle("color", "red");
  ASSERT_TRUE(page_.answer(QStringLiteral("\"color\""), answerText(R"J({"applied": "red"})J")));
  // The style script has been answered, so the one pending script is the new inspection. It shows
  // the element as it is after the change.
  ASSERT_EQ(page_.pending().size(), 1);
  EXPECT_TRUE(page_.pending().front()->script.contains("VARNEL_ELEMENT_DETAILS"))
      << "the element is read again";

  addStyle("color", "red");
  // An empty "applied" counts as a refusal even though no error came with it, so the panel uses
  // its own sentence.
  ASSERT_TRUE(page_.answer(QStringLiteral("\"color\""), answerText(R"J({"applied": ""})J")));
  EXPECT_EQ(page_.messages.last(), "The style could not be applied.");
}

// 300 paragraphs under the body, the last one selected.
std::optional<DomSnapshot> longSnapshot() {
  using foundation::Json;
  Json children = Json::array();
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    children.push_back({{"id", "0." + n},
                        {"tag", "p"},
                        {"selector", "#p" + n},
                        {"attributes", Json::object()},
                        {"text", "line " + n},
                        {"children", Json::array()}});
  }
  // There is neither a doctype nor a truncated key here, and the snapshot is accepted without
  // them.
  return DomSnapshot::fromResult(Json{{"root",
                                       {{"id", "0"},
                                        {"tag", "body"},
                                        {"selector", "body"},
                                        {"attributes", Json::object()},
                                        {"text", ""},
                                        {"children", children}}}});
}

TEST(DomTreeViewTest, ALongTreeLaysOutTheRowsInViewAndFollowsTheScroll) {
  const std::optional<DomSnapshot> snapshot = longSnapshot();
  ASSERT_TRUE(snapshot);
  const QSet<QString> expanded{QStringLiteral("0")};
  // The three callbacks do nothing, as no row is used. The view is given pointers to the snapshot
  // and the expansion, so both are declared before it and live longer.
  DomTreeView view({[](const QString&) {}, [](const DomNode&) {}, [](const DomNode&) {}});
  view.resize(600, 600);
  view.show();
  view.setSnapshot(&*snapshot);
  view.present({&*snapshot, &expanded, QString(), false, std::nullopt, QStringLiteral("#p299")});
  test::FakePage::settle();
  // The body and its 300 paragraphs. shownRows counts the rows the tree contains, whether or not
  // they have been laid out.
  ASSERT_EQ(view.shownRows().size(), 301);
  auto* scroll = view.findChild<QScrollArea*>("devtools-dom-tree");
  // Lists the ids of rows that are visible and overlap the viewport. Both tests are needed: rows
  // that are not laid out are hidden, and a row that is laid out may still lie outside the
  // viewport.
  const auto onScreen = [&] {
    QStringList ids;
    for (DomTreeRow* row : view.shownRows()) {
      if (row->isVisible() && scroll->viewport()->rect().intersects(
                                  QRect(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size())))
        ids.append(row->node().id);
    }
    return ids;
  };
  ASSERT_FALSE(onScreen().isEmpty());
  // The last paragraph is selected, yet the tree starts at the top: presenting a selection does
  // not scroll to it.
  EXPECT_EQ(onScreen().front(), "0");
  EXPECT_LT(onScreen().size(), 40);
  EXPECT_FALSE(view.row(QStringLiteral("0.299"))->isVisible()) << "a row far below is not laid out";

  // Going to the very end proves the scroll range: if the height covered just the rows laid out so
  // far, the last paragraph could not be reached.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  test::FakePage::settle();
  EXPECT_EQ(onScreen().back(), "0.299") << "the tree is as tall as all its rows";
  EXPECT_FALSE(view.row(QStringLiteral("0"))->isVisible());

  view.present({&*snapshot, &expanded, QStringLiteral("line 29"), false, std::nullopt, QString()});
  test::FakePage::settle();
  EXPECT_EQ(onScreen(), (QStringList{"0", "0.29", "0.290", "0.291", "0.292", "0.293", "0.294", "0.295",
                                     "0.296", "0.297", "0.298", "0.299"}))
      << "a search brings its rows into view, in document order";
}

}  // namespace
