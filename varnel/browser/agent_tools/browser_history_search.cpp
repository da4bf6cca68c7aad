/*
 * Scores each history entry against the distinct, filler-free terms of a query and returns copies
 * of the best ones. Each term is expanded once into its related words; each entry is then
 * lower-cased, decoded and split the same way, so both sides compare in one form. Entries that
 * match no term drop out, and the rest are sorted by score, then by visit time. Nothing is kept
 * between calls apart from constant tables.
 */
#include "varnel/browser/agent_tools/browser_history_search.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <utility>

namespace varnel::browser {

namespace {

constexpr qint64 kMicrosPerDay = 86'400'000'000;

struct RelatedRow {
  const char* key;
  // Rows with fewer than five words leave the remaining pointers null, which rowWords() skips.
  std::array<const char*, 5> words;
};

// Keys and words must be lower-case runs of a-z and 0-9, because they are compared for equality
// with what words() yields. An entry with a space or capital could not match.
const std::array<RelatedRow, 12> kRelated{{
    {"buy", {"shop", "shopping", "product", "store", "price"}},
    {"shopping", {"buy", "shop", "product", "store", "price"}},
    {"flight", {"travel", "airline", "ticket", "booking"}},
    {"travel", {"flight", "hotel", "booking", "trip"}},
    {"job", {"career", "hiring", "vacancy", "employment"}},
    {"recipe", {"food", "cooking", "ingredients"}},
    {"code", {"coding", "programming", "developer", "github"}},
    {"research", {"study", "paper", "journal", "science"}},
    {"video", {"youtube", "watch", "movie"}},
    {"news", {"article", "report", "headline"}},
    {"docs", {"documentation", "reference", "guide", "manual"}},
    {"documentation", {"docs", "reference", "guide", "manual"}},
}};

const QSet<QString>& stopWords() {
  static const QSet<QString> words{
      QStringLiteral("a"),     QStringLiteral("an"),    QStringLiteral("the"),     QStringLiteral("i"),
      QStringLiteral("my"),    QStringLiteral("that"),  QStringLiteral("this"),    QStringLiteral("find"),
      QStringLiteral("page"),  QStringLiteral("site"),  QStringLiteral("website"), QStringLiteral("visited"),
      QStringLiteral("for"),   QStringLiteral("about"), QStringLiteral("on"),      QStringLiteral("was"),
      QStringLiteral("where"), QStringLiteral("with")};
  return words;
}

// The words of lower-cased text: runs of a-z and 0-9; every other character separates words. A plain
// scan: this runs twice per history entry while the user waits.
QStringList words(const QString& lowered) {
  QStringList found;
  qsizetype start = -1;
  // The loop runs one step past the end and reads a space there, which closes a word that reaches
  // the end of the text. For "go 2", the "2" is added at i = 4.
  for (qsizetype i = 0; i <= lowered.size(); ++i) {
    const char16_t c = i < lowered.size() ? lowered.at(i).unicode() : u' ';
    const bool inWord = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    if (inWord && start < 0) start = i;
    if (!inWord && start >= 0) {
      found.append(lowered.mid(start, i - start));
      start = -1;
    }
  }
  return found;
}

QStringList rowWords(const RelatedRow& row) {
  QStringList list;
  for (const char* word : row.words) {
    if (word) list.append(QString::fromLatin1(word));
  }
  return list;
}

// The term's own row when it is a key; else every row that lists it, key and words together.
QStringList relatedWords(const QString& term) {
  // A key uses its own row alone: "docs" gives documentation, reference, guide and manual. "price"
  // is no key, so it collects the "buy" and "shopping" rows with their keys; the repeats do no
  // harm, as the list is only asked whether it holds a match.
  for (const RelatedRow& row : kRelated) {
    if (term == QLatin1String(row.key)) return rowWords(row);
  }
  QStringList related;
  for (const RelatedRow& row : kRelated) {
    const QStringList list = rowWords(row);
    if (!list.contains(term)) continue;
    related.append(QString::fromLatin1(row.key));
    related.append(list);
  }
  return related;
}

// The address as a reader sees it: percent escapes decoded as UTF-8, a plus sign left alone.
QString decodedAddress(const QString& url) {
  const QByteArray raw = url.toUtf8();
  // One malformed escape, such as a "%" at the very end, leaves the whole address undecoded, so
  // the result is never half decoded.
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') continue;
    const bool valid = i + 2 < raw.size() && isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
                       isxdigit(static_cast<unsigned char>(raw[i + 2]));
    if (!valid) return url.toLower();
  }
  const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
  const QString decoded = QString::fromUtf8(bytes);
  // Decoding replaces invalid UTF-8 with a substitute character, so encoding back gives other
  // bytes. An address with "%FF" fails this comparison and keeps its escapes.
  if (decoded.toUtf8() != bytes) return url.toLower();
  return decoded.toLower();
}

struct Scored {
  // Points into the caller's list, so a Scored must not outlive the search call.
  const HistoryEntry* entry;
  double score;
};

}  // namespace

QList<HistoryEntry> BrowserHistorySearch::search(const QList<HistoryEntry>& entries, const QString& query,
                                                 int limit) {
  return search(entries, query, limit, foundation::Time::now());
}

QList<HistoryEntry> BrowserHistorySearch::search(const QList<HistoryEntry>& entries, const QString& query,
                                                 int limit, foundation::Time now) {
  // A limit of -1 would otherwise make mid() below return the whole list.
  if (limit <= 0) return {};
  const QString q = query.trimmed().toLower();
  QStringList terms;
  // Repeated terms are dropped because the number of terms divides the score below.
  for (const QString& word : words(q)) {
    if (!stopWords().contains(word) && !terms.contains(word)) terms.append(word);
  }
  if (q.isEmpty()) {
    QList<HistoryEntry> recent = entries;
    std::stable_sort(recent.begin(), recent.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
      return a.visitedAt.microsecondsSinceEpoch() > b.visitedAt.microsecondsSinceEpoch();
    });
    return recent.mid(0, limit);
  }
  // A query of filler words only, such as "that site", finds nothing instead of listing recent
  // pages. This also keeps the division by terms.size() below from dividing by zero.
  if (terms.isEmpty()) return {};

  // Runs parallel to terms: related[t] belongs to terms[t].
  std::vector<QStringList> related;
  for (const QString& term : terms) related.push_back(relatedWords(term));
  std::vector<Scored> kept;
  for (const HistoryEntry& entry : entries) {
    const QString title = entry.title.toLower();
    const QString address = decodedAddress(entry.url);
    const QStringList entryWordList = words(title + QLatin1Char(' ') + address);
    const QSet<QString> entryWords(entryWordList.begin(), entryWordList.end());
    // The bonus needs the whole query, filler words included, as one unbroken piece of the title
    // or address.
    double score = title.contains(q) ? 12 : address.contains(q) ? 8 : 0;
    int matched = 0;
    for (qsizetype t = 0; t < terms.size(); ++t) {
      const QString& term = terms.at(t);
      // A term also counts inside a longer word, so "cat" matches "catalog". Related words further
      // down must equal a whole word.
      if (entryWords.contains(term) || title.contains(term) || address.contains(term)) {
        score += title.contains(term) ? 5 : 3;
        ++matched;
        continue;
      }
      const QStringList& near = related.at(static_cast<std::size_t>(t));
      const bool relatedMatch = std::any_of(near.begin(), near.end(),
                                            [&](const QString& word) { return entryWords.contains(word); });
      if (relatedMatch) {
        score += 2;
        ++matched;
      }
    }
    // Recency alone never brings in a page.
    if (matched == 0) continue;
    const qint64 age = now.microsecondsSinceEpoch() - entry.visitedAt.microsecondsSinceEpoch();
    // A visit time later than now counts as zero days old.
    const qint64 days = age > 0 ? age / kMicrosPerDay : 0;
    // For "pasta recipe", a page titled "Pasta night" whose address holds neither word scores 5
    // with one of two terms matched, so 5 * 0.5 = 2.5. A visit 14 days ago adds 0.75 / (2 + 1) =
    // 0.25, giving 2.75.
    const double final = score * (static_cast<double>(matched) / static_cast<double>(terms.size())) +
                         0.75 / (static_cast<double>(days) / 7.0 + 1.0);
    kept.push_back({&entry, final});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.entry->visitedAt.microsecondsSinceEpoch() > b.entry->visitedAt.microsecondsSinceEpoch();
  });
  QList<HistoryEntry> ranked;
  for (const Scored& scored : kept) {
    if (ranked.size() >= limit) break;
    ranked.append(*scored.entry);
  }
  return ranked;
}

}  // namespace varnel::browser
