/*
 * Works out texts for the Olvek search page from its query, result count and results, without
 * keeping state.
 */
#include "varnel/browser/assistant/olvek_search_rules.h"

namespace varnel::browser {

std::optional<QString> OlvekSearchRules::followUp(const QString& currentQuery, const QString& typed) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return std::nullopt;
  // For the query "tides", typing " why? " gives: Regarding "tides": why?
  return QStringLiteral("Regarding \"") + currentQuery + QStringLiteral("\": ") + text;
}

OlvekSearchRules::TopicMark OlvekSearchRules::topicMark(const QString& query) {
  const QString lower = query.toLower();
  // A substring test without regard to case, so "Plants" gets the leaf too.
  if (lower.contains(QLatin1String("photosynthesis")) || lower.contains(QLatin1String("plant"))) {
    return {true, QStringLiteral("O2 + Glucose")};
  }
  return {false, QStringLiteral("Synthesized")};
}

QString OlvekSearchRules::sourcesHeading(qsizetype count) {
  return QStringLiteral("Sources (%1)").arg(count);
}

QString OlvekSearchRules::cardSite(const services::VarnelSearchResult& result) {
  // A missing site and an empty one both show as "web".
  return result.site && !result.site->isEmpty() ? *result.site : QStringLiteral("web");
}

}  // namespace varnel::browser
