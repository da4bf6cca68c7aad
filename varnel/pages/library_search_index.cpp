/*
 * Prepares lower-cased texts once, in the order of the entries, so a position from matches() is
 * also a position in the caller's list; a changed list needs a new index.
 */
#include "varnel/pages/library_search_index.h"

#include "varnel/browser/url_cleaner.h"

namespace varnel::pages {

LibrarySearchIndex::LibrarySearchIndex(const QList<Entry>& entries) {
  haystacks_.reserve(entries.size());
  for (const Entry& entry : entries) {
    haystacks_.push_back({entry.title.toLower(), entry.displayTitle.toLower(),
                          browser::UrlCleaner::host(entry.url).toLower(), entry.url.toLower()});
  }
}

QList<int> LibrarySearchIndex::matches(const QString& query) const {
  const QString needle = query.trimmed().toLower();
  QList<int> found;
  found.reserve(size());
  for (int i = 0; i < size(); ++i) {
    const Haystack& hay = haystacks_[i];
    // Each text is searched on its own: " News " becomes "news" and must occur whole within one of
    // them.
    if (needle.isEmpty() || hay.title.contains(needle) || hay.displayTitle.contains(needle) ||
        hay.host.contains(needle) || hay.url.contains(needle)) {
      found.append(i);
    }
  }
  return found;
}

}  // namespace varnel::pages
