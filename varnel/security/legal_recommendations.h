#pragma once

#include "varnel/services/varnel_search_result.h"

#include <QList>
#include <QString>

namespace varnel::security {

// Narrows search results to official stores, vendors, open-source projects and open libraries, for the
// answer to a request the copyright policy refused. Stateless.
class LegalRecommendations {
 public:
  static constexpr qsizetype kMaxResults = 5;
  static constexpr char kVideoSiteDomain[] = "youtube.com";
  static constexpr char kArchiveDomain[] = "archive.org";

  // The first five results, in the given order, that are safe alternatives on an official domain (or a
  // subdomain of one). On the video site and the archive, which host anything, the title or snippet must
  // also say the item is official or openly licensed.
  static QList<services::VarnelSearchResult> select(const QList<services::VarnelSearchResult>& results);
};

}  // namespace varnel::security
