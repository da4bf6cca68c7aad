#pragma once

#include "varnel/services/varnel_search_result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace varnel::services {

// The Olvek search page's answer: the AI answer over the search results, and the results themselves.
struct OlvekStreamResult {
  QString query;
  QString answer;
  // Filled by no source yet; the page shows them when present.
  QStringList relatedQuestions;
  QStringList images;
  QList<VarnelSearchResult> results;
};

}  // namespace varnel::services
