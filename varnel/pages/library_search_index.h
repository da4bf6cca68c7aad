#pragma once

#include <QList>
#include <QString>

#include <vector>

namespace varnel::pages {

// The search of the bookmarks and history pages. The texts a query is matched against (the stored
// title, the display title, the host and the address, all lower-cased) are derived once per list, not
// once per keystroke: deriving a display title is the costly part.
class LibrarySearchIndex {
 public:
  struct Entry {
    QString title;
    QString displayTitle;
    QString url;
  };

  LibrarySearchIndex() = default;
  explicit LibrarySearchIndex(const QList<Entry>& entries);

  // The positions of the entries that match `query` (trimmed, compared lower-cased), in list order;
  // a blank query keeps all.
  QList<int> matches(const QString& query) const;
  int size() const { return static_cast<int>(haystacks_.size()); }

 private:
  struct Haystack {
    QString title;
    QString displayTitle;
    QString host;
    QString url;
  };

  std::vector<Haystack> haystacks_;
};

}  // namespace varnel::pages
