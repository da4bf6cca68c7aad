#include "varnel/services/omnibox_rows.h"

#include "varnel/browser/browser_state.h"
#include "varnel/browser/url_cleaner.h"

#include <QSet>

namespace varnel::services {

namespace {

using browser::UrlCleaner;

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Whether `text`, lowercased, contains `lowerNeedle`. Every keystroke runs this over the whole library,
// so text that is all ASCII (nearly every address and most titles) is compared in place; other text takes
// the full Unicode lowercase, whose length may differ from the original.
bool containsLowered(const QString& text, const QString& lowerNeedle) {
  const qsizetype needleSize = lowerNeedle.size();
  const qsizetype textSize = text.size();
  const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
  char16_t seen = 0;
  for (qsizetype i = 0; i < textSize; ++i) seen |= chars[i];
  if (seen >= 0x80) return text.toLower().contains(lowerNeedle);
  if (needleSize == 0) return true;
  const char16_t* needle = reinterpret_cast<const char16_t*>(lowerNeedle.constData());
  for (qsizetype start = 0; start + needleSize <= textSize; ++start) {
    if (asciiLower(chars[start]) != needle[0]) continue;
    qsizetype matched = 1;
    while (matched < needleSize && asciiLower(chars[start + matched]) == needle[matched]) ++matched;
    if (matched == needleSize) return true;
  }
  return false;
}

// Collects the rows of one keystroke: one row per address, at most kMaxLocalRows rows.
class LocalRowBuilder {
 public:
  explicit LocalRowBuilder(const QString& needle) : needle_(needle) {}

  bool isFull() const { return rows_.size() >= OmniboxRows::kMaxLocalRows; }

  void addSearch(const QString& query) {
    seen_.insert(needle_);
    rows_.append(OmniboxSuggestion{OmniboxSuggestionKind::search, query, QString(), query, std::nullopt});
  }

  void addPage(OmniboxSuggestionKind kind, const QString& url, const QString& title,
               const std::optional<QString>& tabId = std::nullopt) {
    if (!needle_.isEmpty() && !containsLowered(title, needle_) && !containsLowered(url, needle_)) {
      return;
    }
    const QString lowerUrl = url.toLower();
    if (seen_.contains(lowerUrl)) {
      return;
    }
    seen_.insert(lowerUrl);
    rows_.append(
        OmniboxSuggestion{kind, UrlCleaner::historyTitle(title, url), UrlCleaner::host(url), url, tabId});
  }

  QList<OmniboxSuggestion> take() { return std::move(rows_); }

 private:
  QString needle_;
  QSet<QString> seen_;
  QList<OmniboxSuggestion> rows_;
};

}  // namespace

QList<OmniboxSuggestion> OmniboxRows::buildLocal(const QString& query, const OmniboxLocalSources& sources) {
  const QString trimmed = query.trimmed();
  LocalRowBuilder builder(trimmed.toLower());
  if (!trimmed.isEmpty()) {
    builder.addSearch(trimmed);
  }
  for (const BrowserTab& tab : sources.tabs) {
    if (builder.isFull()) {
      return builder.take();
    }
    if (tab.isPrivate || browser::BrowserState::isHome(tab.url)) {
      continue;
    }
    builder.addPage(OmniboxSuggestionKind::openTab, tab.url, tab.title, tab.tabId);
  }
  for (const HistoryEntry& entry : sources.history) {
    if (builder.isFull()) {
      return builder.take();
    }
    builder.addPage(OmniboxSuggestionKind::history, entry.url, entry.title);
  }
  for (const Bookmark& bookmark : sources.bookmarks) {
    if (builder.isFull()) {
      return builder.take();
    }
    builder.addPage(OmniboxSuggestionKind::bookmark, bookmark.url, bookmark.title);
  }
  return builder.take();
}

QList<OmniboxSuggestion> OmniboxRows::remoteRows(const QString& query, const QStringList& completions) {
  const QString trimmed = query.trimmed();
  QList<OmniboxSuggestion> rows;
  if (trimmed.isEmpty()) {
    return rows;
  }
  QSet<QString> seen{trimmed.toLower()};
  for (const QString& completion : completions) {
    if (rows.size() >= kMaxRemoteRows) {
      break;
    }
    const QString lower = completion.toLower();
    if (seen.contains(lower)) {
      continue;
    }
    seen.insert(lower);
    rows.append(
        OmniboxSuggestion{OmniboxSuggestionKind::search, completion, QString(), completion, std::nullopt});
  }
  return rows;
}

OmniboxSuggestion OmniboxRows::askVarnelRow(const QString& query) {
  const QString trimmed = query.trimmed();
  const QString title =
      trimmed.isEmpty() ? QStringLiteral("Ask OLVEK about this") : QStringLiteral("Ask OLVEK: ") + trimmed;
  return OmniboxSuggestion{OmniboxSuggestionKind::askVarnel, title, QString(), trimmed, std::nullopt};
}

QList<OmniboxSuggestion> OmniboxRows::mergeRemote(const QList<OmniboxSuggestion>& rows,
                                                  const QList<OmniboxSuggestion>& remote) {
  QList<OmniboxSuggestion> merged = rows.mid(0, kMaxShownRows);
  QSet<QString> titles;
  for (const OmniboxSuggestion& row : merged) {
    titles.insert(row.title.toLower());
  }
  for (const OmniboxSuggestion& row : remote) {
    if (merged.size() >= kMaxShownRows) {
      break;
    }
    const QString lower = row.title.toLower();
    if (titles.contains(lower)) {
      continue;
    }
    titles.insert(lower);
    merged.append(row);
  }
  return merged;
}

}  // namespace varnel::services
