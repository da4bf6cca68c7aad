/*
 * Sorts typed omnibox text into an intent through a fixed sequence of tests in which the first
 * match wins. Addresses are tried first, then the command words, and search takes whatever is
 * left. The command tests run on a lower-cased copy, while payloads are cut from the trimmed
 * original.
 */
#include "varnel_core/command_intent.h"

#include "foundation/regex.h"

namespace varnel {

namespace {

bool looksLikeAddress(const QString& text, const QString& lower) {
  static const foundation::Regex kHostStart(QStringLiteral("^\\w+\\.\\w"));
  // A space rules out an address unless the text starts with "http" in any letter case, so
  // "node.js tutorial" goes on to the command tests and ends as a search.
  if (text.contains(QLatin1Char(' ')) && !lower.startsWith(QLatin1String("http"))) return false;
  return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")) ||
         text.startsWith(QLatin1String("localhost")) || kHostStart.test(text);
}

// The text after a prefix of `length` characters, trimmed.
QString rest(const QString& text, qsizetype length) { return text.mid(length).trimmed(); }

}  // namespace

CommandIntent CommandIntent::classify(const QString& input) {
  static const foundation::Regex kAskVerb(QStringLiteral("^(?:explain|summarize|compare|extract|find)\\b"));
  const QString text = input.trimmed();
  const QString lower = text.toLower();
  if (looksLikeAddress(text, lower)) return {CommandIntentType::navigate, std::nullopt};
  // The length passed to rest counts the prefix with its space: "research " has 9 characters, so
  // "Research Tides" yields "Tides". A bare "research" has lost any trailing space to the
  // trimming, does not match and ends as a search.
  if (lower.startsWith(QLatin1String("research "))) return {CommandIntentType::research, rest(text, 9)};
  if (lower.startsWith(QLatin1String("translate "))) return {CommandIntentType::translate, text};
  if (lower.contains(QLatin1String("open workspace")) || lower.startsWith(QLatin1String("workspace"))) {
    return {CommandIntentType::workspace, std::nullopt};
  }
  if (lower.startsWith(QLatin1String("debug "))) return {CommandIntentType::code, rest(text, 6)};
  if (lower.startsWith(QLatin1String("agent "))) return {CommandIntentType::agent, rest(text, 6)};
  if (kAskVerb.test(lower)) return {CommandIntentType::ask, text};
  return {CommandIntentType::search, text};
}

}  // namespace varnel
