/*
 * Checks in which order the executor does things, more than what its tools achieve. Most tests
 * call a tool so that it must fail, compare the failure's sentence, and then look at the scripts
 * and events the fake host recorded. Empty records show that the refusal came before the page was
 * touched or the user was asked. Where a page answer is needed, a fixed JSON reply from the host's
 * evaluator stands in for the page.
 */
#include "agent_tools_fixture.h"

namespace test {
namespace {

using varnel::AgentActionType;
using varnel::AgentArguments;

class ExecutorTest : public AgentToolsTest {};

TEST_F(ExecutorTest, BasicActionsAndWorkspaceCommandHaveNoExecutionPath) {
  for (AgentActionType type : {AgentActionType::navigate, AgentActionType::click, AgentActionType::fillForm,
                               AgentActionType::workspaceCommand}) {
    // The exception type is part of the expectation: these actions raise UnsupportedError, not the
    // type `failure` expects by default.
    EXPECT_EQ(failure<foundation::UnsupportedError>(type),
              QStringLiteral("This browser tool has no execution path."));
  }
  EXPECT_TRUE(host_.scripts.isEmpty());
  EXPECT_TRUE(host_.events.isEmpty());
}

// Each missing argument is reported where the tool first needs it, after the steps that come before.
TEST_F(ExecutorTest, MissingArgumentsAreReportedInReadingOrder) {
  // scriptsBefore is the number of page scripts that have run by the time the argument is found
  // missing. It is 0 where the tool fails before it looks at the page, and 1 for addToCart once
  // product and quantity are given.
  struct Row {
    AgentActionType type;
    AgentArguments arguments;
    QString expected;
    qsizetype scriptsBefore;
  };
  const QList<Row> rows{
      {AgentActionType::scroll, {}, QStringLiteral("Missing tool argument: direction."), 0},
      {AgentActionType::waitForElement, {}, QStringLiteral("Missing tool argument: elementId."), 0},
      {AgentActionType::switchTab, {}, QStringLiteral("Missing tool argument: tabId."), 0},
      {AgentActionType::selectOption,
       {{QStringLiteral("elementId"), QStringLiteral("p1")}},
       QStringLiteral("Missing tool argument: value."),
       0},
      {AgentActionType::mediaControl, {}, QStringLiteral("Missing tool argument: operation."), 0},
      {AgentActionType::addToCart,
       {{QStringLiteral("quantity"), QStringLiteral("1")}},
       QStringLiteral("Missing tool argument: product."),
       0},
      {AgentActionType::addToCart,
       {{QStringLiteral("product"), QStringLiteral("Phone")}},
       QStringLiteral("Missing tool argument: quantity."),
       0},
      // The element is read only after the page's product was looked at.
      {AgentActionType::addToCart,
       {{QStringLiteral("product"), QStringLiteral("Phone")},
        {QStringLiteral("quantity"), QStringLiteral("1")}},
       QStringLiteral("Missing tool argument: elementId."),
       1},
      {AgentActionType::download, {}, QStringLiteral("Missing tool argument: url."), 0},
      {AgentActionType::pauseDownload, {}, QStringLiteral("Missing tool argument: downloadId."), 0},
      {AgentActionType::openDownload, {}, QStringLiteral("Missing tool argument: downloadId."), 0},
      {AgentActionType::findHistory, {}, QStringLiteral("Missing tool argument: query."), 0},
  };
  // The reply reports success and carries a "shopping" object, so that addToCart gets past its
  // look at the product and reaches the missing elementId.
  host_.evaluator = [](const QString&, const QString&) {
    return QStringLiteral(R"({"success":true,"shopping":{}})");
  };
  for (const Row& row : rows) {
    // Cleared for each row, so the count below covers this row's scripts alone.
    host_.scripts.clear();
    EXPECT_EQ(failure(row.type, row.arguments), row.expected)
        << varnel::agentActionTypeName(row.type).toStdString();
    EXPECT_EQ(host_.scripts.size(), row.scriptsBefore) << varnel::agentActionTypeName(row.type).toStdString();
  }
}

// Only an absent key counts as missing. A key that is present with a null QString is accepted as
// an empty value and the tool runs on to the page, whose message it returns.
TEST_F(ExecutorTest, AnEmptyArgumentIsNotMissing) {
  host_.evaluator = [](const QString&, const QString&) {
    return QStringLiteral(R"({"success":true,"message":"Field value verified."})");
  };
  EXPECT_EQ(run(AgentActionType::selectOption,
                {{QStringLiteral("elementId"), QStringLiteral("p1")}, {QStringLiteral("value"), QString()}}),
            QStringLiteral("Field value verified."));
}

// Tools that keep or read saved work refuse a private tab before they read anything, ask anything or
// touch the page.
TEST_F(ExecutorTest, SavedWorkIsRefusedInPrivateTabsFirst) {
  const BrowserTab privateTab = tab(QStringLiteral("t1"), QStringLiteral("https://shop.test/"), true);
  // No arguments are passed, although several of these tools need some. findHistory, for example,
  // reports a missing query in an ordinary tab. Getting the private-browsing sentence instead
  // shows that the tab is checked before the arguments.
  for (AgentActionType type : {AgentActionType::findHistory,     AgentActionType::organizeDownloads,
                               AgentActionType::saveResearch,    AgentActionType::compareShopping,
                               AgentActionType::saveFormDraft,   AgentActionType::restoreFormDraft,
                               AgentActionType::fillProfile,     AgentActionType::saveProfile,
                               AgentActionType::insertSnippet,   AgentActionType::saveSnippet,
                               AgentActionType::createReminder,  AgentActionType::scheduleResearch,
                               AgentActionType::createWatch,     AgentActionType::checkWatches,
                               AgentActionType::listAutomations, AgentActionType::saveWorkflow,
                               AgentActionType::runWorkflow,     AgentActionType::saveHandoff,
                               AgentActionType::openHandoff,     AgentActionType::extractExpenses,
                               AgentActionType::assessPage}) {
    EXPECT_EQ(failure(type, {}, privateTab), QStringLiteral("Saved work is unavailable in private browsing."))
        << varnel::agentActionTypeName(type).toStdString();
  }
  EXPECT_TRUE(host_.scripts.isEmpty());
  EXPECT_TRUE(host_.events.isEmpty());
}

TEST_F(ExecutorTest, AnAmountNotWrittenAsADecimalIntegerIsAFormatError) {
  host_.evaluator = [](const QString&, const QString&) {
    return QStringLiteral(R"({"success":true,"message":"Scroll movement verified from 0 to 700."})");
  };
  // The first call leaves out the amount. The page's answer is fixed, so the sentence alone says
  // nothing about the distance; the script check below shows that 700 is the default.
  EXPECT_EQ(run(AgentActionType::scroll, {{QStringLiteral("direction"), QStringLiteral("down")}}),
            QStringLiteral("Scroll movement verified from 0 to 700."));
  EXPECT_TRUE(host_.scripts.last().contains(QStringLiteral("700")));
  // Forgets the first call's script, so the empty list at the end speaks for the second call only.
  host_.scripts.clear();
  // "7e2" is 700 in exponent notation, yet it is refused: the amount must be written as plain
  // decimal digits. The error is raised before a script is sent.
  failure<foundation::FormatError>(AgentActionType::scroll,
                                   {{QStringLiteral("direction"), QStringLiteral("down")},
                                    {QStringLiteral("amount"), QStringLiteral("7e2")}});
  EXPECT_TRUE(host_.scripts.isEmpty());
}

TEST_F(ExecutorTest, TranslationOfADeclinedPrivateTabIsCancelledBeforeTheLanguageIsRead) {
  const BrowserTab privateTab = tab(QStringLiteral("t1"), QStringLiteral("https://news.test/"), true);
  // The fake host refuses private tabs by default. The language argument is absent as well, so the
  // cancellation sentence shows that permission is asked first, and the single event shows that
  // nothing followed it.
  EXPECT_EQ(failure(AgentActionType::translatePage, {}, privateTab),
            QStringLiteral("Page translation was cancelled."));
  EXPECT_EQ(host_.events, QStringList{QStringLiteral("allowPrivateAi:t1")});
}

}  // namespace
}  // namespace test
