/*
 * Keeps every fact about an action type in one constant table and answers all questions from it.
 * Lookups by type use the enumeration value as the row index, while lookups by name search the
 * rows. A check at compile time ties the row order to the enumeration, so a new type needs its row
 * at the matching place.
 */
#include "varnel_core/agent_action_type.h"

namespace varnel {

namespace {

// Columns of the vocabulary: name, mutating, individual approval, long-running.
struct TypeTraits {
  // Lookups by type never read this field; it lets the order check compare each row with its
  // position, and it supplies the result when searching by name.
  AgentActionType type;
  const char16_t* name;
  bool mutating;
  // Independent of `mutating`: click changes something without needing individual approval, while
  // workspaceCommand needs approval though it is not marked as mutating. A caller must ask both
  // questions.
  bool individual;
  bool longRunning;
};

using T = AgentActionType;

// Too many rows do not compile. A missing last row would be filled with zeros, so its type would
// be 0 instead of its index, and the order check would fail.
constexpr std::array<TypeTraits, kAgentActionTypeCount> kTraits{{
    {T::navigate, u"navigate", false, false, false},
    {T::openTab, u"openTab", false, false, false},
    {T::search, u"search", false, false, false},
    {T::readPage, u"readPage", false, false, false},
    {T::extract, u"extract", false, false, false},
    {T::compare, u"compare", false, false, false},
    {T::click, u"click", true, false, false},
    {T::fillForm, u"fillForm", true, false, false},
    {T::organizeTabs, u"organizeTabs", true, false, false},
    {T::download, u"download", true, false, false},
    {T::downloadStatus, u"downloadStatus", false, false, false},
    {T::pauseDownload, u"pauseDownload", true, false, false},
    {T::resumeDownload, u"resumeDownload", true, false, false},
    {T::openDownload, u"openDownload", true, false, false},
    {T::savePdf, u"savePdf", false, false, false},
    {T::screenshot, u"screenshot", true, false, false},
    {T::scroll, u"scroll", false, false, false},
    {T::waitForElement, u"waitForElement", false, false, false},
    {T::back, u"back", false, false, false},
    {T::switchTab, u"switchTab", false, false, false},
    {T::selectOption, u"selectOption", true, false, false},
    {T::mediaControl, u"mediaControl", false, false, false},
    {T::addToCart, u"addToCart", true, false, false},
    {T::readCart, u"readCart", false, false, false},
    {T::findHistory, u"findHistory", false, false, false},
    {T::organizeDownloads, u"organizeDownloads", true, true, false},
    {T::readAloud, u"readAloud", false, false, false},
    {T::translatePage, u"translatePage", false, false, false},
    {T::saveResearch, u"saveResearch", true, false, false},
    {T::compareShopping, u"compareShopping", false, false, false},
    {T::saveFormDraft, u"saveFormDraft", true, true, true},
    {T::restoreFormDraft, u"restoreFormDraft", true, true, true},
    {T::fillProfile, u"fillProfile", true, true, true},
    {T::saveProfile, u"saveProfile", true, true, true},
    {T::insertSnippet, u"insertSnippet", true, true, false},
    {T::saveSnippet, u"saveSnippet", true, false, false},
    {T::createReminder, u"createReminder", true, false, false},
    {T::scheduleResearch, u"scheduleResearch", true, false, false},
    {T::createWatch, u"createWatch", true, false, false},
    {T::checkWatches, u"checkWatches", false, false, false},
    {T::listAutomations, u"listAutomations", false, false, false},
    {T::saveWorkflow, u"saveWorkflow", true, false, false},
    {T::runWorkflow, u"runWorkflow", true, true, true},
    {T::saveHandoff, u"saveHandoff", true, false, false},
    {T::openHandoff, u"openHandoff", true, true, false},
    {T::extractExpenses, u"extractExpenses", false, false, false},
    {T::assessPage, u"assessPage", false, false, false},
    {T::workspaceCommand, u"workspaceCommand", false, true, false},
}};

// The index is not checked, so the type must be a real enumerator; a number cast from elsewhere
// could read past the table.
const TypeTraits& traitsOf(AgentActionType type) { return kTraits[static_cast<std::size_t>(type)]; }

// With navigate at 0 and openTab at 1, swapping their rows puts type 1 in row 0; the function
// returns false and the build stops. Without this check, each would silently get the other's name
// and flags.
constexpr bool listedInOrder() {
  for (std::size_t i = 0; i < kTraits.size(); ++i) {
    if (static_cast<std::size_t>(kTraits[i].type) != i) return false;
  }
  return true;
}
static_assert(listedInOrder(), "the traits table follows the enumeration's order");

}  // namespace

const std::array<AgentActionType, kAgentActionTypeCount>& allAgentActionTypes() {
  // Filled on the first call and kept for the life of the program, so the returned reference stays
  // valid. C++ makes this initialisation happen once even when threads call together.
  static const auto all = [] {
    std::array<AgentActionType, kAgentActionTypeCount> types{};
    for (std::size_t i = 0; i < kTraits.size(); ++i) types[i] = kTraits[i].type;
    return types;
  }();
  return all;
}

// The names are zero-terminated literals, so no length is needed; the text is copied into the
// QString.
QString agentActionTypeName(AgentActionType type) { return QString::fromUtf16(traitsOf(type).name); }

// The match is exact, including case: "openTab" finds its type, while "opentab" gives no value.
// Callers must handle the empty result for unknown names.
std::optional<AgentActionType> agentActionTypeFromName(QStringView name) {
  for (const auto& traits : kTraits) {
    if (name == QStringView(traits.name)) return traits.type;
  }
  return std::nullopt;
}

// Each of these reads one column of the same row: runWorkflow gives true for all three,
// organizeDownloads gives true, true and false.
bool isMutatingAgentAction(AgentActionType type) { return traitsOf(type).mutating; }
bool requiresIndividualApproval(AgentActionType type) { return traitsOf(type).individual; }
bool isLongRunningAgentAction(AgentActionType type) { return traitsOf(type).longRunning; }

}  // namespace varnel
