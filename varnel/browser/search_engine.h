#pragma once

#include <QString>
#include <QUrl>

namespace varnel::browser {

// One built-in web search engine. The template holds "%s" or "{query}" where the query goes.
struct SearchEngine {
  QString id;
  QString name;
  QString description;
  QString urlTemplate;
  bool official = false;

  // The results page for `query`, taken as it is (no trimming): the query is encoded as a URI component,
  // so "%s" typed by the user arrives as "%25s" and is never taken for a placeholder.
  QUrl buildSearchUri(const QString& query) const;

  bool operator==(const SearchEngine&) const = default;
};

}  // namespace varnel::browser
