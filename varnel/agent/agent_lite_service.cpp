/*
 * Plans a task without a model, by looking for keywords in its text. The recogniser is asked
 * first, and a direct command becomes the whole plan. Otherwise a series of checks appends
 * proposed actions in a fixed order, and a page read stands in when none applies. Nothing is run
 * here: actions leave with the status proposed, and needsConfirmation() tells which ones need the
 * user's approval.
 */
#include "varnel/agent/agent_lite_service.h"

#include "foundation/regex.h"
#include "varnel/agent/agent_command_router.h"

#include <QUuid>

namespace varnel::agent {

namespace {

std::optional<QString> firstWebAddress(const QString& text) {
  static const foundation::Regex address(QStringLiteral("https?://[^\\s<>()]+"), u"i");
  const auto found = address.match(text);
  return found ? std::optional(found->captured()) : std::nullopt;
}

std::optional<QString> searchQuery(const QString& text) {
  // The word must open the text. The capture is lazy so that trailing blanks fall outside it:
  // "search for red shoes " gives "red shoes".
  static const foundation::Regex search(QStringLiteral("^\\s*search(?:\\s+for)?\\s+(.+?)\\s*$"), u"i");
  const auto found = search.match(text);
  if (!found) return std::nullopt;
  const QString query = found->captured(1).trimmed();
  return query.isEmpty() ? std::nullopt : std::optional(query);
}

}  // namespace

// An empty function is replaced by its default, so both members can be called without a test. The
// lambda around recognize() fixes its optional title and address to nothing.
AgentLiteService::AgentLiteService(IdGenerator newId, CommandRecognizer recognize)
    : newId_(newId ? std::move(newId) : [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
      recognize_(recognize ? std::move(recognize)
                           : [](const QString& text) { return AgentCommandRouter::recognize(text); }) {}

AgentTask AgentLiteService::plan(const QString& text) const {
  // A recognised command excludes the keyword checks below; the task then holds exactly this
  // action.
  if (std::optional<AgentAction> command = recognize_(text)) return {newId_(), {*command}};
  const QString lowered = text.toLower();
  const std::optional<QString> address = firstWebAddress(text);
  QList<AgentAction> actions;
  const QString url = QStringLiteral("url");
  // Tested before plain navigation because both need "open"; a text that also mentions a tab gets
  // a new tab and no navigation. The address is optional here, and without one the arguments stay
  // empty.
  if (lowered.contains(QStringLiteral("open")) && lowered.contains(QStringLiteral("tab"))) {
    actions.append(proposed(AgentActionType::openTab,
                            QStringLiteral("Open a new tab for the requested resource"),
                            address ? AgentArguments{{url, *address}} : AgentArguments{}));
  } else if (address && lowered.contains(QStringLiteral("open"))) {
    actions.append(proposed(AgentActionType::navigate,
                            QStringLiteral("Open ") + *address + QStringLiteral(" in the current tab"),
                            {{url, *address}}));
  }
  if (const std::optional<QString> query = searchQuery(text)) {
    actions.append(proposed(AgentActionType::search, QStringLiteral("Search the web for: ") + *query,
                            {{QStringLiteral("query"), *query}}));
  }
  if (lowered.contains(QStringLiteral("compare"))) {
    actions.append(proposed(AgentActionType::compare, QStringLiteral("Compare selected tab sources"),
                            {{QStringLiteral("query"), text}}));
  }
  if (lowered.contains(QStringLiteral("npm ")) || lowered.contains(QStringLiteral("git "))) {
    // Confirmation is requested explicitly, so approval does not depend on how the type is
    // classified.
    actions.append(proposed(AgentActionType::workspaceCommand,
                            QStringLiteral("Proposed workspace command from request"),
                            {{QStringLiteral("request"), text}}, true));
  }
  // Guarantees that a plan has at least one action, even for empty text.
  if (actions.isEmpty()) {
    actions.append(proposed(AgentActionType::readPage,
                            QStringLiteral("Read current page context to assist with: ") + text,
                            {{QStringLiteral("query"), text}}));
  }
  return {newId_(), actions};
}

bool AgentLiteService::needsConfirmation(const AgentAction& action) {
  // Either condition is enough; a false flag cannot waive approval for a type that changes
  // something.
  return action.needsConfirmation || isMutatingAgentAction(action.type);
}

AgentAction AgentLiteService::proposed(AgentActionType type, const QString& description,
                                       AgentArguments arguments, bool confirm) const {
  // Each action draws its own id, separate from the id of the task that holds it.
  return AgentAction{newId_(), type, description, AgentActionStatus::proposed, confirm, std::move(arguments)};
}

}  // namespace varnel::agent
