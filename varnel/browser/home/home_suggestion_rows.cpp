/*
 * Collects the suggestions for the home search box, either for a typed query or for an empty box.
 * Sources are added in a fixed order, and the adders share one set of lower-cased keys, so the
 * first source to offer an address keeps its icon and badge and later repeats are dropped.
 * Completions that arrive afterwards go through addRemote() on the same object and meet the same
 * set.
 */
#include "varnel/browser/home/home_suggestion_rows.h"

#include "foundation/typed_address.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/services/omnibox_choice.h"

namespace varnel::browser {

namespace {

// Only the title and address are lower-cased here; the caller must pass the query in lower case
// already.
bool matches(const QString& lowerQuery, const QString& title, const QString& url) {
  return title.toLower().contains(lowerQuery) || url.toLower().contains(lowerQuery);
}

}  // namespace

HomeSuggestionRows HomeSuggestionRows::forQuery(const QString& query, const HomeSuggestionSources& sources) {
  HomeSuggestionRows built;
  const QString lower = query.toLower();
  // Goes first so that the typed rows lead the list and count towards kMaxRows.
  built.addTyped(query);
  if (services::OmniboxChoice::isChosenFor(query)) return built;
  for (const HistoryEntry& entry : sources.history) {
    if (built.rows_.size() >= kMaxRows) {
      break;
    }
    if (matches(lower, entry.title, entry.url)) {
      built.addUrl(entry.url, entry.title, HomeSuggestionIcon::history, QString());
    }
  }
  for (const Bookmark& bookmark : sources.bookmarks) {
    if (built.rows_.size() >= kMaxRows) {
      break;
    }
    if (matches(lower, bookmark.title, bookmark.url)) {
      built.addUrl(bookmark.url, bookmark.title, HomeSuggestionIcon::bookmark, QStringLiteral("Bookmark"));
    }
  }
  for (const BrowserTab& tab : sources.tabs) {
    if (built.rows_.size() >= kMaxRows) {
      break;
    }
    // Tabs marked private are left out, so their titles and addresses do not show up here.
    if (!tab.isPrivate && !tab.url.isEmpty() && matches(lower, tab.title, tab.url)) {
      built.addUrl(tab.url, tab.title, HomeSuggestionIcon::tab, QStringLiteral("Open tab"));
    }
  }
  return built;
}

HomeSuggestionRows HomeSuggestionRows::forEmptyBox(const QStringList& recentSearches,
                                                   const QList<HistoryEntry>& history) {
  HomeSuggestionRows built;
  for (const QString& search : recentSearches) {
    // Recent searches have a limit of their own; history then fills the list up to kMaxRows.
    if (built.rows_.size() >= kMaxRecentSearches) {
      break;
    }
    built.addSearch(search);
  }
  for (const HistoryEntry& entry : history) {
    if (built.rows_.size() >= kMaxRows) {
      break;
    }
    built.addUrl(entry.url, entry.title, HomeSuggestionIcon::history, QString());
  }
  return built;
}

void HomeSuggestionRows::addRemote(const QStringList& completions) {
  // kMaxRows is not applied here; only repeats are held back.
  for (const QString& completion : completions) {
    addSearch(completion);
  }
}

void HomeSuggestionRows::addTyped(const QString& query) {
  // Marks the query itself as seen: after typing "Cats", a completion "cats" adds no second row.
  seen_.insert(query.toLower());
  const foundation::TypedText typed = foundation::readTypedText(query);
  if (typed.kind == foundation::TypedTextKind::addressOrWords) {
    seen_.insert(typed.address.toLower());
    rows_.append(HomeSuggestion{services::OmniboxChoice::openTitle(typed.address), typed.address, QString(),
                                HomeSuggestionIcon::site, true});
  }
  // Text that may be an address yields two rows, open and then search. A path with words yields
  // the search row alone, and other text a plain row titled with the query.
  if (typed.kind == foundation::TypedTextKind::addressOrWords ||
      typed.kind == foundation::TypedTextKind::pathAndWords) {
    rows_.append(HomeSuggestion{services::OmniboxChoice::webSearchTitle(query), query, QString(),
                                HomeSuggestionIcon::search, false, true});
    return;
  }
  rows_.append(HomeSuggestion{query, query, QString(), HomeSuggestionIcon::search, false});
}

void HomeSuggestionRows::addSearch(const QString& text) {
  const QString key = text.toLower();
  if (seen_.contains(key)) {
    return;
  }
  seen_.insert(key);
  rows_.append(HomeSuggestion{text, text, QString(), HomeSuggestionIcon::search, false});
}

void HomeSuggestionRows::addUrl(const QString& url, const QString& title, HomeSuggestionIcon icon,
                                const QString& badge) {
  // Case is ignored for the whole address, and an empty one is skipped.
  const QString key = url.toLower();
  if (url.isEmpty() || seen_.contains(key)) {
    return;
  }
  seen_.insert(key);
  rows_.append(HomeSuggestion{UrlCleaner::historyTitle(title, url), url, badge, icon, true});
}

}  // namespace varnel::browser
