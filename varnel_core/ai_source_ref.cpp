/*
 * Converts a source to and from JSON and picks the domain to show for it.
 */
#include "varnel_core/ai_source_ref.h"

#include "foundation/url.h"
#include "varnel_core/json_fields.h"

namespace varnel {

QString AiSourceRef::displayDomain() const {
  if (!domain.isEmpty()) return domain;
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  return parsed ? foundation::shownHost(*parsed) : QString();
}

foundation::Json AiSourceRef::toMap() const {
  foundation::Json map = foundation::Json::object();
  map["title"] = json_fields::text(title);
  map["url"] = json_fields::text(url);
  // Left out when empty, since fromMap reads a missing domain as empty too.
  if (!domain.isEmpty()) map["domain"] = json_fields::text(domain);
  return map;
}

std::optional<AiSourceRef> AiSourceRef::fromMap(const foundation::Json& map) {
  const QString url = json_fields::anyText(map, "url").value_or(QString());
  if (url.isEmpty()) return std::nullopt;
  const QString title = json_fields::anyText(map, "title").value_or(QString());
  // A record with a url but no title gets that url as its title, and toMap then writes it as the
  // title.
  return AiSourceRef{title.isEmpty() ? url : title, url,
                     json_fields::anyText(map, "domain").value_or(QString())};
}

}  // namespace varnel
