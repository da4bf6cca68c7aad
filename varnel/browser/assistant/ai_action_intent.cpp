/*
 * Decides whether a question to the page assistant is really a request to act. wantsAgent asks the
 * command router first and then a local pattern, while downloadAddress picks a file address out of
 * the text. PageAssistant tries them in that order, so a question the agent takes is not looked at
 * as a download.
 */
#include "varnel/browser/assistant/ai_action_intent.h"

#include "foundation/regex.h"
#include "varnel/agent/agent_command_router.h"
#include "varnel/services/download_rules.h"

namespace varnel::browser {

namespace {

// Every alternative begins at a word boundary, so "display settings" or "replay" is no request to
// play anything and stays a question.
const foundation::Regex& actionPattern() {
  // The Hindi verbs need a media word after them, but "play" followed by any text is enough: "play
  // chess" matches through the second alternative.
  static const foundation::Regex pattern(
      QStringLiteral("\\b(?:play|chalao|bajao|sunao).*(?:song|music|gaana|gana|video|youtube)|\\bplay\\s+.+|"
                     "\\badd\\s+(?:to\\s+)?cart|\\bcart\\s+me|\\bbuy\\s+now"),
      u"i");
  return pattern;
}

const foundation::Regex& webAddress() {
  static const foundation::Regex pattern(QStringLiteral("https?://[^\\s<>()]+"));
  return pattern;
}

}  // namespace

bool AiActionIntent::wantsAgent(const QString& question) {
  if (agent::AgentCommandRouter::shouldRouteToAgent(question)) return true;
  return actionPattern().test(question.toLower().trimmed());
}

std::optional<QString> AiActionIntent::downloadAddress(const QString& question) {
  if (!question.toLower().contains(QLatin1String("download"))) return std::nullopt;
  // Matched in the question as typed, not in a lowercased copy, because the path of an address can
  // depend on case.
  const std::optional<foundation::RegexMatch> match = webAddress().match(question);
  if (!match) return std::nullopt;
  const QString address = match->captured();
  // The word "download" beside an ordinary page address is not enough: the address must also be
  // one that the download rules would intercept.
  if (!services::DownloadRules::shouldInterceptNavigation(address)) return std::nullopt;
  return address;
}

}  // namespace varnel::browser
