/*
 * Turns the browser's records and settings into text, string lists and flags under fixed
 * preference keys, and reads them back. A load follows one of two routes: the strict one gives up
 * at the first bad element, while the lenient one keeps the readable elements and notes the
 * damage. Saves of leniently read values repeat that read first, so they know whether the old
 * value must be copied aside before the new one replaces it; AI sessions do so on request.
 * AI-session writes also pass through one shared queue, whereas other writes go straight to the
 * store. Coroutine arguments are mostly taken by value, because they must outlive the waits for
 * the store.
 */
#include "varnel/storage/local_store.h"

#include "foundation/async/write_chain.h"
#include "foundation/errors.h"
#include "foundation/preferences/storage_alerts.h"
#include "foundation/url.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel_core/millis_id.h"

#include <algorithm>
#include <utility>

namespace varnel::storage {

namespace {

using foundation::Json;
using foundation::PreferenceStore;

QString keyOf(const char* key) { return QString::fromLatin1(key); }

// The text under a strictly read key: nothing when absent, a failure when it holds another type.
std::optional<QString> strictText(const PreferenceStore& store, const char* key) {
  // Absence is tested first, because an empty answer from getString is read below as "present, but
  // not text" and becomes an error.
  if (!store.contains(keyOf(key))) return std::nullopt;
  auto text = store.getString(keyOf(key));
  if (!text) {
    throw foundation::FormatError(QStringLiteral("The stored value \"%1\" is not text.").arg(keyOf(key)));
  }
  return text;
}

// The key serves only the error message. JSON that parses but is an object, a number or null is
// refused here, before anyone iterates over it.
Json parseList(const QString& text, const char* key) {
  Json list = foundation::parseJson(text);
  if (!list.is_array()) {
    throw foundation::FormatError(QStringLiteral("The stored value \"%1\" is not a list.").arg(keyOf(key)));
  }
  return list;
}

// The stored history as JSON objects, the form in which it is edited.
Json historyObjects(const QString& text) {
  Json list = parseList(text, LocalStore::kHistoryKey);
  // Run for the check alone; the result is dropped. addHistory later assigns fields by name in the
  // first element, which the JSON library refuses on an array, a number or a text.
  for (const Json& element : list) foundation::requireObjectValue(element);
  return list;
}

// The records of a stored list; the first element that fails its reader fails the whole list.
template <typename Record, typename Read>
QList<Record> recordsOf(const Json& list, Read read) {
  if (!list.is_array()) throw foundation::FormatError(QStringLiteral("The stored value is not a list."));
  QList<Record> records;
  for (const Json& element : list) records.append(read(element));
  return records;
}

// An absent key is an ordinary empty list, not an error. With two good entries and a bad third
// one, the caller gets the exception and none of the good entries.
template <typename Record>
QList<Record> readStrictList(const PreferenceStore& store, const char* key) {
  const auto text = strictText(store, key);
  if (!text) return {};
  return recordsOf<Record>(parseList(*text, key), &Record::fromJson);
}

// A lenient read: whatever can be read. `damaged` tells whether anything stored could not be: text that
// is not JSON or not of the expected shape, or entries the reader refused.
template <typename Result>
using LenientRead = std::function<Result(const Json&, bool& damaged)>;

// Tells three outcomes apart. An absent key gives an empty result with damaged false. Text that
// parses is judged by the reader, which may return a partial result and set damaged itself: three
// entries with one refused give two records and damaged true. A value of another type, or a reader
// or parser that throws, falls through to the end and gives an empty result with damaged true. For
// Json that empty result is null, not an object.
template <typename Result>
Result readLeniently(const PreferenceStore& store, const char* key, const LenientRead<Result>& read,
                     bool& damaged) {
  // Cleared up front, since readers only ever raise the flag and a value left by the caller would
  // count as damage.
  damaged = false;
  if (!store.contains(keyOf(key))) return {};
  if (const auto text = store.getString(keyOf(key))) {
    try {
      return read(foundation::parseJson(*text), damaged);
    } catch (const foundation::FormatError&) {
    } catch (const nlohmann::json::exception&) {
    }
  }
  damaged = true;
  return {};
}

// For loads, which hand out what is readable and drop the flag. Damage is acted on when a save is
// about to replace the value.
template <typename Result>
Result readLeniently(const PreferenceStore& store, const char* key, const LenientRead<Result>& read) {
  bool damaged = false;
  return readLeniently(store, key, read, damaged);
}

// The elements of a stored list that its reader accepts; the others mark the value damaged.
template <typename Record, typename Read>
QList<Record> readableRecords(const Json& list, Read read, bool& damaged) {
  // Not caught in this function: the exception reaches readLeniently, which then treats the whole
  // value as unreadable.
  if (!list.is_array()) throw foundation::FormatError(QStringLiteral("The stored value is not a list."));
  QList<Record> records;
  for (const Json& element : list) {
    // The try block sits inside the loop so that one refused element costs only itself; around the
    // loop it would lose the elements after it too.
    try {
      records.append(read(element));
    } catch (const foundation::FormatError&) {
      damaged = true;
    } catch (const nlohmann::json::exception&) {
      damaged = true;
    }
  }
  return records;
}

QList<ReadingListItem> readReadingList(const Json& list, bool& damaged) {
  return readableRecords<ReadingListItem>(list, &ReadingListItem::fromJson, damaged);
}

QList<DownloadItem> readDownloads(const Json& list, bool& damaged) {
  return readableRecords<DownloadItem>(list, &DownloadItem::fromJson, damaged);
}

QList<VarnelExtension> readCustomExtensions(const Json& list, bool& damaged) {
  return readableRecords<VarnelExtension>(
      list,
      [](const Json& element) {
        VarnelExtension extension = VarnelExtension::fromFullJson(element);
        // Whatever can write the preference file could otherwise pass its script off as part of the
        // browser; built-in manifests come from code only.
        extension.manifest.builtIn = false;
        return extension;
      },
      damaged);
}

// Only the JSON value true switches an extension on.
ExtensionStateMap readExtensionState(const Json& object, bool&) {
  ExtensionStateMap state;
  for (const auto& [id, enabled] : foundation::requireObjectValue(object).items()) {
    // The type test must come first, because get<bool> throws on any other type and would make the
    // whole map unreadable. {"a": true, "b": 1} gives a on and b off, and is not counted as
    // damage.
    state.insert(QString::fromStdString(id), enabled.is_boolean() && enabled.get<bool>());
  }
  return state;
}

// Only the outer shape is checked. Odd values inside the object are passed on as they are, so a
// reader of a switch has to test its type, as writeSessions does.
Json readPrivacySettings(const Json& object, bool&) { return foundation::requireObjectValue(object); }

// One entry that is not an object makes the whole value unreadable: the sessions are never half read.
AiSessionMap readAiSessions(const Json& object, bool&) {
  AiSessionMap sessions;
  for (const auto& [tabId, session] : foundation::requireObjectValue(object).items()) {
    sessions.insert(QString::fromStdString(tabId), foundation::requireObjectValue(session));
  }
  return sessions;
}

// The stored value under the key, copied to a new backup key at once (in memory; the returned task
// answers whether it reached the disk). The user hears that data was set aside.
QCoro::Task<bool> copyAside(PreferenceStore& prefs, const QString& key, QString& backupKey) {
  // A plain function, not a coroutine: the backup key is set and the copy is requested before it
  // returns, even if the caller awaits the task much later, as addHistory does. The new id at the
  // end keeps an earlier backup of the same key from being the target again.
  backupKey = key + QStringLiteral(".unreadable-") + newMillisId();
  foundation::StorageAlerts::instance().reportDataSetAside();
  return prefs.copy(key, backupKey);
}

// Before a leniently read value is replaced: when any of it could not be read, it is copied aside, so
// what could not be read is never lost. Raises StateError when the copy could not be kept.
template <typename Result>
QCoro::Task<void> setAsideIfDamaged(PreferenceStore& prefs, const char* key, LenientRead<Result> read) {
  // The same reader as in the load is used, so what counts as damaged here is exactly what the
  // load leaves out. The records themselves are dropped.
  bool damaged = false;
  readLeniently(prefs, key, read, damaged);
  if (!damaged) co_return;
  QString backupKey;
  // Awaited on its own line, never inside a condition: g++ 12 resumes a coroutine that waited inside
  // one into a damaged frame, and the preference file always makes its caller wait for the disk.
  const QString storedKey = keyOf(key);
  const bool kept = co_await copyAside(prefs, storedKey, backupKey);
  // Throwing here ends the calling save before its own write, so the damaged value stays under its
  // key.
  if (!kept) {
    throw foundation::StateError(
        QStringLiteral("Stored data that could not be read could not be set aside."));
  }
}

// The conversion is passed as a member pointer because extensions use toFullJson where the other
// records use toJson. Starting from an array matters for an empty list: it is stored as [], while
// a default Json would be stored as null, which the list readers refuse.
template <typename Record>
Json listJson(const QList<Record>& records, Json (Record::*toJson)() const) {
  Json list = Json::array();
  for (const Record& record : records) list.push_back((record.*toJson)());
  return list;
}

// What a tab whose address is too long to keep stores instead: the address of its site, else nothing
// (it comes back as a new tab).
QString originOrNothing(const QString& url) {
  // An address that does not parse and one without an origin end the same way, as an empty
  // address. The slash makes the bare origin a complete address of the site's root.
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  const std::optional<QString> origin = parsed ? foundation::urlOrigin(*parsed) : std::nullopt;
  return origin ? *origin + u'/' : QString();
}

// The tabs as they are stored: without private tabs, and with addresses too long to keep cut to their
// site. A list that needs neither is passed on uncopied.
QList<BrowserTab> storableTabs(QList<BrowserTab> tabs) {
  // The limit itself is still allowed: 32768 code units are stored whole, 32769 are cut to the
  // site.
  const auto needsChange = [](const BrowserTab& tab) {
    return tab.isPrivate || tab.url.size() > LocalStore::kMaxStoredUrlLength;
  };
  // The const iterators keep this test from detaching the shared list, so the usual case costs one
  // pass and no copy.
  if (std::none_of(tabs.cbegin(), tabs.cend(), needsChange)) return tabs;
  tabs.removeIf([](const BrowserTab& tab) { return tab.isPrivate; });
  for (BrowserTab& tab : tabs) {
    if (tab.url.size() > LocalStore::kMaxStoredUrlLength)
      tab = tab.copyWith({.url = originOrNothing(tab.url)});
  }
  return tabs;
}

// The class-wide tail of the AI-session writes, shared by every instance.
foundation::async::WriteChain& aiWrites() {
  // Being local to the function, the chain is there for whichever save or clear asks first,
  // whatever the order in which other static objects are built.
  static foundation::async::WriteChain chain;
  return chain;
}

}  // namespace

// The two caches are held by shared pointer so that a copy of the store, such as the one an
// AI-session step carries, shares them. Separately constructed stores have their own, which is
// harmless because the caches save work and do not decide what is stored.
LocalStore::LocalStore(foundation::PreferenceStore::Source source)
    : source_(std::move(source)),
      tabsText_(std::make_shared<StoredTabsText>()),
      historyRead_(std::make_shared<HistoryRead>()) {}

// Asked anew for each operation; the pointer is not kept between calls, so a given source decides
// each time which store is used.
QCoro::Task<foundation::PreferenceStore*> LocalStore::store() const {
  if (source_) co_return co_await source_();
  co_return co_await PreferenceStore::instance();
}

// The key is a bare pointer held across a suspension, so it must point to text that outlives the
// task, such as the class constants. The store's answer is dropped; saves that must report a
// refusal call setString themselves.
QCoro::Task<void> LocalStore::writeJson(const char* key, foundation::Json value) {
  PreferenceStore* prefs = co_await store();
  co_await prefs->setString(keyOf(key), foundation::dumpJson(value));
}

QCoro::Task<void> LocalStore::saveTabs(QList<BrowserTab> tabs) {
  // The text is built before the first wait and owned by this coroutine, so another save that
  // changes the shared tabsText_ meanwhile cannot alter what is written here.
  std::string text = tabsText_->textOf(storableTabs(std::move(tabs)));
  PreferenceStore* prefs = co_await store();
  co_await prefs->setUtf8String(keyOf(kTabsKey), std::move(text));
}

QCoro::Task<QList<BrowserTab>> LocalStore::loadTabs() {
  PreferenceStore* prefs = co_await store();
  QList<BrowserTab> tabs = readStrictList<BrowserTab>(*prefs, kTabsKey);
  tabs.removeIf([](const BrowserTab& tab) { return tab.isPrivate; });
  co_return tabs;
}

QCoro::Task<void> LocalStore::addHistory(HistoryEntry entry) {
  if (entry.url.size() > kMaxStoredUrlLength) co_return;
  PreferenceStore* prefs = co_await store();
  // Read, change and write without a suspension in between, so two visits recorded together both land.
  // A damaged history is set aside and a new one started, so one bad value does not end recording.
  std::optional<QCoro::Task<bool>> setAside;
  // Stays an empty array both when nothing is stored and when the stored text is refused, since
  // the assignment below happens only after all checks. Both cases then go on to insert the first
  // entry.
  Json list = Json::array();
  try {
    const auto text = strictText(*prefs, kHistoryKey);
    if (text) list = historyObjects(*text);
  } catch (const foundation::FormatError&) {
    QString backupKey;
    // The copy is made in memory right here, before setString replaces the value. Its task is kept
    // and awaited at the end, because waiting now would let another visit in between the read and
    // the write.
    setAside = copyAside(*prefs, keyOf(kHistoryKey), backupKey);
  }
  // A list with entries means the history was readable, so setAside is empty in this branch and
  // the early return leaves no copy unawaited.
  if (!list.empty()) {
    Json& newest = list.front();
    const auto newestUrl = newest.find("url");
    // A missing or non-text address is compared as an empty string instead of raising an error, so
    // one odd entry does not stop the recording.
    const QString oldUrl = newestUrl != newest.end() && newestUrl->is_string()
                               ? foundation::encodedAddress(foundation::toQString(*newestUrl))
                               : QString();
    // Only the newest entry is compared: visiting A, A, B, A gives three entries. The update
    // touches address, title and time, so the entry keeps its id and can still be deleted by it.
    if (browser::UrlCleaner::samePage(oldUrl, entry.url)) {
      newest["url"] = foundation::jsonString(entry.url);
      const QString title = entry.title.trimmed();
      // A blank or unusable title, as a page may have while it loads, leaves the better title from
      // the earlier visit in place.
      if (!title.isEmpty() && !browser::UrlCleaner::isUnusableTitle(title)) {
        newest["title"] = foundation::jsonString(title);
      }
      newest["visitedAt"] = foundation::jsonString(entry.visitedAt.toIso8601());
      co_await prefs->setString(keyOf(kHistoryKey), foundation::dumpJson(list));
      co_return;
    }
  }
  // Newest first, so trimming from the back drops the oldest: 500 stored entries plus this one
  // make 501, and the last is erased. A longer stored list is cut to 500 as well.
  list.insert(list.begin(), entry.toJson());
  while (list.size() > static_cast<std::size_t>(kMaxHistoryEntries)) list.erase(list.end() - 1);
  // The write is started before anything is awaited, which closes the stretch without suspension;
  // the two waits after it only see the disk work through.
  auto written = prefs->setString(keyOf(kHistoryKey), foundation::dumpJson(list));
  if (setAside) co_await std::move(*setAside);
  co_await std::move(written);
}

QCoro::Task<QList<HistoryEntry>> LocalStore::loadHistory() {
  PreferenceStore* prefs = co_await store();
  const auto text = strictText(*prefs, kHistoryKey);
  if (!text) co_return {};
  // The stored text itself is the cache key, so a write by any instance makes the cache stale
  // without having to announce it. The cached text starts out unset, so the first load with
  // something stored does parse.
  if (text != historyRead_->text) {
    // The entries are complete before the cache is touched. If one is refused, the exception
    // leaves the old text and entries paired, and the next load of the same damaged text fails
    // again instead of returning old entries.
    QList<HistoryEntry> entries =
        recordsOf<HistoryEntry>(parseList(*text, kHistoryKey), &HistoryEntry::fromJson);
    *historyRead_ = HistoryRead{text, std::move(entries)};
  }
  // A copy: QCoro moves from whatever it is handed to return.
  QList<HistoryEntry> entries = historyRead_->entries;
  co_return entries;
}

// Edits the JSON objects rather than HistoryEntry records, so the remaining entries are written
// back with whatever fields they had. Every entry with this id goes; an id that is not found
// rewrites the same list. A damaged history raises FormatError before anything is written.
QCoro::Task<void> LocalStore::deleteHistory(QString id) {
  PreferenceStore* prefs = co_await store();
  const auto text = strictText(*prefs, kHistoryKey);
  if (!text) co_return;
  Json list = historyObjects(*text);
  Json kept = Json::array();
  for (Json& element : list) {
    const auto elementId = element.find("id");
    const bool matches =
        elementId != element.end() && elementId->is_string() && foundation::toQString(*elementId) == id;
    if (!matches) kept.push_back(std::move(element));
  }
  co_await prefs->setString(keyOf(kHistoryKey), foundation::dumpJson(kept));
}

QCoro::Task<void> LocalStore::clearHistory() {
  PreferenceStore* prefs = co_await store();
  const QString key = keyOf(kHistoryKey);
  // The value is removed unread, so a history too damaged to load can still be cleared.
  const bool removed = co_await prefs->remove(key);
  if (!removed) {
    throw foundation::StateError(QStringLiteral("Browsing history could not be cleared."));
  }
}

QCoro::Task<void> LocalStore::addRecentSearch(QString text) {
  const QString search = text.trimmed();
  if (search.isEmpty()) co_return;
  PreferenceStore* prefs = co_await store();
  // From this read to the setStringList call there is no wait, so two searches added close
  // together do not overwrite each other's result.
  QStringList searches = prefs->getStringList(keyOf(kRecentSearchesKey)).value_or(QStringList());
  const QString lowered = search.toLower();
  // The older spelling is dropped and the new one goes to the front: with "Qt" and "maps" stored,
  // adding " qt " leaves "qt", "maps". A thirteenth distinct search pushes out the oldest.
  searches.removeIf([&lowered](const QString& stored) { return stored.toLower() == lowered; });
  searches.prepend(search);
  while (searches.size() > kMaxRecentSearches) searches.removeLast();
  co_await prefs->setStringList(keyOf(kRecentSearchesKey), searches);
}

QCoro::Task<QStringList> LocalStore::loadRecentSearches() {
  PreferenceStore* prefs = co_await store();
  co_return prefs->getStringList(keyOf(kRecentSearchesKey)).value_or(QStringList());
}

QCoro::Task<void> LocalStore::clearRecentSearches() {
  PreferenceStore* prefs = co_await store();
  const QString key = keyOf(kRecentSearchesKey);
  const bool removed = co_await prefs->remove(key);
  if (!removed) {
    throw foundation::StateError(QStringLiteral("Recent searches could not be cleared."));
  }
}

// Replaces the stored value without looking at it, as do the saves of tabs and profiles. A holder
// whose strict load failed must therefore call backupRawValue first.
QCoro::Task<void> LocalStore::saveBookmarks(QList<Bookmark> bookmarks) {
  co_await writeJson(kBookmarksKey, listJson(bookmarks, &Bookmark::toJson));
}

QCoro::Task<QList<Bookmark>> LocalStore::loadBookmarks() {
  PreferenceStore* prefs = co_await store();
  co_return readStrictList<Bookmark>(*prefs, kBookmarksKey);
}

QCoro::Task<void> LocalStore::saveReadingList(QList<ReadingListItem> items) {
  PreferenceStore* prefs = co_await store();
  // Awaited before the write, since both work on the same key and a copy made afterwards would
  // hold the new list. An exception from here skips the write.
  co_await setAsideIfDamaged<QList<ReadingListItem>>(*prefs, kReadingListKey, readReadingList);
  co_await writeJson(kReadingListKey, listJson(items, &ReadingListItem::toJson));
}

QCoro::Task<QList<ReadingListItem>> LocalStore::loadReadingList() {
  PreferenceStore* prefs = co_await store();
  co_return readLeniently<QList<ReadingListItem>>(*prefs, kReadingListKey, readReadingList);
}

QCoro::Task<void> LocalStore::saveDownloads(QList<DownloadItem> downloads) {
  // QList::first requires a count no larger than the list, hence the minimum: 250 downloads become
  // 200, while 30 stay 30.
  downloads = downloads.first(std::min<qsizetype>(downloads.size(), kMaxDownloads));
  PreferenceStore* prefs = co_await store();
  co_await setAsideIfDamaged<QList<DownloadItem>>(*prefs, kDownloadsKey, readDownloads);
  co_await writeJson(kDownloadsKey, listJson(downloads, &DownloadItem::toJson));
}

QCoro::Task<QList<DownloadItem>> LocalStore::loadDownloads() {
  PreferenceStore* prefs = co_await store();
  co_return readLeniently<QList<DownloadItem>>(*prefs, kDownloadsKey, readDownloads);
}

QCoro::Task<void> LocalStore::saveCustomExtensions(QList<VarnelExtension> extensions) {
  PreferenceStore* prefs = co_await store();
  co_await setAsideIfDamaged<QList<VarnelExtension>>(*prefs, kCustomExtensionsKey, readCustomExtensions);
  // Must stay paired with fromFullJson in readCustomExtensions; the two define the stored form of
  // an extension.
  co_await writeJson(kCustomExtensionsKey, listJson(extensions, &VarnelExtension::toFullJson));
}

QCoro::Task<QList<VarnelExtension>> LocalStore::loadCustomExtensions() {
  PreferenceStore* prefs = co_await store();
  co_return readLeniently<QList<VarnelExtension>>(*prefs, kCustomExtensionsKey, readCustomExtensions);
}

QCoro::Task<void> LocalStore::saveExtensionState(ExtensionStateMap state) {
  // Begins as an object so that an empty state is stored as {} and not as null, which the reader
  // would take for damage. The values go in as JSON booleans, the one type that reads back as on.
  Json object = Json::object();
  for (auto it = state.cbegin(); it != state.cend(); ++it) object[it.key().toStdString()] = it.value();
  PreferenceStore* prefs = co_await store();
  co_await setAsideIfDamaged<ExtensionStateMap>(*prefs, kExtensionStateKey, readExtensionState);
  co_await writeJson(kExtensionStateKey, std::move(object));
}

QCoro::Task<ExtensionStateMap> LocalStore::loadExtensionState() {
  PreferenceStore* prefs = co_await store();
  co_return readLeniently<ExtensionStateMap>(*prefs, kExtensionStateKey, readExtensionState);
}

QCoro::Task<void> LocalStore::saveProfiles(QList<BrowserProfile> profiles) {
  co_await writeJson(kProfilesKey, listJson(profiles, &BrowserProfile::toJson));
}

QCoro::Task<QList<BrowserProfile>> LocalStore::loadProfiles() {
  PreferenceStore* prefs = co_await store();
  // The built-in profile stands in only for an absent key and is not written to the store. A
  // stored empty list comes back empty, and a damaged value raises FormatError.
  if (!prefs->contains(keyOf(kProfilesKey))) {
    const BrowserProfile builtIn{
        .profileId = QString::fromLatin1(BrowserProfile::kDefaultId),
        .name = QStringLiteral("Personal"),
        .isPrivate = false,
    };
    co_return QList<BrowserProfile>{builtIn};
  }
  co_return readStrictList<BrowserProfile>(*prefs, kProfilesKey);
}

QCoro::Task<void> LocalStore::savePrivacySettings(foundation::Json map) {
  PreferenceStore* prefs = co_await store();
  co_await setAsideIfDamaged<Json>(*prefs, kPrivacySettingsKey, readPrivacySettings);
  const QString key = keyOf(kPrivacySettingsKey);
  const QString text = foundation::dumpJson(map);
  // Calls setString directly because writeJson drops the answer that decides here whether to raise
  // the error.
  const bool saved = co_await prefs->setString(key, text);
  if (!saved) {
    throw foundation::StateError(QStringLiteral("Privacy preferences could not be saved."));
  }
}

QCoro::Task<foundation::Json> LocalStore::loadPrivacySettings() {
  PreferenceStore* prefs = co_await store();
  Json map = readLeniently<Json>(*prefs, kPrivacySettingsKey, readPrivacySettings);
  // An absent or unreadable value arrives as null. Turning it into an object lets callers look up
  // switches by name without a check of their own.
  co_return map.is_object() ? map : Json::object();
}

QCoro::Task<void> LocalStore::saveAiSessions(AiSessionMap sessions, UnreadableSessions unreadable) {
  // Named before the co_await: the compiler destroys a lambda made inside a co_await expression twice.
  std::function<QCoro::Task<void>()> step = [self = *this, sessions = std::move(sessions), unreadable] {
    // The lambda is not itself a coroutine; it calls a static one that takes its arguments by
    // value. The running step thus owns its data and does not depend on the lambda's captures,
    // which may be destroyed before it finishes.
    return writeSessions(self, sessions, unreadable);
  };
  co_await writeAi(std::move(step));
}

QCoro::Task<void> LocalStore::writeSessions(LocalStore self, AiSessionMap sessions,
                                            UnreadableSessions unreadable) {
  // The stored switch, not the caller's copy: a save queued before the user turned remembering off
  // must not write once that choice is stored.
  const Json privacy = co_await self.loadPrivacySettings();
  const auto remember = privacy.find("rememberAiChats");
  // Only a stored boolean false stops the save. A missing switch, a value of another type or
  // unreadable privacy settings let it go on. Stopping is not an error, and it leaves chats stored
  // earlier in place; removing them takes clearAiSessions.
  if (remember != privacy.end() && remember->is_boolean() && !remember->get<bool>()) co_return;
  Json object = Json::object();
  // Mutable iterators, so the session objects can be moved out; the map is this step's own copy
  // and is not used again.
  for (auto it = sessions.begin(); it != sessions.end(); ++it)
    object[it.key().toStdString()] = std::move(it.value());
  PreferenceStore* prefs = co_await self.store();
  if (unreadable == UnreadableSessions::keepAside) {
    co_await setAsideIfDamaged<AiSessionMap>(*prefs, kAiSessionsKey, readAiSessions);
  }
  const QString key = keyOf(kAiSessionsKey);
  const QString text = foundation::dumpJson(object);
  const bool saved = co_await prefs->setString(key, text);
  if (!saved) {
    throw foundation::StateError(QStringLiteral("Local chats could not be saved."));
  }
}

QCoro::Task<AiSessionMap> LocalStore::loadAiSessions() {
  PreferenceStore* prefs = co_await store();
  co_return readLeniently<AiSessionMap>(*prefs, kAiSessionsKey, readAiSessions);
}

QCoro::Task<void> LocalStore::clearAiSessions() {
  // Queued on the same chain as the saves: a save called before this clear has ended by the time
  // the key is removed, and one called after it writes afterwards.
  std::function<QCoro::Task<void>()> step = [self = *this] { return removeSessions(self); };
  co_await writeAi(std::move(step));
}

QCoro::Task<void> LocalStore::removeSessions(LocalStore self) {
  PreferenceStore* prefs = co_await self.store();
  const QString key = keyOf(kAiSessionsKey);
  // Does not ask the remembering switch, so chats can be cleared after remembering has been turned
  // off.
  const bool removed = co_await prefs->remove(key);
  if (!removed) {
    throw foundation::StateError(QStringLiteral("Local chats could not be cleared."));
  }
}

QCoro::Task<void> LocalStore::writeAi(std::function<QCoro::Task<void>()> step) {
  co_await aiWrites().enqueue(std::move(step));
}

QCoro::Task<QString> LocalStore::backupRawValue(QString key) {
  PreferenceStore* prefs = co_await store();
  // Returning here also keeps the user from being told that data was set aside when there was
  // none.
  if (!prefs->contains(key)) co_return QString();
  QString backupKey;
  const bool kept = co_await copyAside(*prefs, key, backupKey);
  if (!kept) {
    throw foundation::StateError(
        QStringLiteral("Stored data that could not be read could not be set aside."));
  }
  co_return backupKey;
}

// The fallback also covers a stored value that is not text, where strictText would raise an error.
// A stored empty text is a value and is returned as such. The fallback is taken by value because
// the getters pass temporaries and return the task unawaited.
QCoro::Task<QString> LocalStore::textSetting(const char* key, QString fallback) {
  PreferenceStore* prefs = co_await store();
  co_return prefs->getString(keyOf(key)).value_or(fallback);
}

QCoro::Task<void> LocalStore::setTextSetting(const char* key, QString value) {
  PreferenceStore* prefs = co_await store();
  co_await prefs->setString(keyOf(key), value);
}

QCoro::Task<QString> LocalStore::aiProvider() {
  return textSetting(kAiProviderKey, QStringLiteral("openai"));
}
QCoro::Task<QString> LocalStore::backendUrl() {
  return textSetting(kBackendUrlKey, QString::fromLatin1(kDefaultBackendUrl));
}
// Like the other text setters, it hands on the inner task without being a coroutine. The text is
// not checked here, so validation is up to the callers.
QCoro::Task<void> LocalStore::setBackendUrl(QString url) {
  return setTextSetting(kBackendUrlKey, std::move(url));
}
// The default comes from the registry and is not stored by this read, so users who chose nothing
// follow the registry's default if it changes.
QCoro::Task<QString> LocalStore::searchEngine() {
  return textSetting(kSearchEngineKey, browser::SearchEngineRegistry::defaultEngine().id);
}
QCoro::Task<void> LocalStore::setSearchEngine(QString engine) {
  return setTextSetting(kSearchEngineKey, std::move(engine));
}
// Removes the key instead of storing the default's id, which would pin today's default as if the
// user had chosen it.
QCoro::Task<void> LocalStore::clearSearchEngine() {
  PreferenceStore* prefs = co_await store();
  const bool removed = co_await prefs->remove(keyOf(kSearchEngineKey));
  if (!removed) throw foundation::StateError(QStringLiteral("The search engine could not be reset."));
}
QCoro::Task<QString> LocalStore::themeMode() { return textSetting(kThemeKey, QStringLiteral("system")); }
QCoro::Task<void> LocalStore::setThemeMode(QString mode) {
  return setTextSetting(kThemeKey, std::move(mode));
}
QCoro::Task<QString> LocalStore::wallpaperId() {
  return textSetting(kWallpaperIdKey, QStringLiteral("paper"));
}
QCoro::Task<void> LocalStore::setWallpaperId(QString id) {
  return setTextSetting(kWallpaperIdKey, std::move(id));
}
QCoro::Task<QString> LocalStore::translateTarget() {
  return textSetting(kTranslateTargetKey, QStringLiteral("en"));
}
QCoro::Task<void> LocalStore::setTranslateTarget(QString language) {
  return setTextSetting(kTranslateTargetKey, std::move(language));
}
QCoro::Task<QString> LocalStore::downloadLocation() {
  return textSetting(kDownloadLocationKey, QStringLiteral("Downloads"));
}
QCoro::Task<void> LocalStore::setDownloadLocation(QString location) {
  return setTextSetting(kDownloadLocationKey, std::move(location));
}

QCoro::Task<bool> LocalStore::askWhereToSave() {
  PreferenceStore* prefs = co_await store();
  // False covers both an absent key and a stored value that getBool does not give as a flag.
  co_return prefs->getBool(keyOf(kAskWhereToSaveKey)).value_or(false);
}

QCoro::Task<void> LocalStore::setAskWhereToSave(bool ask) {
  PreferenceStore* prefs = co_await store();
  co_await prefs->setBool(keyOf(kAskWhereToSaveKey), ask);
}

}  // namespace varnel::storage
