#include "varnel/agent/agent_planner_protocol.h"

#include "varnel/agent/agent_answer_preview.h"
#include "varnel/agent/planner_links.h"
#include "varnel/security/privacy_redactor.h"

namespace varnel::agent {

// The preview never shows text past an address the agent has not read: such an address may still be
// arriving, or be one the finished reply will be refused for.
std::optional<QString> AgentPlannerProtocol::visibleAnswerPreview(const QString& partialReply,
                                                                  const QStringList& observedSourceUrls) {
  std::optional<QString> summary = AgentAnswerPreview::extract(partialReply);
  if (!summary) {
    return std::nullopt;
  }
  const QStringList readKeys = planner_links::sourceKeys(observedSourceUrls);
  for (const foundation::RegexMatch& run : planner_links::urlRuns(*summary)) {
    const QStringList cleaned = planner_links::textSources(run.captured());
    if (cleaned.isEmpty() || !readKeys.contains(cleaned.front())) {
      summary->truncate(run.start());
      break;
    }
  }
  return security::PrivacyRedactor::text(*summary, 8000);
}

}  // namespace varnel::agent
