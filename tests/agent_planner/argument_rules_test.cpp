/*
 * Checks the argument rules for agent actions at three levels. validateArguments judges the values
 * and throws a FormatError, which refusal turns into text for the table. hasValidArgumentContract
 * judges which arguments an action must and may have and how long they are, and answers yes or no.
 * The last test holds the catalog itself against the list of action types.
 */
#include "print_qstring.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/agent/agent_tool_catalog.h"

#include <gtest/gtest.h>

namespace {

using varnel::AgentActionType;
using varnel::AgentArguments;
using varnel::agent::AgentPlannerProtocol;
using varnel::agent::AgentToolCatalog;
using T = AgentActionType;

// 2030-01-01T00:00:00Z
const foundation::Time kNow = foundation::Time::fromMicrosecondsSinceEpoch(1893456000000000LL, true);

// An empty string means that the arguments were accepted. Another kind of exception isn't caught
// here and fails the test, so it can't pass for a refusal.
QString refusal(AgentActionType type, const AgentArguments& arguments) {
  try {
    AgentPlannerProtocol::validateArguments(type, arguments);
    return {};
  } catch (const foundation::FormatError& error) {
    return error.message();
  }
}

struct RuleCase {
  AgentActionType type;
  AgentArguments arguments;
  QString refusal;
};

TEST(AgentArgumentRulesTest, RefusesWhatTheCatalogAnnouncesAsInvalid) {
  // Times are judged against the present, so the clock is fixed before the first case runs. It is
  // declared before the override and so outlives it.
  foundation::FakeClock clock(kNow);
  const foundation::ClockOverride useClock(clock);
  // A name is refused for a slash, a tab, a final dot or space, and for the device names that
  // Windows reserves. Those are refused with an extension or without, as in CON.png and lpt1, but
  // only as the whole name before the dot, so console.png passes.
  const QString badName = QStringLiteral("Invalid output filename.");
  // Times are compared as instants. The clock's midnight in UTC is 05:30 at +05:30, so that time
  // is refused as not in the future, and the one 250 ms later is accepted. 30 February, hour 24
  // and an offset of +24:00 have the right pattern but fail as calendar times, while a space in
  // place of the T fails the pattern. Some limits depend on the action: quantity 11 is refused for
  // addToCart and passes for readCart.
  const RuleCase cases[] = {
      {T::download, {{"filename", "report.pdf"}}, {}},
      {T::download, {{"filename", "a/b.pdf"}}, badName},
      {T::savePdf, {{"filename", "notes."}}, badName},
      {T::savePdf, {{"filename", "notes "}}, badName},
      {T::savePdf, {{"filename", ".."}}, badName},
      {T::screenshot, {{"filename", "CON.png"}}, badName},
      {T::screenshot, {{"filename", "lpt1"}}, badName},
      {T::screenshot, {{"filename", "console.png"}}, {}},
      {T::screenshot, {{"filename", QStringLiteral("tab\tname")}}, badName},
      {T::saveProfile,
       {{"name", QStringLiteral("home\naddress")}},
       QStringLiteral("Invalid local record name.")},
      {T::scroll, {{"direction", "left"}}, QStringLiteral("Invalid agent direction.")},
      {T::organizeTabs, {{"strategy", "color"}}, QStringLiteral("Invalid agent strategy.")},
      {T::organizeDownloads, {{"category", "videos"}}, QStringLiteral("Invalid agent category.")},
      {T::scroll, {{"direction", "down"}, {"amount", "0"}}, QStringLiteral("Invalid agent amount.")},
      {T::scroll, {{"direction", "down"}, {"amount", "5000"}}, {}},
      {T::scroll, {{"direction", "down"}, {"amount", "12.5"}}, QStringLiteral("Invalid agent amount.")},
      // The number names keep their rule whatever the action.
      {T::readPage, {{"amount", "9999"}}, QStringLiteral("Invalid agent amount.")},
      {T::waitForElement, {{"timeoutMs", "99"}}, QStringLiteral("Invalid agent timeoutMs.")},
      {T::findHistory, {{"limit", "51"}}, QStringLiteral("Invalid agent limit.")},
      {T::addToCart, {{"quantity", "11"}}, QStringLiteral("Invalid agent quantity.")},
      {T::addToCart, {{"quantity", "two"}}, QStringLiteral("Invalid agent quantity.")},
      {T::readCart, {{"quantity", "11"}}, {}},
      {T::readAloud, {{"operation", "rewind"}}, QStringLiteral("Invalid agent operation.")},
      {T::mediaControl, {{"operation", "seek"}}, QStringLiteral("The media operation needs a value.")},
      {T::mediaControl, {{"operation", "mute"}, {"value", "1"}}, QStringLiteral("Unexpected media value.")},
      {T::mediaControl, {{"operation", "volume"}, {"value", "1.5"}}, QStringLiteral("Invalid agent value.")},
      {T::mediaControl, {{"operation", "volume"}, {"value", "0.5"}}, {}},
      {T::mediaControl, {{"operation", "seek"}, {"value", "86400"}}, {}},
      {T::createReminder,
       {{"when", "2031-05-01T09:00:00"}},
       QStringLiteral("Reminder time needs an ISO-8601 timezone.")},
      // A reminder in the past is the tools' concern, not a format error.
      {T::createReminder, {{"when", "2020-05-01T09:00:00+05:30"}}, {}},
      {T::scheduleResearch,
       {{"when", "2031-02-30T09:00:00Z"}},
       QStringLiteral("Research time is not a valid calendar time.")},
      {T::scheduleResearch,
       {{"when", "2031-02-03T24:00:00Z"}},
       QStringLiteral("Research time is not a valid calendar time.")},
      {T::scheduleResearch,
       {{"when", "2031-02-03T09:00+24:00"}},
       QStringLiteral("Research time is not a valid calendar time.")},
      {T::scheduleResearch,
       {{"when", "2031-02-03 09:00Z"}},
       QStringLiteral("Research time needs an ISO-8601 timezone.")},
      {T::scheduleResearch,
       {{"when", "2029-12-31T23:59:59Z"}},
       QStringLiteral("Research time must be in the future.")},
      {T::scheduleResearch,
       {{"when", "2030-01-01T05:30:00+05:30"}},
       QStringLiteral("Research time must be in the future.")},
      {T::scheduleResearch, {{"when", "2030-01-01T05:30:00.250+05:30"}}, {}},
  };
  for (const RuleCase& rule : cases) {
    // The failure message reads the first argument, so a new case needs at least one.
    EXPECT_EQ(refusal(rule.type, rule.arguments), rule.refusal)
        << varnel::agentActionTypeName(rule.type).toStdString() << " "
        << rule.arguments.first().toStdString();
  }
}

TEST(AgentArgumentRulesTest, TheContractNeedsTheCatalogsArgumentsWithinTheirLengths) {
  struct ContractCase {
    AgentActionType type;
    AgentArguments arguments;
    bool valid;
  };
  // A url of spaces counts as absent, and an argument the action doesn't take is refused even when
  // it is empty, as the query of readPage shows. An elementId may have 12 characters but not 13.
  // workspaceCommand fails without any arguments, because it isn't an action the model may
  // propose.
  const ContractCase cases[] = {
      {T::navigate, {{"url", "https://a.test/"}}, true},
      {T::navigate, {{"url", "  "}}, false},
      {T::navigate, {}, false},
      {T::navigate, {{"url", "https://a.test/"}, {"query", "x"}}, false},
      {T::readPage, {}, true},
      {T::readPage, {{"query", ""}}, false},
      {T::click, {{"elementId", QString(12, u'1')}}, true},
      {T::click, {{"elementId", QString(13, u'1')}}, false},
      {T::back, {}, true},
      {T::workspaceCommand, {}, false},
  };
  for (const ContractCase& contract : cases) {
    EXPECT_EQ(AgentPlannerProtocol::hasValidArgumentContract(contract.type, contract.arguments),
              contract.valid)
        << varnel::agentActionTypeName(contract.type).toStdString();
  }
}

TEST(AgentArgumentRulesTest, TheCatalogListsEveryProposableActionInVocabularyOrder) {
  const auto& entries = AgentToolCatalog::entries();
  // Stops the test on a wrong size, since the loop below uses the same index for both lists. The
  // catalog is one entry shorter than the vocabulary and must match it from the start, so the
  // action left out has to stand last there.
  ASSERT_EQ(entries.size(), varnel::kAgentActionTypeCount - 1);
  for (int i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].type, varnel::allAgentActionTypes()[i]);
  }
  EXPECT_FALSE(AgentToolCatalog::contains(T::workspaceCommand));
}

}  // namespace
