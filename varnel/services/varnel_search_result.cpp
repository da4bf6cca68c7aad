/*
 * Maps one entry of a search answer to texts for display and judges separately whether its address
 * may be linked. An address that does not parse still yields a result.
 */
#include "varnel/services/varnel_search_result.h"

#include "foundation/url.h"

namespace varnel::services {

VarnelSearchResult VarnelSearchResult::fromJson(const foundation::Json& entry) {
  const QString url = foundation::optionalString(entry, "url").value_or(QString());
  const std::optional<QString> title = foundation::optionalString(entry, "title");
  const std::optional<QString> snippet = foundation::optionalString(entry, "snippet");
  const std::optional<QString> description = foundation::optionalString(entry, "description");
  foundation::optionalDouble(entry, "score");
  foundation::optionalString(entry, "published_date");

  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  const QString host = parsed ? foundation::urlHost(*parsed) : QString();
  const std::optional<QString> site = parsed ? std::optional(foundation::shownHost(*parsed)) : std::nullopt;
  // Only absence triggers a fallback: a title that is present but empty is kept, and an empty
  // snippet wins over a filled description.
  return VarnelSearchResult{
      title ? *title : (parsed ? host : QStringLiteral("Untitled")),
      url,
      snippet ? *snippet : description.value_or(QString()),
      site,
  };
}

// Parses the stored address anew, so the answer follows later changes to the field.
bool VarnelSearchResult::hasWebUrl() const {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  return parsed && (parsed->scheme() == u"http" || parsed->scheme() == u"https") &&
         !parsed->host().isEmpty() && parsed->userInfo().isEmpty();
}

}  // namespace varnel::services
