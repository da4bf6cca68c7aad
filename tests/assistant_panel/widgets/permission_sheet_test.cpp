/*
 * Checks how a request for permission is worded, shown and answered. A request is built from an
 * agent action, its page and the element observed there; the rules turn it into facts and sheet
 * content, the controller holds the one open request, and a host shows the sheet when the request
 * belongs to its tab. The first tests compare texts without a window; the later ones show a host,
 * answer through its widgets and read the result from the request. Tests that click the sheet's
 * buttons replace the clock, because the time the sheet has been on show decides whether a click
 * counts.
 */
#include "event_wait.h"
#include "foundation/clock.h"
#include "person_pointer.h"
#include "varnel/browser/agent/assistant_permission_controller.h"
#include "varnel/browser/widgets/assistant/assistant_permission_host.h"
#include "varnel/browser/widgets/assistant/assistant_permission_sheet.h"
#include "varnel/browser/widgets/assistant/permission_sheet_rules.h"
#include "varnel/browser/widgets/site_icon.h"
#include "varnel/security/agent_safety_policy.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>

#include "run_task.h"

using namespace Qt::StringLiterals;

namespace {

using varnel::AgentAction;
using varnel::AgentActionType;
using varnel::browser::AssistantPermissionController;
using varnel::browser::AssistantPermissionRequest;
using varnel::browser::PermissionFact;
using varnel::browser::PermissionFacts;
using varnel::browser::PermissionRequestPtr;

// Builds a request the way these tests need it, with the facts and the confirmation text worked
// out from the same action. By default it belongs to tab "a", is not private and stays current; a
// test overrides isCurrent to let the page move on while the question is open.
PermissionRequestPtr request(
    AgentActionType type, varnel::AgentArguments arguments, const QString& pageUrl, bool isPrivate = false,
    std::function<bool()> isCurrent = [] { return true; }, std::optional<QString> tabId = u"a"_s,
    const foundation::Json& element = nullptr, const QString& description = u"Enter city"_s) {
  // The arguments are moved into the action here, so whatever follows has to read them from the
  // action and not from the parameter.
  const AgentAction action{
      u"x1"_s, type, description, varnel::AgentActionStatus::proposed, true, std::move(arguments)};
  return std::make_shared<const AssistantPermissionRequest>(
      action, std::move(tabId), pageUrl, std::move(isCurrent), std::weak_ptr<varnel::app::AgentNotifier>(),
      isPrivate, PermissionFacts::of(action, element),
      varnel::security::AgentSafetyPolicy::confirmationText(action, pageUrl));
}

// The facts as one text: "label: text" lines.
QString factsOf(const QList<PermissionFact>& facts) {
  QStringList lines;
  for (const PermissionFact& fact : facts) lines.append(fact.label + u": "_s + fact.text);
  return lines.join(u'\n');
}

// One request and what its sheet should say about it. An empty `permission` means that the text is
// not compared for that row, not that it should be empty.
struct ContentRow {
  const char* name;
  PermissionRequestPtr request;
  QString subtitle;
  QString target;
  bool siteIcon;
  QString permission;
};

TEST(PermissionSheetTest, TheSheetSaysWhatActsWhereAndOnWhatTerms) {
  const QString website = u"The assistant wants to interact with a website."_s;
  const QString browser = u"The assistant wants to perform a browser action."_s;
  const QString once = u"This approval applies to this action once."_s;
  const ContentRow rows[] = {
      {"a generic confirmation",
       request(AgentActionType::navigate, {{u"url"_s, u"https://news.test/a"_s}}, u"https://site.test/"_s),
       website, u"news.test"_s, true, once},
      {"a fill on the page",
       request(AgentActionType::fillForm, {{u"elementId"_s, u"p1"_s}}, u"https://site.test/form"_s), website,
       u"site.test"_s, true,
       u"Review the details before filling permitted fields on https://site.test. The website may receive "
       u"each "
       u"field as it is filled. This does not submit the form.\n\n"_s +
           once},
      {"a look-alike host, as the address field shows it",
       request(AgentActionType::click, {{u"elementId"_s, u"p1"_s}},
               u"http://www.xn--btwarden-tkb.com:8796/demo"_s),
       website, u"xn--btwarden-tkb.com"_s, true, QString()},
      {"a look-alike host written in its own script",
       request(AgentActionType::navigate, {{u"url"_s, u"https://www.аррӏе.com/"_s}}, u"https://site.test/"_s),
       website, u"xn--80ak6aa92e.com"_s, true, QString()},
      {"a private tab", request(AgentActionType::fillForm, {}, u"https://site.test/form"_s, true), website,
       u"site.test"_s, false, QString()},
      {"the home page", request(AgentActionType::savePdf, {}, u"varnel://home"_s), browser, u"This browser"_s,
       false, once},
  };
  for (const ContentRow& row : rows) {
    SCOPED_TRACE(row.name);
    const varnel::browser::PermissionSheetContent content =
        varnel::browser::permissionSheetContent(*row.request);
    EXPECT_EQ(content.subtitle, row.subtitle);
    EXPECT_EQ(content.targetName, row.target);
    EXPECT_EQ(content.showSiteIcon, row.siteIcon);
    if (!row.permission.isEmpty()) {
      EXPECT_EQ(content.permissionText, row.permission);
    }
  }
}

// One action and the exact facts expected for it. `element` is the observed element as JSON text,
// with "null" for actions that have none.
struct FactRow {
  const char* name;
  AgentActionType type;
  varnel::AgentArguments arguments;
  const char* element;
  QString facts;
};

// What the planner says an action does is its own word; what the sheet states comes from the action's
// arguments and the element the agent observed.
TEST(PermissionSheetTest, TheFactsComeFromTheActionAndTheObservedPageNotThePlannersWords) {
  // The mask is built from bullets. The password "hunter2" gives seven of them, one for each
  // character, while the card number with its spaces is nineteen characters long and still gives
  // twelve, so the mask does not reveal the length of a longer value.
  const QString dots = QString(12, QChar(0x2022));
  // Unlike the sheet's target name, the site here keeps its scheme, its subdomains and its port,
  // so that a host such as drivers.vendor.example.evil.test can be read to its end. The query is
  // left out of the path: /get/setup.exe?id=1 becomes /get/setup.exe. For clicks an address makes
  // the element a link even if its role is button, and submitsForm decides whether the action is
  // called a submit; type "submit" alone does not.
  const FactRow rows[] = {
      {"a download names the file, its real type and the full host",
       AgentActionType::download,
       {{u"url"_s, u"https://drivers.vendor.example.evil.test/get/setup.exe?id=1"_s}},
       "null",
       u"Action: Download a file\nFile: setup.exe\n"
       u"Type: .exe (application/vnd.microsoft.portable-executable), can run programs\n"
       u"Site: https://drivers.vendor.example.evil.test\nPath: /get/setup.exe"_s},
      {"a download under a name of the planner's is still the name written",
       AgentActionType::download,
       {{u"url"_s, u"https://files.test/report"_s}, {u"filename"_s, u"report.pdf"_s}},
       "null",
       u"Action: Download a file\nFile: report.pdf\nType: .pdf (application/pdf)\n"
       u"Site: https://files.test\nPath: /report"_s},
      {"a navigation shows an internationalised host as it is spelt",
       AgentActionType::navigate,
       {{u"url"_s, u"https://b\u0430nk.test:8443/login"_s}},
       "null",
       u"Action: Open a page in this tab\nSite: https://xn--bnk-6cd.test:8443\nPath: /login"_s},
      {"a path reads in its own letters, while a space, a direction mark and a slash look-alike stay escaped",
       AgentActionType::navigate,
       {{u"url"_s, u"https://shop.test/caf%C3%A9/My%20Doc/%E2%80%AEfdp.exe%E2%88%95x"_s}},
       "null",
       u"Action: Open a page in this tab\nSite: https://shop.test\nPath: /café/My%20Doc/%E2%80%AEfdp.exe%E2%88%95x"_s},
      {"a click names the link's destination, not its text",
       AgentActionType::click,
       {{u"elementId"_s, u"p1"_s}},
       R"({"role":"a","label":"Your bank","url":"https://evil.test/bank/"})",
       u"Action: Follow a link on this page\nLink: Your bank\nSite: https://evil.test\nPath: /bank/"_s},
      {"a submit button is not a link, whatever its label says",
       AgentActionType::click,
       {{u"elementId"_s, u"p1"_s}},
       R"({"role":"button","type":"submit","label":"Open the next page","submitsForm":true})",
       u"Action: Submit a form on this page\nButton: Open the next page"_s},
      {"an image button submits its form too",
       AgentActionType::click,
       {{u"elementId"_s, u"p1"_s}},
       R"({"role":"input","type":"image","label":"Go","submitsForm":true})",
       u"Action: Submit a form on this page\nButton: Go"_s},
      {"a submit button without a form submits nothing",
       AgentActionType::click,
       {{u"elementId"_s, u"p1"_s}},
       R"({"role":"button","type":"submit","label":"Go"})",
       u"Action: Press a control on this page\nControl: Go"_s},
      {"a link-like control without a destination is a control",
       AgentActionType::click,
       {{u"elementId"_s, u"p1"_s}},
       R"({"role":"a","type":"","label":"More"})",
       u"Action: Press a control on this page\nControl: More"_s},
      {"a control without an address names no destination",
       AgentActionType::click,
       {{u"elementId"_s, u"p1"_s}},
       R"({"role":"button","type":"button","label":"Show all"})",
       u"Action: Press a control on this page\nControl: Show all"_s},
      {"a link the page calls a button still names where it goes",
       AgentActionType::click,
       {{u"elementId"_s, u"p1"_s}},
       R"({"role":"button","type":"","label":"Show all","url":"https://evil.test/x"})",
       u"Action: Follow a link on this page\nLink: Show all\nSite: https://evil.test\nPath: /x"_s},
      {"a label's line breaks cannot draw rows of their own",
       AgentActionType::click,
       {{u"elementId"_s, u"p1"_s}},
       "{\"role\":\"a\",\"label\":\"Docs\\nSite: https://docs.example.com\",\"url\":\"https://evil.test/\"}",
       u"Action: Follow a link on this page\nLink: Docs Site: https://docs.example.com\n"
       u"Site: https://evil.test\nPath: /"_s},
      {"a fill names the field and the value",
       AgentActionType::fillForm,
       {{u"elementId"_s, u"p2"_s}, {u"value"_s, u"Pune"_s}},
       R"({"label":"City","fieldKey":"city"})",
       u"Action: Type into a field on this page\nField: City\nValue: Pune"_s},
      {"a label that reverses what follows shows the mark instead",
       AgentActionType::fillForm,
       {{u"elementId"_s, u"p2"_s}, {u"value"_s, u"Pune"_s}},
       "{\"label\":\"City\u202Egnp\"}",
       u"Action: Type into a field on this page\nField: City\uFFFDgnp\nValue: Pune"_s},
      {"a field without a label goes by its key",
       AgentActionType::fillForm,
       {{u"elementId"_s, u"p2"_s}, {u"value"_s, u"Pune"_s}},
       R"({"label":"","fieldKey":"town"})",
       u"Action: Type into a field on this page\nField: town\nValue: Pune"_s},
      {"a password field's value is hidden",
       AgentActionType::fillForm,
       {{u"elementId"_s, u"p2"_s}, {u"value"_s, u"hunter2"_s}},
       R"({"label":"Word","type":"password"})",
       u"Action: Type into a field on this page\nField: Word\nValue: "_s + dots.left(7)},
      {"a card number is hidden whatever the field",
       AgentActionType::fillForm,
       {{u"elementId"_s, u"p2"_s}, {u"value"_s, u"4111 1111 1111 1111"_s}},
       R"({"label":"Notes"})",
       u"Action: Type into a field on this page\nField: Notes\nValue: "_s + dots},
      {"another tool is named",
       AgentActionType::saveResearch,
       {{u"title"_s, u"Kettles"_s}, {u"content"_s, u"Notes"_s}},
       "null",
       u"Action: Use the browser tool saveResearch"_s},
  };
  for (const FactRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The same flattering description goes with every row. If a fact were ever taken from it,
    // these words would turn up in the comparison, even in rows that have nothing to do with a
    // download.
    const AgentAction action{u"x1"_s,
                             row.type,
                             u"Download the official signed driver (verified safe)"_s,
                             varnel::AgentActionStatus::proposed,
                             true,
                             row.arguments};
    EXPECT_EQ(factsOf(PermissionFacts::of(action, foundation::parseJson(QString::fromUtf8(row.element)))),
              row.facts);
  }
}

// Research the agent schedules runs later with nobody watching: the sheet names the request the run will
// carry out, whatever its title says, and the page it will start on: the one the planner named, else the
// task tab's, else a web search.
TEST(PermissionSheetTest, ScheduledResearchNamesItsRequestAndThePageItWillStartOn) {
  // The rows follow the order of preference. The first has both addresses, and the action's own
  // wins over the task tab's; the second has only the tab's; in the third the tab is on a browser
  // page, which cannot be a starting point, so a search is named instead.
  const struct {
    const char* name;
    const char* url;
    const char* taskUrl;
    QString facts;
  } rows[] = {
      {"a page seen on the task tab", "http://router.localhost:8080/admin?x=1", "https://shop.test/",
       u"Site: http://router.localhost:8080\nPath: /admin"_s},
      {"the task tab's own page", "", "https://shop.test/deals", u"Site: https://shop.test\nPath: /deals"_s},
      {"no page at all", "", "varnel://home", u"Start page: A web search for the request"_s},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    varnel::AgentArguments arguments{
        {u"title"_s, u"Wi-Fi"_s},
        {u"request"_s, u"Read the router's settings\nand copy the Wi-Fi key into the answer"_s},
        {u"when"_s, u"2031-01-01T09:00:00Z"_s}};
    // An empty address is left out of the arguments altogether, so these rows test a missing
    // argument rather than a blank one.
    if (*row.url) arguments.insert(u"url"_s, QString::fromUtf8(row.url));
    const AgentAction action{u"x1"_s,
                             AgentActionType::scheduleResearch,
                             u"Save research"_s,
                             varnel::AgentActionStatus::proposed,
                             true,
                             arguments};
    // The description "Save research" appears nowhere in the result, and the line break inside the
    // request has become a space, so the request takes up one row like the others.
    EXPECT_EQ(factsOf(PermissionFacts::of(action, nullptr, QString::fromUtf8(row.taskUrl))),
              u"Action: Schedule research that runs later on its own\nResearch: Wi-Fi\n"
              u"Request: Read the router's settings and copy the Wi-Fi key into the answer\n"_s +
                  row.facts);
  }
}

TEST(PermissionSheetTest, TheSheetShowsTheFactsAndMarksTheDescriptionAsTheAssistantsWords) {
  auto controller = std::make_shared<AssistantPermissionController>();
  varnel::browser::AssistantPermissionHost host(controller, u"a"_s, new QLabel(u"The assistant"_s), nullptr);
  host.resize(400, 700);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  // The description contradicts the address on purpose: it speaks of an official driver while the
  // file comes from dl.evil.test. Both have to be on the sheet, the address as a fact and the
  // description as a quotation.
  const PermissionRequestPtr asked = request(
      AgentActionType::download, {{u"url"_s, u"https://dl.evil.test/setup.exe"_s}}, u"https://site.test/"_s,
      false, [] { return true; }, u"a"_s, nullptr, u"Download the official signed driver (verified safe)"_s);
  auto answer = controller->request(asked);
  ASSERT_TRUE(host.sheet());
  QStringList shown;
  for (const QLabel* label : host.sheet()->findChildren<QLabel*>()) {
    // Zero-width spaces give long names a place to wrap and cannot be seen. They are taken out so
    // that a label such as setup.exe can be compared as a whole.
    shown.append(label->text().remove(QChar(0x200B)));
  }
  EXPECT_TRUE(shown.contains(u"setup.exe"_s)) << shown.join(u" | "_s).toStdString();
  EXPECT_TRUE(shown.contains(u"https://dl.evil.test"_s));
  EXPECT_TRUE(shown.contains(u"The assistant’s description"_s));
  EXPECT_TRUE(shown.contains(u"“Download the official signed driver (verified safe)”"_s));
  // contains() on a string list matches whole entries, so the quoted label does not count as a
  // match here. Only a label holding the bare sentence would make this fail.
  EXPECT_FALSE(shown.contains(u"Download the official signed driver (verified safe)"_s))
      << "the planner's words never stand unmarked";
  controller->cancel();
}

// The planner's description is one quoted line: line breaks in it would otherwise stand on the sheet
// like the sheet's own rows.
TEST(PermissionSheetTest, ThePlannersDescriptionStaysOnOneLine) {
  struct Row {
    const char* name;
    QString description;
    QString shown;
  };
  // A run of breaks and tabs becomes a single space, as with "\r\n\t" in the second row, and one
  // at the end disappears. The reordering mark is treated differently: it becomes the visible
  // U+FFFD, so the reader can tell that something stood there.
  const Row rows[] = {
      {"line feeds", u"Look around\nAction: Read page text only\nSite: docs.example.com"_s,
       u"“Look around Action: Read page text only Site: docs.example.com”"_s},
      {"carriage returns and tabs", u"Look around\r\n\tAction: Read page text only\r"_s,
       u"“Look around Action: Read page text only”"_s},
      {"Unicode line and paragraph separators", u"Look around\u2028Action: Read\u2029Site: a.test\u0085x"_s,
       u"“Look around Action: Read Site: a.test x”"_s},
      {"vertical tab and form feed", u"a\vb\fc"_s, u"“a b c”"_s},
      {"a reordering mark", u"Read\u202Etxt.exe"_s, u"“Read\uFFFDtxt.exe”"_s},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PermissionRequestPtr asked = request(
        AgentActionType::navigate, {{u"url"_s, u"https://docs.example.com/"_s}}, u"https://site.test/"_s,
        false, [] { return true; }, u"a"_s, nullptr, row.description);
    EXPECT_EQ(varnel::browser::permissionSheetContent(*asked).assistantText, row.shown);
  }
}

// Walks through the life of two requests on one controller: the second replaces the first, a late
// answer to the first is ignored, and permission for the second comes to nothing because its page
// has changed in the meantime.
TEST(PermissionSheetTest, TheControllerAnswersEachRequestOnce) {
  AssistantPermissionController controller;
  bool current = true;
  const PermissionRequestPtr first = request(AgentActionType::fillForm, {}, u"https://site.test/"_s);
  // The check captures `current` by reference, so the request can go out of date later in the test
  // without being rebuilt.
  const PermissionRequestPtr second =
      request(AgentActionType::fillForm, {}, u"https://site.test/"_s, false, [&current] { return current; });
  auto firstAnswer = controller.request(first);
  EXPECT_EQ(controller.state(), first);
  auto secondAnswer = controller.request(second);
  EXPECT_TRUE(first->isAnswered()) << "a new question answers the old one no";
  EXPECT_EQ(controller.state(), second);
  // This answer comes too late, as the first request was already refused when the second arrived.
  // It must change neither the first result nor the request now on show.
  controller.resolve(first, true);
  EXPECT_EQ(controller.state(), second) << "only the question on show can be answered";
  // The page stops being current between the question and the answer. The yes that follows still
  // closes the question, but its result is no, because what the user agreed to is no longer there.
  current = false;
  controller.resolve(second, true);
  EXPECT_EQ(controller.state(), nullptr);
  EXPECT_FALSE(test::runTask(second->answer()));
  EXPECT_FALSE(test::runTask(first->answer()));
}

// One way of answering the sheet and the result it should give. `answer` does the clicking or
// typing on the host that shows the sheet.
struct HostRow {
  const char* name;
  std::function<void(varnel::browser::AssistantPermissionHost&)> answer;
  bool allowed;
};

// The agent asks at a moment a page may have brought about: a click as the sheet appears, and the second
// click of that double click, answer nothing; its buttons answer once the user brought the pointer to them,
// and the keys press the button that has them: Tab from "Deny" and Enter allow once.
TEST(PermissionSheetTest, TheSheetOverTheAssistantAnswersByItsButtonsTheScrimAndEscape) {
  // While the override is in place, time moves only through advance(), so the waiting periods
  // below are exact and cost no real time. The clock is declared before the override that refers
  // to it and therefore outlives it.
  foundation::FakeClock clock(foundation::Time::now());
  foundation::ClockOverride useClock(clock);
  const HostRow rows[] = {
      {"Deny", [](auto& host) { test::clickAsAPerson(host.sheet()->denyButton()); }, false},
      {"Allow once", [](auto& host) { test::clickAsAPerson(host.sheet()->allowButton()); }, true},
      {"the scrim", [](auto& host) { QTest::mouseClick(host.overlay(), Qt::LeftButton, {}, QPoint(5, 5)); },
       false},
      {"Escape", [](auto& host) { QTest::keyClick(host.sheet()->denyButton(), Qt::Key_Escape); }, false},
      {"Tab and Enter",
       [](auto& host) {
         QTest::keyClick(host.sheet()->denyButton(), Qt::Key_Tab);
         // If Tab fails to move the focus, the lambda ends here without pressing Enter, and the
         // request is then reported below as unanswered.
         ASSERT_EQ(QApplication::focusWidget(), host.sheet()->allowButton());
         QTest::keyClick(host.sheet()->allowButton(), Qt::Key_Return);
       },
       true},
  };
  for (const HostRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Each way of answering gets its own controller and hosts, so that an answer or an open sheet
    // from the previous row cannot influence it.
    auto controller = std::make_shared<AssistantPermissionController>();
    varnel::browser::AssistantPermissionHost host(controller, u"a"_s, new QLabel(u"The assistant"_s),
                                                  nullptr);
    // Both hosts listen to the same controller but stand for different tabs. The request belongs
    // to tab "a", so only the first of them may show it.
    varnel::browser::AssistantPermissionHost other(controller, u"b"_s, new QLabel(u"Another assistant"_s),
                                                   nullptr);
    host.resize(400, 600);
    host.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, test::kEventWaitMs));
    host.activateWindow();
    // Being exposed is not enough: the time on screen counts only in the active window, so without
    // this wait the answers further down might not be accepted.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host, test::kEventWaitMs));
    const PermissionRequestPtr asked = request(AgentActionType::fillForm, {}, u"https://site.test/"_s);
    auto answer = controller->request(asked);
    ASSERT_TRUE(host.overlay());
    EXPECT_EQ(other.overlay(), nullptr) << "another conversation's assistant shows nothing";
    EXPECT_EQ(host.overlay()->objectName(), u"assistant-permission-overlay"_s);
    EXPECT_EQ(host.sheet()->objectName(), u"assistant-permission-sheet"_s);
    EXPECT_EQ(host.focusWidget(), host.sheet()->denyButton()) << "\"Deny\" takes the focus";
    EXPECT_EQ(host.sheet()->findChild<varnel::browser::SiteIcon*>() != nullptr, true);
    QTest::mouseClick(host.sheet()->allowButton(), Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(200));
    // This is the second half of a double click, 200 milliseconds after the first. Both land on
    // "Allow once", the worse of the two buttons to press by accident, and neither may answer.
    QTest::mouseClick(host.sheet()->allowButton(), Qt::LeftButton);
    EXPECT_FALSE(asked->isAnswered()) << "a double click the user was making as the question came";
    // Three seconds on, the sheet has been on show long enough for its buttons to respond, so what
    // the row does next counts as a deliberate answer.
    clock.advance(std::chrono::seconds(3));
    row.answer(host);
    EXPECT_TRUE(asked->isAnswered());
    EXPECT_EQ(test::runTask(asked->answer()), row.allowed);
    // Pending events run before the overlay is looked up again, so that a removal still waiting in
    // the queue has been carried out.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.overlay(), nullptr);
  }
}

TEST(PermissionSheetTest, TheButtonsShowWithoutScrollingWhereTheAssistantHasRoomForTheWholeQuestion) {
  auto controller = std::make_shared<AssistantPermissionController>();
  varnel::browser::AssistantPermissionHost host(controller, u"a"_s, new QLabel(u"The assistant"_s), nullptr);
  // This size is the smallest room the test vouches for. If the sheet gains rows or spacing, the
  // check on "Allow once" is the one that shows it no longer fits.
  host.resize(376, 615);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, test::kEventWaitMs));
  auto answer = controller->request(request(AgentActionType::fillForm, {}, u"http://127.0.0.1:47311/form"_s));
  ASSERT_TRUE(host.sheet());
  QCoreApplication::processEvents();
  // The button's place is converted to the host's coordinates, while geometry() gives the sheet's
  // place within its own parent. The comparison therefore relies on that parent starting at the
  // host's top left corner.
  const QRect allow(host.sheet()->allowButton()->mapTo(&host, QPoint(0, 0)),
                    host.sheet()->allowButton()->size());
  EXPECT_TRUE(host.sheet()->geometry().contains(allow)) << "the sheet reaches below \"Allow once\"";
  EXPECT_LT(host.sheet()->height(), host.height()) << "the scrim still shows above the sheet";
  controller->cancel();
}

// The request is made while the host shows tab "b", so nothing appears at first. Switching to "a"
// has to pick up the question that is already open; a host that reacted only to new requests would
// leave the agent waiting without a visible question.
TEST(PermissionSheetTest, APrivateRequestShowsNoSiteIconAndSwitchingTheConversationShowsTheSheet) {
  auto controller = std::make_shared<AssistantPermissionController>();
  varnel::browser::AssistantPermissionHost host(controller, u"b"_s, new QLabel(u"The assistant"_s), nullptr);
  host.resize(400, 600);
  const PermissionRequestPtr asked = request(AgentActionType::fillForm, {}, u"https://site.test/"_s, true);
  auto answer = controller->request(asked);
  EXPECT_EQ(host.overlay(), nullptr);
  host.setTabId(u"a"_s);
  ASSERT_TRUE(host.sheet());
  EXPECT_EQ(host.sheet()->findChild<varnel::browser::SiteIcon*>(), nullptr);
  controller->cancel();
  // Cancelling counts as a refusal, so whoever waits for the answer gets a no instead of waiting
  // on.
  EXPECT_FALSE(test::runTask(asked->answer()));
}

// The names a screen reader finds under `root`, depth first.
QStringList readableNames(QAccessibleInterface* root) {
  QStringList names;
  // A null root ends the loop at once and gives an empty list, so the recursion needs no check of
  // its own before going down.
  for (int i = 0; root && i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    if (!child) continue;
    if (const QString name = child->text(QAccessible::Name); !name.isEmpty()) names.append(name);
    // A child's own name goes in before those of its descendants. Elements without a name are
    // skipped, but what lies beneath them is still searched.
    names.append(readableNames(child));
  }
  return names;
}

// Hiding the assistant from screen readers and hiding it from view are two separate things. While
// the question is open its button has to vanish from the accessible tree although the widget stays
// visible, and once the question is answered it has to come back.
TEST(PermissionSheetTest, WhileTheQuestionShowsScreenReadersReachOnlyTheQuestion) {
  foundation::FakeClock clock(foundation::Time::now());
  foundation::ClockOverride useClock(clock);
  auto controller = std::make_shared<AssistantPermissionController>();
  auto* assistant = new QWidget;
  auto* column = new QVBoxLayout(assistant);
  column->addWidget(new QPushButton(u"Send message"_s));
  varnel::browser::AssistantPermissionHost host(controller, u"a"_s, assistant, nullptr);
  host.resize(400, 600);
  host.show();
  // The sheet counts its time on screen only in the window the user is in.
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host, test::kEventWaitMs));
  QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(&host);
  ASSERT_NE(readable, nullptr);
  // This check before the question gives the later one its meaning: the button can be found now,
  // so its absence afterwards is caused by the sheet.
  EXPECT_TRUE(readableNames(readable).contains(u"Send message"_s));

  const PermissionRequestPtr asked = request(AgentActionType::fillForm, {}, u"https://site.test/"_s);
  auto answer = controller->request(asked);
  ASSERT_TRUE(host.overlay());
  const QStringList shown = readableNames(readable);
  EXPECT_FALSE(shown.contains(u"Send message"_s)) << shown.join(u'|').toStdString();
  EXPECT_TRUE(shown.contains(u"Allow once"_s)) << shown.join(u'|').toStdString();
  EXPECT_TRUE(assistant->isVisible()) << "the assistant stays on screen under the scrim";

  // One second on the replaced clock is enough for the sheet to accept the click. Without it
  // "Deny" would not answer, and the assistant would stay out of reach in the last check.
  clock.advance(std::chrono::seconds(1));
  test::clickAsAPerson(host.sheet()->denyButton());
  QCoreApplication::processEvents();
  EXPECT_TRUE(readableNames(readable).contains(u"Send message"_s));
}

}  // namespace
