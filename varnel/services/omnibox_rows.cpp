/*
 * Builds the omnibox's rows in two stages. buildLocal collects the typed text's own rows and then
 * matching pages through a LocalRowBuilder, which drops repeated addresses; remoteRows turns
 * completions into search rows, and mergeRemote later appends those to a list already made.
 * Nothing is kept between calls except the search texts a caller passes in, which buildLocal may
 * update.
 */
#include "varnel/services/omnibox_rows.h"

#include "foundation/typed_address.h"
#include "varnel/browser/browser_state.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/services/omnibox_choice.h"

#include <QSet>

#include <optional>

namespace varnel::services {

namespace {

using browser::UrlCleaner;

// Collects the rows of one keystroke: one row per address, at most kMaxLocalRows rows.
class LocalRowBuilder {
 public:
  // The needle must already be in lower case, because it is compared with lower-case search texts
  // without folding.
  explicit LocalRowBuilder(const QString& needle) : needle_(needle) {}

  bool isFull() const { return rows_.size() >= OmniboxRows::kMaxLocalRows; }

  // The typed text's own rows: the search, or the rows the user chooses between.
  void addTyped(const QString& query) {
    // Counts the typed text as an address already listed, so a page whose whole address was typed
    // does not appear again below the typed row.
    seen_.insert(needle_.text);
    const foundation::TypedText typed = foundation::readTypedText(query);
    if (typed.kind == foundation::TypedTextKind::addressOrWords) {
      // The address read from the text can differ from the text itself, so it is marked too;
      // otherwise an open tab at that address would repeat the "Open" row.
      seen_.insert(typed.address.toLower());
      rows_.append(OmniboxSuggestion{OmniboxSuggestionKind::openAddress,
                                     OmniboxChoice::openTitle(typed.address), QString(), typed.address,
                                     std::nullopt});
    }
    if (typed.kind == foundation::TypedTextKind::addressOrWords ||
        typed.kind == foundation::TypedTextKind::pathAndWords) {
      rows_.append(OmniboxSuggestion{OmniboxSuggestionKind::webSearch, OmniboxChoice::webSearchTitle(query),
                                     QString(), query, std::nullopt});
      return;
    }
    rows_.append(OmniboxSuggestion{OmniboxSuggestionKind::search, query, QString(), query, std::nullopt});
  }

  // Addresses are compared in lower case, so two that differ only in letter case share one row.
  // The first one offered wins, which makes the order of the calls in buildLocal the order of
  // preference: a page both open and in the history is listed as a tab.
  void addPage(OmniboxSuggestionKind kind, const QString& url, const QString& title,
               const OmniboxSearchText& text, const std::optional<QString>& tabId = std::nullopt) {
    if (!text.contains(needle_)) return;
    if (seen_.contains(text.url.text)) return;
    seen_.insert(text.url.text);
    rows_.append(
        OmniboxSuggestion{kind, UrlCleaner::historyTitle(title, url), UrlCleaner::host(url), url, tabId});
  }

  // Moves the rows out, so this is the last call on a builder.
  QList<OmniboxSuggestion> take() { return std::move(rows_); }

 private:
  OmniboxNeedle needle_;
  QSet<QString> seen_;
  QList<OmniboxSuggestion> rows_;
};

// Offers each entry of the list, with its search texts, until the rows are full. The texts are asked for
// only when the list is reached.
template <typename Entry, typename Offer>
void offerEach(LocalRowBuilder& builder, OmniboxSearchTexts& texts, const QList<Entry>& list, Offer offer) {
  // Tested before the texts are requested, since working out those of a long history is wasted
  // once no row can be added.
  if (builder.isFull()) return;
  const QList<OmniboxSearchText>& listTexts = texts.of(list);
  // listTexts runs parallel to the list, so one index serves both.
  for (qsizetype at = 0; at < list.size() && !builder.isFull(); ++at) {
    offer(list.at(at), listTexts.at(at));
  }
}

}  // namespace

QList<OmniboxSuggestion> OmniboxRows::buildLocal(const QString& query, const OmniboxLocalSources& sources) {
  const QString trimmed = query.trimmed();
  LocalRowBuilder builder(trimmed.toLower());
  // An empty query gets no row of its own. Its needle is empty as well and matches every entry, so
  // pages may fill all seven places, against six below a typed search.
  if (!trimmed.isEmpty()) {
    builder.addTyped(trimmed);
  }
  // Returns before any page is added, so the rows to choose between stand alone.
  if (OmniboxChoice::isChosenFor(trimmed)) return builder.take();
  // Declared outside the conditional so that it outlives the reference below, which falls back to
  // it when the caller keeps no texts.
  OmniboxSearchTexts once;
  OmniboxSearchTexts& texts = sources.searchTexts ? *sources.searchTexts : once;
  offerEach(builder, texts, sources.tabs, [&builder](const BrowserTab& tab, const OmniboxSearchText& text) {
    // Private tabs never show up as suggestions, and neither does the home page. Skipping happens
    // here rather than by filtering the list, which would put tabs and texts out of step.
    if (tab.isPrivate || browser::BrowserState::isHome(tab.url)) return;
    builder.addPage(OmniboxSuggestionKind::openTab, tab.url, tab.title, text, tab.tabId);
  });
  offerEach(builder, texts, sources.history,
            [&builder](const HistoryEntry& entry, const OmniboxSearchText& text) {
              builder.addPage(OmniboxSuggestionKind::history, entry.url, entry.title, text);
            });
  offerEach(builder, texts, sources.bookmarks,
            [&builder](const Bookmark& bookmark, const OmniboxSearchText& text) {
              builder.addPage(OmniboxSuggestionKind::bookmark, bookmark.url, bookmark.title, text);
            });
  return builder.take();
}

QList<OmniboxSuggestion> OmniboxRows::remoteRows(const QString& query, const QStringList& completions) {
  const QString trimmed = query.trimmed();
  QList<OmniboxSuggestion> rows;
  if (trimmed.isEmpty()) {
    return rows;
  }
  // Starts with the query, which the list already shows as its typed row.
  QSet<QString> seen{trimmed.toLower()};
  for (const QString& completion : completions) {
    // Counts rows kept, not completions read, so repeats use up no place. For "cats", the
    // completions "Cats", "cat food", "Cat Food", "cat toys" and "cat bed" give three rows: "cat
    // food", "cat toys" and "cat bed".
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
  // The value is the bare trimmed text, without the title's prefix, and is empty for an empty
  // query.
  return OmniboxSuggestion{OmniboxSuggestionKind::askVarnel, title, QString(), trimmed, std::nullopt};
}

QList<OmniboxSuggestion> OmniboxRows::mergeRemote(const QList<OmniboxSuggestion>& rows,
                                                  const QList<OmniboxSuggestion>& remote) {
  // Listed rows come first and keep their order; with seven of them, one remote row still fits
  // under the limit of eight.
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
    // Titles are compared whatever the row's kind, so a completion is also dropped when a listed
    // page bears the same title.
    if (titles.contains(lower)) {
      continue;
    }
    titles.insert(lower);
    merged.append(row);
  }
  return merged;
}

}  // namespace varnel::services
