/*
 * Collects the links of a summary by matching http and https runs, cutting punctuation off their
 * end, then dropping repeats and addresses the navigation policy refuses.
 */
#include "varnel/services/research_sources.h"

#include "foundation/regex.h"
#include "varnel/browser/navigation_policy.h"

namespace varnel::services {

QStringList researchSources(const QString& summary) {
  static const foundation::Regex address(QStringLiteral(R"(https?://[^\s<>()\[\]]+)"), u"g");
  static const foundation::Regex closing(QStringLiteral(R"([.,;:!?]+$)"));
  QStringList sources;
  for (const foundation::RegexMatch& match : address.matchAll(summary)) {
    const QString source = closing.replace(match.captured(), QString());
    if (source.isEmpty() || sources.contains(source)) continue;
    if (browser::NavigationPolicy::webUri(source)) sources.append(source);
  }
  return sources;
}

}  // namespace varnel::services
