#pragma once

#include "foundation/json.h"

#include <QString>

#include <optional>

namespace varnel::services {

// One result of an Olvek web search.
struct VarnelSearchResult {
  QString title;
  QString url;
  QString snippet;
  // The URL's host without one leading "www."; nothing when the URL does not parse.
  std::optional<QString> site;

  // An entry of the search answer: "url", "title", "snippet" or "description" as texts; "score" and
  // "published_date" are checked and dropped. A field of another JSON type raises
  // foundation::FormatError. Without a title, the URL's host stands in, or "Untitled".
  static VarnelSearchResult fromJson(const foundation::Json& entry);
  // Whether the result may be shown as a link: http or https, with a host and without user information.
  bool hasWebUrl() const;
};

}  // namespace varnel::services
