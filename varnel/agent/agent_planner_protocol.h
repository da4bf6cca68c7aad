#pragma once

#include "foundation/json.h"
#include "varnel/agent/agent_decision.h"
#include "varnel/agent/agent_planning_context.h"
#include "varnel_core/agent_action.h"
#include "varnel_core/agent_action_type.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::agent {

// The protocol between the agent and the cloud model that plans its steps, as static operations
// without state of their own.
//
// URL sets are ordered lists without duplicates: the allowed destinations (every address the planner
// may name) and the observed sources (the pages whose content the request carries, the only ones an
// answer may cite).
class AgentPlannerProtocol {
 public:
  // Whether a finished answer that names no page of its own lists the pages the task read as its
  // sources. An answer that only confirms what the task saved does not: the page open while a reminder
  // was saved, or read on the way to it, is no source of it.
  enum class ReadPages { listed, unlisted };

  // The longest model reply a decision or an answer preview is read from.
  static constexpr qsizetype kMaxReplyLength = 24000;
  // Why a question the planner would ask is refused: it asks for what the user signs in with.
  static constexpr const char16_t* kPrivateQuestion = u"Private sign-in details cannot be requested in chat.";

  // The chat context of one planning request: the fitted observation as the page content, and as
  // attached files the task specification, the action summary and plan, the user's answers, the
  // host's feedback with the allowed and citable URLs, the latest results, the instructions with the
  // tool catalog, and the evidence of other pages (each tab-evidence map has "url", "title", "text",
  // and may have "textTruncated" and "shopping"; at most 8 are used). Every file but the first three
  // stays within 3,800 characters. Raises a FormatError when the observation or the task does not
  // fit; nothing partial is returned.
  static foundation::Json cloudContext(const QStringList& allowedUrls, const foundation::Json& observation,
                                       const QStringList& observedSourceUrls,
                                       const QList<foundation::Json>& tabEvidence,
                                       const AgentPlanningContext& context);

  // The model's reply to one planning request as a decision. Nothing the model proposes passes
  // unchecked: the action must be in the tool catalog with the catalog's arguments, a destination
  // must be one the task has seen, an element must be in the current observation, and a finished
  // answer may cite only pages whose content the model was given. Raises AgentPlanValidationException.
  static AgentDecision decode(const QString& reply, const QStringList& allowedUrls,
                              const QSet<QString>& observedElementIds, const QStringList& observedSourceUrls,
                              ReadPages readPages = ReadPages::listed);
  // `unlisted` when the task only saved something (onlySaved), `listed` otherwise.
  static ReadPages readPagesFor(const QList<AgentAction>& actions);
  // Whether the task saved something for the user (a reminder, a research schedule, a watch, a workflow,
  // a hand-off, form details, a snippet, research notes) and did nothing else but go to and read pages.
  static bool onlySaved(const QList<AgentAction>& actions);

  // The finished answer while it streams in, cut before the first address that is not a read source;
  // nothing for any other reply. Never raises.
  static std::optional<QString> visibleAnswerPreview(const QString& partialReply,
                                                     const QStringList& observedSourceUrls);

  // Checks the formats the tool catalog announces (file names, record names, choices, numbers, media
  // values, reminder and research times) for the arguments present. Raises a FormatError with the
  // user's sentence; reads only the arguments it knows.
  static void validateArguments(AgentActionType type, const AgentArguments& arguments);
  // Whether the arguments match the catalog's contract: the type has an entry, every required argument
  // is present and not blank, and every argument is one the action takes, not empty and within its
  // length. Never raises.
  static bool hasValidArgumentContract(AgentActionType type, const AgentArguments& arguments);

 private:
  // The text the user sees of a done reply: the summary, with a list of the cited read sources the
  // summary does not already name.
  static QString visibleCompletion(const QStringList& allowedUrls, const QString& evidence,
                                   const QStringList& observedSourceUrls, const foundation::Json& sources,
                                   bool success, const QString& summary, ReadPages readPages);
};

}  // namespace varnel::agent
