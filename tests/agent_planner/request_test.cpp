/*
 * Tests how AgentPlannerProtocol::cloudContext packs one planning step into a request map: a page
 * observation fitted to a size limit, and attached files that carry the task, earlier results, URL
 * lists, tool catalog and tab evidence. The helpers at the top build a small observation and
 * context, call the protocol and pick files out of the result by name and, where needed, by a key
 * in their JSON. The first test pins the whole layout for one step; the later ones push single
 * parts to their limits and check what is cut, split, dropped or refused.
 */
#include "print_qstring.h"

#include "foundation/errors.h"
#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/agent/agent_tool_catalog.h"
#include "varnel/agent/planner_instructions.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using varnel::AgentAction;
using varnel::AgentActionStatus;
using varnel::AgentActionType;
using varnel::agent::AgentPlannerProtocol;
using varnel::agent::AgentPlanningContext;

// Puts the observation and context first so that a test can leave out the lists it does not care
// about; cloudContext itself takes the allowed URLs first.
Json request(const Json& observation, const AgentPlanningContext& context, const QStringList& allowed = {},
             const QStringList& sources = {}, const QList<Json>& evidence = {}) {
  return AgentPlannerProtocol::cloudContext(allowed, observation, sources, evidence, context);
}

AgentPlanningContext task(const QString& text = QStringLiteral("Find the cheapest phone")) {
  AgentPlanningContext context;
  context.request = text;
  return context;
}

QStringList names(const Json& built) {
  QStringList list;
  for (const Json& file : built.at("attached_files")) {
    list << foundation::toQString(file.at("name"));
  }
  return list;
}

// The contents of the files with this name, parsed, in order.
QList<Json> contents(const Json& built, const QString& name, const char* requiredKey = nullptr) {
  // Several kinds of file share one name, for example the action summary, the URL lists and the
  // results under "Prior action results", so requiredKey picks the kind. Without it, every file of
  // that name that parses is returned.
  QList<Json> found;
  for (const Json& file : built.at("attached_files")) {
    if (foundation::toQString(file.at("name")) != name) {
      continue;
    }
    const QString text = foundation::toQString(file.at("content"));
    Json parsed;
    try {
      parsed = foundation::parseJson(text);
    } catch (const foundation::FormatError&) {
      // The task specification holds prose under the same name as some JSON files, so text that
      // does not parse is passed over rather than failing the test.
      continue;
    }
    if (!requiredKey || parsed.contains(requiredKey)) {
      found << parsed;
    }
  }
  return found;
}

// Gives the message of the FormatError that the build throws, or an empty string when it succeeds.
// An exception of another type is not caught and fails the test.
QString failure(const Json& observation, const AgentPlanningContext& context) {
  try {
    request(observation, context);
    return {};
  } catch (const foundation::FormatError& error) {
    return error.message();
  }
}

Json page(const QString& text = QStringLiteral("Phones for sale")) {
  Json observation = Json::object();
  observation["url"] = "https://shop.test/phones";
  observation["title"] = "Phones";
  observation["text"] = foundation::jsonString(text);
  observation["elements"] = Json::array();
  return observation;
}

TEST(AgentPlannerRequestTest, PacksOneStepIntoTheRequestMapAndItsFiles) {
  AgentPlanningContext context = task(QStringLiteral("Compare Phone 15 prices"));
  context.actions = {AgentAction{QStringLiteral("a1"),
                                 AgentActionType::search,
                                 QStringLiteral("Search phones"),
                                 AgentActionStatus::completed,
                                 false,
                                 {{"query", "phone 15"}}}};
  context.results = {QStringLiteral("Completed: Search phones")};
  context.visiblePlan = {{QStringLiteral("Find prices"), varnel::AgentPlanStepStatus::active},
                         {QStringLiteral("Compare"), varnel::AgentPlanStepStatus::pending}};
  context.userClarifications = {QStringLiteral("256 GB")};
  context.hostValidationFeedback =
      QStringLiteral("The previous proposal was rejected before execution. Use a URL.");
  Json observation = Json::parse(
      R"({"loginRequired":false,"url":"https://shop.test/p","title":"Phone","text":"Phone 15 at Rs. 70,000",)"
      R"("elements":[{"id":"p0","role":"a","label":"Cart","url":"https://shop.test/cart"}],)"
      R"("shopping":{"product":"Phone 15","color":["black"],"storage":null,"quantity":1,"note":"n","extra":"x"},)"
      R"("host":{"tabs":[]},"videoPlaying":false})");
  const QList<Json> evidence = {Json::parse(
      R"({"url":"https://other.test/p","title":"Other","text":"Phone 15 at Rs. 71,000","shopping":{"ordinaryPrice":"Rs. 71,000"}})")};

  const Json built =
      request(observation, context, {QStringLiteral("https://shop.test/p")},
              {QStringLiteral("https://shop.test/p"), QStringLiteral("https://other.test/p")}, evidence);

  // Keys are gathered by iterating, so the check covers their order as well as their names.
  std::vector<std::string> keys;
  for (const auto& item : built.items()) {
    keys.push_back(item.key());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"override_history", "historyForApi", "page_content", "tab_title",
                                            "attached_files"}));
  EXPECT_EQ(built.at("override_history"), true);
  EXPECT_EQ(built.at("historyForApi"), Json::array());
  EXPECT_EQ(built.at("tab_title"), "Browser observation");
  // Compared as text, so key order counts here too. From shopping, the color list, the null
  // storage and the key extra are gone, while status and textTruncated are added at the end.
  EXPECT_EQ(
      built.at("page_content"),
      R"({"loginRequired":false,"url":"https://shop.test/p","title":"Phone","text":"Phone 15 at Rs. 70,000",)"
      R"("elements":[{"id":"p0","role":"a","label":"Cart","url":"https://shop.test/cart"}],)"
      R"("shopping":{"product":"Phone 15","quantity":1,"note":"n"},"host":{"tabs":[]},"videoPlaying":false,)"
      R"("status":[],"textTruncated":false})");

  const QStringList expectedNames = {"Browser task specification", "Prior action results",
                                     "Browser task specification", "Browser task specification",
                                     "Prior action results",       "Prior action results",
                                     "Prior action results",       "Prior action results"};
  const QStringList all = names(built);
  // Eight fixed files come first and two evidence files last, so three more means at least one
  // catalog file between them. The assertion stops the test before the indexing below could run
  // past the end.
  ASSERT_GE(all.size(), expectedNames.size() + 3);
  EXPECT_EQ(all.mid(0, expectedNames.size()), expectedNames);
  EXPECT_EQ(all.mid(all.size() - 2),
            QStringList({"User-selected tab evidence", "User-selected tab evidence"}));
  for (int i = expectedNames.size(); i < all.size() - 2; ++i) {
    // Catalog files are numbered from 1: with eight names before them, index 8 is catalog 1.
    EXPECT_EQ(all[i], QStringLiteral("Browser tool catalog %1").arg(i - expectedNames.size() + 1));
  }

  const auto files = built.at("attached_files");
  EXPECT_EQ(files[0].at("content"), (varnel::agent::planner_instructions::task() +
                                     QStringLiteral("\n\nUser request: Compare Phone 15 prices"))
                                        .toStdString());
  // The summary leaves out the action's id and its query argument; type, description and status
  // are what the model sees.
  EXPECT_EQ(
      files[1].at("content"),
      R"({"actionCount":1,"actions":[{"type":"search","description":"Search phones","status":"completed"}],)"
      R"("results":["Completed: Search phones"]})");
  EXPECT_EQ(
      files[2].at("content"),
      R"({"planRefinementAvailable":false,"visiblePlan":[{"step":1,"title":"Find prices","status":"active"},)"
      R"({"step":2,"title":"Compare","status":"pending"}]})");
  // Clarifications and plan steps count from 1, whereas resultIndex in files[7] counts from 0.
  EXPECT_EQ(files[3].at("content"),
            R"({"userClarification":1,"part":1,"textTruncated":false,"text":"256 GB"})");
  EXPECT_EQ(files[4].at("content"),
            R"({"hostValidationFeedback":"The previous proposal was rejected before execution. Use a URL.",)"
            R"("rejectedProposalExecuted":false})");
  EXPECT_EQ(files[5].at("content"),
            R"({"allowedUrls":["https://shop.test/p"],"allowedUrlsTruncated":false})");
  EXPECT_EQ(files[6].at("content"), R"({"observedSourceUrls":["https://shop.test/p","https://other.test/p"],)"
                                    R"("observedSourceUrlsTruncated":false})");
  EXPECT_EQ(files[7].at("content"),
            R"({"resultIndex":0,"part":1,"textTruncated":false,"text":"Completed: Search phones"})");
  EXPECT_EQ(files[files.size() - 2].at("content"),
            R"({"url":"https://other.test/p","title":"Other","part":1,"textTruncated":false,)"
            R"("text":"Phone 15 at Rs. 71,000"})");
  // The shopping facts travel as a JSON string inside the file's JSON, so a reader has to parse
  // text a second time, as the tab evidence test below does.
  EXPECT_EQ(
      files[files.size() - 1].at("content"),
      R"({"url":"https://other.test/p","title":"Other","evidenceKind":"Observed product and offer details",)"
      R"("part":1,"textTruncated":false,"text":"{\"ordinaryPrice\":\"Rs. 71,000\"}"})");
}

TEST(AgentPlannerRequestTest, TheCatalogFilesCarryTheInstructionsThenEveryToolWithinTheFileLimit) {
  const Json built = request(page(), task());
  QString catalog;
  for (const Json& file : built.at("attached_files")) {
    if (foundation::toQString(file.at("name")).startsWith(u"Browser tool catalog ")) {
      const QString content = foundation::toQString(file.at("content"));
      EXPECT_LE(content.size(), 3800);
      catalog += content;
    }
  }
  namespace texts = varnel::agent::planner_instructions;
  // Built from the shared instruction texts and catalog entries, so adding a tool does not break
  // this check, but a changed order, a lost separator or a character dropped between two files
  // does.
  QString expected = texts::safety() + u'\n' + texts::copyright() + u'\n' + texts::answer() + u'\n' +
                     texts::planQuestionsAndShopping() + u'\n';
  for (const auto& entry : varnel::agent::AgentToolCatalog::entries()) {
    expected += varnel::agentActionTypeName(entry.type) + QStringLiteral(": ") + entry.description + u'\n';
  }
  EXPECT_EQ(catalog, expected);
  EXPECT_TRUE(
      catalog.contains(QStringLiteral("For streamed answers put action and success before summary, then "
                                      "evidence and sources.")));
}

TEST(AgentPlannerRequestTest, TheTaskSpecificationLeavesRoomForTheLongestTask) {
  const QString specification =
      varnel::agent::planner_instructions::task() + QStringLiteral("\n\nUser request: ");
  EXPECT_LE(specification.size() + 2000, 4000);

  // The fixed specification and the user's text share 4,000 characters. If the specification took
  // 1,900, a task of 2,100 would pass and one of 2,101 would be refused rather than cut.
  const qsizetype room = 4000 - specification.size();
  EXPECT_EQ(failure(page(), task(QString(room, u'x'))), "");
  EXPECT_EQ(failure(page(), task(QString(room + 1, u'x'))), "The browser task request is too long.");
}

TEST(AgentPlannerRequestTest, ALargeObservationLosesElementsFromTheEndBeforeAnyText) {
  Json observation = page(QString(3000, u't'));
  // Each element takes about 320 characters, so fifty come to over 16,000 and cannot fit in 11,000
  // beside the 3,000 of text.
  for (int i = 0; i < 50; ++i) {
    observation["elements"].push_back(
        Json::object({{"id", QStringLiteral("p%1").arg(i).toStdString()}, {"label", std::string(300, 'l')}}));
  }

  const Json fitted =
      foundation::parseJson(foundation::toQString(request(observation, task()).at("page_content")));

  EXPECT_LE(foundation::dumpJson(fitted).size(), 11000);
  EXPECT_LT(fitted.at("elements").size(), 50u);
  // The last id matches the count only if the list was shortened from its end: with 20 elements
  // left, the last must be p19.
  EXPECT_EQ(fitted.at("elements").back().at("id"),
            QStringLiteral("p%1").arg(fitted.at("elements").size() - 1).toStdString());
  EXPECT_EQ(fitted.at("text").get<std::string>().size(), 3000u);
  EXPECT_EQ(fitted.at("textTruncated"), false);
}

TEST(AgentPlannerRequestTest, AHugeHostObservationIsReplacedAndTheTextRefilledAsFarAsItFits) {
  Json observation = page(QString(5000, u't'));
  observation["host"] = Json::object({{"downloads", std::string(20000, 'd')}});

  const Json fitted =
      foundation::parseJson(foundation::toQString(request(observation, task()).at("page_content")));

  EXPECT_EQ(fitted.at("host"), Json::object({{"truncated", true}}));
  // Replacing the host data frees enough room for all 5,000 characters of text, yet textTruncated
  // is true here, so the flag alone does not prove that text is missing.
  EXPECT_EQ(fitted.at("text").get<std::string>().size(), 5000u);
  EXPECT_EQ(fitted.at("textTruncated"), true);

  // This padding leaves 300 characters for everything else. The text is refilled until the dump is
  // exactly 11,000 long, which works out evenly because each t adds one character.
  observation["padding"] = std::string(10700, 'p');
  const Json squeezed =
      foundation::parseJson(foundation::toQString(request(observation, task()).at("page_content")));
  EXPECT_EQ(foundation::dumpJson(squeezed).size(), 11000);
  EXPECT_LT(squeezed.at("text").get<std::string>().size(), 5000u);

  // The padding alone now uses up the limit, so even an empty text cannot make the observation fit
  // and the build throws.
  observation["padding"] = std::string(11000, 'p');
  EXPECT_EQ(failure(observation, task()), "The browser observation is too large.");
}

TEST(AgentPlannerRequestTest, UrlListsAreBoundedAndSplitAcrossFiles) {
  // Each URL is 120 or 121 characters long, so the fifty that are kept need over 6,000 with their
  // quotes and commas and must spread over at least two files of 3,800.
  QStringList sixty;
  for (int i = 0; i < 60; ++i) {
    sixty << QStringLiteral("https://site.test/%1/%2").arg(i).arg(QString(100, u'a'));
  }
  const QList<Json> lists =
      contents(request(page(), task(), sixty), QStringLiteral("Prior action results"), "allowedUrls");
  ASSERT_GT(lists.size(), 1);
  QStringList sent;
  for (const Json& list : lists) {
    EXPECT_LE(foundation::dumpJson(list).size(), 3800);
    // Every part carries the flag, since the ten dropped URLs are missing from the list as a whole
    // and not from one file.
    EXPECT_EQ(list.at("allowedUrlsTruncated"), true);
    for (const Json& url : list.at("allowedUrls")) {
      sent << foundation::toQString(url);
    }
  }
  EXPECT_EQ(sent, sixty.mid(0, 50));

  // The javascript URL and the one with a user name are left out. The list ends up empty but its
  // file is still sent, with the flag true, while a list that was empty from the start gets no
  // file.
  const QList<Json> refused = contents(
      request(page(), task(), {QStringLiteral("javascript:x"), QStringLiteral("https://user@site.test/")}),
      QStringLiteral("Prior action results"), "allowedUrls");
  ASSERT_EQ(refused.size(), 1);
  EXPECT_EQ(refused.front(), Json::parse(R"({"allowedUrls":[],"allowedUrlsTruncated":true})"));
  EXPECT_TRUE(
      contents(request(page(), task()), QStringLiteral("Prior action results"), "allowedUrls").isEmpty());
}

TEST(AgentPlannerRequestTest, TextsAreCutToTheirBudgetsAndSplitIntoParts) {
  AgentPlanningContext context = task();
  // One character over the budget of 1,600, then an empty answer, which still gets a file of its
  // own and keeps its number 2.
  context.userClarifications = {QString(1601, u'c'), QString()};
  for (int i = 0; i < 7; ++i) {
    context.actions << AgentAction{QStringLiteral("a%1").arg(i),
                                   AgentActionType::back,
                                   QStringLiteral("Back"),
                                   AgentActionStatus::completed,
                                   false,
                                   {}};
  }
  context.results = {QStringLiteral("Completed: one"), QString(7000, u'r')};

  const Json built = request(page(), context);

  const QList<Json> clarifications =
      contents(built, QStringLiteral("Browser task specification"), "userClarification");
  ASSERT_EQ(clarifications.size(), 2);
  EXPECT_EQ(clarifications[0].at("textTruncated"), true);
  EXPECT_EQ(clarifications[0].at("text").get<std::string>().size(), 1600u);
  EXPECT_EQ(clarifications[1],
            Json::parse(R"({"userClarification":2,"part":1,"textTruncated":false,"text":""})"));

  const QList<Json> results = contents(built, QStringLiteral("Prior action results"), "resultIndex");
  ASSERT_EQ(results.size(), 3);
  EXPECT_EQ(results[0].at("resultIndex"), 0);
  EXPECT_EQ(results[1].at("resultIndex"), 1);
  EXPECT_EQ(results[1].at("part"), 1);
  EXPECT_EQ(results[2].at("part"), 2);
  EXPECT_EQ(results[2].at("textTruncated"), true);
  // The 7,000 characters are cut to 5,000, which is still more than one file of 3,800 holds, hence
  // two parts. The short result before it does not reduce that budget.
  EXPECT_EQ(results[1].at("text").get<std::string>().size() + results[2].at("text").get<std::string>().size(),
            5000u);
  const Json summary = contents(built, QStringLiteral("Prior action results"), "actionCount").front();
  EXPECT_EQ(summary.at("actionCount"), 7);
  EXPECT_EQ(summary.at("actions").size(), 7u);
  EXPECT_EQ(summary.at("results").size(), 2u);
}

TEST(AgentPlannerRequestTest, ACutNeverSplitsAnEmoji) {
  const QString overhead = QStringLiteral(R"({"resultIndex":0,"part":1,"textTruncated":false,"text":""})");
  // The wrapper takes 58 characters, so 3,741 letters leave one free place in the first file. The
  // emoji needs two UTF-16 units; half of it there would leave a lone surrogate in each part, so
  // it has to move whole to the second.
  const QString text = QString(3800 - overhead.size() - 1, u'a') + QStringLiteral("\U0001F600bbbb");
  AgentPlanningContext context = task();
  context.results = {text};

  const QList<Json> parts =
      contents(request(page(), context), QStringLiteral("Prior action results"), "resultIndex");

  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(foundation::toQString(parts[0].at("text")), QString(3800 - overhead.size() - 1, u'a'));
  EXPECT_EQ(foundation::toQString(parts[1].at("text")), QStringLiteral("\U0001F600bbbb"));
}

TEST(AgentPlannerRequestTest, TabEvidenceSharesItsBudgetAndKeepsOnlyShoppingFacts) {
  EXPECT_FALSE(names(request(page(), task())).contains(QStringLiteral("User-selected tab evidence")));

  const Json entry = Json::parse(
      R"({"url":"https://a.test/","title":"A","textTruncated":true,)"
      R"("shopping":{"note":"card 4111 1111 1111 1111","color":["red"],"storage":null,"quantity":2,"mood":"happy"}})");
  Json withText = entry;
  withText["text"] = std::string(7000, 'e');
  const QList<Json> one =
      contents(request(page(), task(), {}, {}, {withText}), QStringLiteral("User-selected tab evidence"));
  QString text;
  Json shopping;
  for (const Json& part : one) {
    if (part.contains("evidenceKind")) {
      shopping = foundation::parseJson(foundation::toQString(part.at("text")));
    } else {
      EXPECT_EQ(part.at("textTruncated"), true);
      text += foundation::toQString(part.at("text"));
    }
  }
  // 6,000 for one page, less what its shopping facts take.
  EXPECT_EQ(text.size(), 6000 - foundation::dumpJson(shopping).size());
  // These facts dump to 54 characters, so 5,946 of the 7,000 characters of page text are sent. The
  // card number is already redacted in the request that cloudContext builds.
  EXPECT_EQ(shopping, Json::parse(R"({"quantity":2,"note":"card [REDACTED PAYMENT NUMBER]"})"));

  // Eight pages get 4,000 characters each, 32,000 in all, where a single page may take 6,000. The
  // eight are identical, so repeated URLs are not merged. A ninth page is dropped whole, however
  // short its text.
  QList<Json> eight(
      8, Json::object({{"url", "https://a.test/"}, {"title", "A"}, {"text", std::string(7000, 'e')}}));
  eight.append(Json::object({{"url", "https://ninth.test/"}, {"text", "never sent"}}));
  QString sentText;
  for (const Json& part :
       contents(request(page(), task(), {}, {}, eight), QStringLiteral("User-selected tab evidence"))) {
    EXPECT_NE(part.at("url"), "https://ninth.test/");
    sentText += foundation::toQString(part.at("text"));
  }
  EXPECT_EQ(sentText.size(), 8 * 4000);
}

}  // namespace
