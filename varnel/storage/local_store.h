#pragma once

#include "foundation/json.h"
#include "foundation/preferences/preference_store.h"
#include "varnel/storage/stored_tabs_text.h"
#include "varnel_core/bookmark.h"
#include "varnel_core/browser_profile.h"
#include "varnel_core/browser_tab.h"
#include "varnel_core/download_item.h"
#include "varnel_core/history_entry.h"
#include "varnel_core/reading_list_item.h"
#include "varnel_core/varnel_extension.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::storage {

// Per-tab assistant sessions: tab id to that tab's session object, which the store does not look into.
using AiSessionMap = QMap<QString, foundation::Json>;
// Extension id to whether the extension is enabled.
using ExtensionStateMap = QMap<QString, bool>;

// The persistence facade for the browser's own records and single settings. It keeps no data in
// memory: every operation fetches the preference store, reads or writes one key and returns, so all
// instances behave the same and every read sees the latest write of any of them. (The text of the tabs
// last saved is kept, and its copies share it, only so a save serialises just the tabs that changed.)
//
// Tabs, history, bookmarks and profiles are read strictly (a damaged value fails the load with
// foundation::FormatError); the reading list, downloads, extensions, extension state, privacy
// switches and AI sessions give what can be read, an empty result at worst. A damaged reading list,
// download list, extension list, extension state or privacy value is copied to a backup key before a
// save replaces it, and a damaged history before a visit starts a new one; the user is told through
// foundation::StorageAlerts. Only the writes whose failure the user must hear about raise
// foundation::StateError; the others ignore the store's answer.
class LocalStore {
 public:
  static constexpr const char* kTabsKey = "varnel_tabs_v1";
  static constexpr const char* kHistoryKey = "varnel_history_v1";
  static constexpr const char* kRecentSearchesKey = "varnel_recent_searches_v1";
  static constexpr const char* kBookmarksKey = "varnel_bookmarks_v1";
  static constexpr const char* kReadingListKey = "varnel_reading_list_v1";
  static constexpr const char* kDownloadsKey = "varnel_downloads_v1";
  static constexpr const char* kCustomExtensionsKey = "varnel_custom_extensions_v1";
  static constexpr const char* kExtensionStateKey = "varnel_extension_state_v1";
  static constexpr const char* kProfilesKey = "varnel_profile_v1";
  static constexpr const char* kPrivacySettingsKey = "varnel_privacy_settings_v1";
  static constexpr const char* kAiSessionsKey = "varnel_ai_sessions_v1";
  static constexpr const char* kAiProviderKey = "varnel_ai_provider";
  static constexpr const char* kBackendUrlKey = "varnel_backend_url";
  static constexpr const char* kSearchEngineKey = "varnel_search_engine";
  static constexpr const char* kThemeKey = "varnel_theme";
  static constexpr const char* kWallpaperIdKey = "varnel_wallpaper_id";
  static constexpr const char* kTranslateTargetKey = "varnel_translate_target";
  static constexpr const char* kDownloadLocationKey = "varnel_download_location";
  static constexpr const char* kAskWhereToSaveKey = "varnel_ask_where_to_save";

  static constexpr int kMaxHistoryEntries = 500;
  // A real address never comes near this many UTF-16 code units; a page that makes its own address
  // longer must not grow the preference file without end. Visits to longer addresses are not
  // recorded, and a tab stores its site's address instead.
  static constexpr qsizetype kMaxStoredUrlLength = 32 * 1024;
  static constexpr int kMaxRecentSearches = 12;
  static constexpr int kMaxDownloads = 200;

  static constexpr const char* kDefaultBackendUrl = "http://127.0.0.1:8787";

  // The shared preference store unless a source is given (tests pass their own store).
  explicit LocalStore(foundation::PreferenceStore::Source source = {});

  // Private tabs are dropped before writing and after reading. A tab whose address is longer than
  // kMaxStoredUrlLength is stored with its site's address ("https://host/"), or none.
  QCoro::Task<void> saveTabs(QList<BrowserTab> tabs);
  QCoro::Task<QList<BrowserTab>> loadTabs();

  // A visit to the same page as the newest entry updates that entry instead of adding one; at most
  // kMaxHistoryEntries remain, newest first. A visit to an address longer than kMaxStoredUrlLength is
  // not recorded.
  QCoro::Task<void> addHistory(HistoryEntry entry);
  QCoro::Task<QList<HistoryEntry>> loadHistory();
  QCoro::Task<void> deleteHistory(QString id);
  // Raises StateError "Browsing history could not be cleared." when the store refuses.
  QCoro::Task<void> clearHistory();

  // Newest first, at most kMaxRecentSearches, no two equal ignoring case; blank text is not stored.
  QCoro::Task<void> addRecentSearch(QString text);
  QCoro::Task<QStringList> loadRecentSearches();
  // Raises StateError "Recent searches could not be cleared." when the store refuses.
  QCoro::Task<void> clearRecentSearches();

  QCoro::Task<void> saveBookmarks(QList<Bookmark> bookmarks);
  QCoro::Task<QList<Bookmark>> loadBookmarks();

  QCoro::Task<void> saveReadingList(QList<ReadingListItem> items);
  QCoro::Task<QList<ReadingListItem>> loadReadingList();

  // Writes the first kMaxDownloads of the list (the caller keeps it newest first).
  QCoro::Task<void> saveDownloads(QList<DownloadItem> downloads);
  QCoro::Task<QList<DownloadItem>> loadDownloads();

  // Extensions read back are never built in, whatever the stored value says: only code makes those.
  QCoro::Task<void> saveCustomExtensions(QList<VarnelExtension> extensions);
  QCoro::Task<QList<VarnelExtension>> loadCustomExtensions();

  QCoro::Task<void> saveExtensionState(ExtensionStateMap state);
  QCoro::Task<ExtensionStateMap> loadExtensionState();

  // With nothing stored: the one built-in profile "default" named "Personal".
  QCoro::Task<void> saveProfiles(QList<BrowserProfile> profiles);
  QCoro::Task<QList<BrowserProfile>> loadProfiles();

  // The map of PrivacySettings::toMap. Raises StateError "Privacy preferences could not be saved."
  // when the store refuses.
  QCoro::Task<void> savePrivacySettings(foundation::Json map);
  // The stored object, or an empty object when nothing usable is stored.
  QCoro::Task<foundation::Json> loadPrivacySettings();

  // Saves and clears of the AI sessions run one at a time in call order across every instance, so
  // a slow save can never bring back chats cleared after it. A save does nothing while the stored
  // privacy switches say not to remember chats. Failures reach only the caller of that step:
  // StateError "Local chats could not be saved." / "Local chats could not be cleared.".
  // With keepAside, a stored value that loadAiSessions cannot read (it reads as empty) is first copied
  // to a backup key, and the save fails when the copy cannot be kept; the check reads the whole stored
  // value, so a holder asks for it until one of its saves has gone through.
  enum class UnreadableSessions { overwrite, keepAside };
  QCoro::Task<void> saveAiSessions(AiSessionMap sessions,
                                   UnreadableSessions unreadable = UnreadableSessions::overwrite);
  QCoro::Task<AiSessionMap> loadAiSessions();
  QCoro::Task<void> clearAiSessions();

  // Copies the value stored under the key, unchanged and whatever its type, to a new backup key and
  // returns that key (empty when nothing is stored). A holder whose stored value could not be read calls this
  // before it writes anything new under the key, so the user's data is never saved over. Raises StateError
  // when the copy could not be made; the holder must then leave the key alone.
  QCoro::Task<QString> backupRawValue(QString key);

  // Single settings: the getter gives the default while nothing is stored; setters store the value
  // unchanged and ignore the store's answer.
  QCoro::Task<QString> aiProvider();
  QCoro::Task<QString> backendUrl();
  QCoro::Task<void> setBackendUrl(QString url);
  QCoro::Task<QString> searchEngine();
  QCoro::Task<void> setSearchEngine(QString engine);
  // Raises StateError "The search engine could not be reset." when the store refuses.
  QCoro::Task<void> clearSearchEngine();
  QCoro::Task<QString> themeMode();
  QCoro::Task<void> setThemeMode(QString mode);
  QCoro::Task<QString> wallpaperId();
  QCoro::Task<void> setWallpaperId(QString id);
  QCoro::Task<QString> translateTarget();
  QCoro::Task<void> setTranslateTarget(QString language);
  QCoro::Task<QString> downloadLocation();
  QCoro::Task<void> setDownloadLocation(QString location);
  QCoro::Task<bool> askWhereToSave();
  QCoro::Task<void> setAskWhereToSave(bool ask);

 private:
  QCoro::Task<foundation::PreferenceStore*> store() const;
  QCoro::Task<void> writeJson(const char* key, foundation::Json value);
  QCoro::Task<QString> textSetting(const char* key, QString fallback);
  QCoro::Task<void> setTextSetting(const char* key, QString value);
  // Steps of the AI-session chain; they take the store by value because they may run after the
  // instance that queued them is gone.
  static QCoro::Task<void> writeSessions(LocalStore self, AiSessionMap sessions,
                                         UnreadableSessions unreadable);
  static QCoro::Task<void> removeSessions(LocalStore self);
  // Appends a step to the class-wide AI-session write chain (shared by every instance, complete at
  // program start). The step starts once the one before it has finished, whatever its outcome; the
  // caller gets this step's own outcome.
  static QCoro::Task<void> writeAi(std::function<QCoro::Task<void>()> step);

  foundation::PreferenceStore::Source source_;
  std::shared_ptr<StoredTabsText> tabsText_;
  // The history as it was last read: the menu and the address field read it often, and it changes far
  // less often, so the list parsed from the same stored text is handed out again.
  struct HistoryRead {
    std::optional<QString> text;
    QList<HistoryEntry> entries;
  };
  std::shared_ptr<HistoryRead> historyRead_;
};

}  // namespace varnel::storage
