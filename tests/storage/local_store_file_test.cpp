/*
 * Runs LocalStore over a real preference file and checks what reaches the disk and what comes
 * back. Tests write through the store, or plant raw text under a key to imitate old or damaged
 * data, and often reopen the file to see only what was written out. Strictly read lists fail as a
 * whole on damage, while lenient ones keep what they can and have the damaged text copied to a
 * backup key before a save replaces it. A fake clock drives the times and ids of the records.
 */
#include "store_test_support.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/preferences/file_preference_store.h"
#include "run_task.h"
#include "temp_dir.h"
#include "varnel_core/millis_id.h"

#include <QFile>

#include <memory>

using foundation::Time;
using varnel::BrowserTab;
using varnel::HistoryEntry;
using varnel::storage::LocalStore;

namespace {

// The local store over a real preference file in a fresh folder.
class LocalStoreFile : public test::TempDirTest {
 protected:
  // The base class goes first because the file path lies in the folder it prepares. The local
  // store works on the preference store through a plain pointer, so that one is created before it
  // and, by member order, destroyed after it.
  void SetUp() override {
    TempDirTest::SetUp();
    prefs_ = std::make_unique<foundation::FilePreferenceStore>(filePath());
    store_ = std::make_unique<LocalStore>(test::localStoreOver(prefs_.get()));
  }

  QString filePath() const { return path("prefs.json"); }

  // The preference file as a fresh store reads it from disk.
  std::unique_ptr<foundation::FilePreferenceStore> reopened() const {
    // A new object has none of the values that prefs_ holds in memory, so what it returns must
    // have come from the file.
    return std::make_unique<foundation::FilePreferenceStore>(filePath());
  }

  // Writes past LocalStore, so text that its own save methods would never produce can be planted.
  // The assertion marks the test as failed but returns only from this helper.
  void putText(const char* key, const QString& text) {
    ASSERT_TRUE(test::runTask(prefs_->setString(QString::fromLatin1(key), text)));
  }

  // The clock moves on five seconds before the entry is made, so a later call gives a later visit
  // time. Tests that need two entries in the same millisecond must build them without this helper.
  HistoryEntry visit(const QString& url, const QString& title) {
    clock_.advance(std::chrono::seconds(5));
    return HistoryEntry{.id = varnel::newMillisId(), .url = url, .title = title, .visitedAt = clock_.now()};
  }

  QList<HistoryEntry> history() { return test::runTask(store_->loadHistory()); }

  // Declared before the override that refers to it, so the override is gone before the clock is
  // destroyed.
  foundation::FakeClock clock_{Time::fromLocal({2024, 5, 1, 9, 0, 0, 0})};
  foundation::ClockOverride override_{clock_};
  std::unique_ptr<foundation::FilePreferenceStore> prefs_;
  std::unique_ptr<LocalStore> store_;
};

// The time ends in 457 microseconds below the millisecond, so storage that rounded to milliseconds
// would be noticed.
BrowserTab tab(const QString& id, bool isPrivate = false) {
  return BrowserTab{.tabId = id,
                    .url = "https://" + id + ".example/",
                    .title = id,
                    .isPrivate = isPrivate,
                    .createdAt = Time::fromMicrosecondsSinceEpoch(1714567890123457),
                    .lastVisitedAt = Time::fromMicrosecondsSinceEpoch(1714567890123457)};
}

TEST_F(LocalStoreFile, TabsAreWrittenCompactlyWithoutPrivateTabsAndReadBackFromDisk) {
  // The private tab sits between the two others, so dropping it must leave the order of the rest
  // intact.
  test::runTask(store_->saveTabs({tab("a"), tab("p", true), tab("b")}));
  QFile file(filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const foundation::Json onDisk = foundation::parseJson(QByteArrayView(file.readAll()));
  // The file is a JSON object whose value for this key is itself JSON held as text, so the list
  // comes out as a string that can be compared character by character.
  const QString stored = foundation::toQString(onDisk.at("varnel_tabs_v1"));
  EXPECT_TRUE(
      stored.startsWith(R"([{"tabId":"a","url":"https://a.example/","title":"a","isPrivate":false,)"));
  EXPECT_FALSE(stored.contains(u'\n'));
  EXPECT_FALSE(stored.contains(QStringLiteral("\"p\"")));

  const auto disk = reopened();
  LocalStore fromDisk = test::localStoreOver(disk.get());
  const QList<BrowserTab> tabs = test::runTask(fromDisk.loadTabs());
  ASSERT_EQ(tabs.size(), 2);
  EXPECT_EQ(tabs[0].tabId, "a");
  EXPECT_EQ(tabs[1].tabId, "b");
  EXPECT_EQ(tabs[1].createdAt.microsecondsSinceEpoch(), 1714567890123457);
}

// A page that keeps lengthening its own address must not grow the preference file without end.
TEST_F(LocalStoreFile, OverlongAddressesAreNotRecordedAndTabsKeepOnlyTheirSite) {
  // Pads with the letter a to exactly the wanted length. The start must not be longer than that,
  // or the count would be negative.
  const auto withLength = [](const QString& start, qsizetype length) {
    return start + QString(length - start.size(), u'a');
  };
  // This address is exactly at the limit and must be kept whole; the next one is a single
  // character over it.
  const QString longest =
      withLength(QStringLiteral("https://a.example/?q="), LocalStore::kMaxStoredUrlLength);
  const QString tooLong =
      withLength(QStringLiteral("https://b.example:8443/?q="), LocalStore::kMaxStoredUrlLength + 1);
  test::runTask(store_->addHistory(visit(longest, "Longest")));
  test::runTask(store_->addHistory(visit(tooLong, "Too long")));
  const QList<HistoryEntry> entries = history();
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].url, longest);

  BrowserTab kept = tab("kept").copyWith({.url = longest});
  // Unlike a history entry, a tab with an overlong address is not dropped. It keeps scheme, host
  // and port, so the address on port 8443 comes back as just its site with a closing slash.
  BrowserTab cut = tab("cut").copyWith({.url = tooLong});
  // The square bracket opens an IPv6 host that is never closed, so no site can be taken from the
  // address. The tab survives with an empty address.
  BrowserTab unparsable = tab("unparsable").copyWith({.url = withLength("https://[", 40000)});
  test::runTask(store_->saveTabs({kept, cut, unparsable}));
  const QList<BrowserTab> tabs = test::runTask(store_->loadTabs());
  ASSERT_EQ(tabs.size(), 3);
  EXPECT_EQ(tabs[0].url, longest);
  EXPECT_EQ(tabs[1].url, "https://b.example:8443/");
  EXPECT_EQ(tabs[2].url, "");
}

TEST_F(LocalStoreFile, PrivateTabsStoredByHandAreDroppedOnLoad) {
  // Planted as raw text because saveTabs would remove the private tab itself, and the check on
  // loading would then go untested.
  putText(LocalStore::kTabsKey,
          foundation::dumpJson(foundation::Json::array({tab("a", true).toJson(), tab("b").toJson()})));
  const QList<BrowserTab> tabs = test::runTask(store_->loadTabs());
  ASSERT_EQ(tabs.size(), 1);
  EXPECT_EQ(tabs[0].tabId, "b");
}

// Earlier versions stored the web engine's addresses in Qt's display form: a space where the address held
// "%20", letters for escapes, a host in its own script. Each list, downloads included, reads them as the
// addresses they were.
TEST_F(LocalStoreFile, AddressesStoredInTheDisplayFormAreReadInTheirEncodedForm) {
  // Pairs of stored text and expected result. A space becomes %20, é becomes its UTF-8 bytes
  // %C3%A9 and a Cyrillic host takes its xn-- form. Text that is already encoded must stay as it
  // is: My%20Doc may not turn into My%2520Doc, nor 50%25off into 50%off. Internal addresses and
  // plain words pass through unchanged.
  const std::pair<QString, QString> addresses[] = {
      {"http://127.0.0.1:8000/My Doc.html", "http://127.0.0.1:8000/My%20Doc.html"},
      {"https://example.com/café?q=a b#part two", "https://example.com/caf%C3%A9?q=a%20b#part%20two"},
      {"https://пример.рф/", "https://xn--e1afmkfd.xn--p1ai/"},
      {"https://example.com/My%20Doc.html", "https://example.com/My%20Doc.html"},
      {"https://example.com/sale/50%25off", "https://example.com/sale/50%25off"},
      {"varnel://home", "varnel://home"},
      {"a search, not an address", "a search, not an address"},
  };
  const Time at = clock_.now();
  foundation::Json tabs = foundation::Json::array();
  foundation::Json visits = foundation::Json::array();
  foundation::Json bookmarks = foundation::Json::array();
  foundation::Json saved = foundation::Json::array();
  foundation::Json downloads = foundation::Json::array();
  for (const auto& [stored, read] : addresses) {
    // The size before the push serves as the id, giving 0, 1, 2 and so on, so the tabs stay
    // distinct.
    tabs.push_back(tab(QString::number(tabs.size())).copyWith({.url = stored}).toJson());
    visits.push_back(
        HistoryEntry{.id = varnel::newMillisId(), .url = stored, .title = "t", .visitedAt = at}.toJson());
    bookmarks.push_back(
        varnel::Bookmark{.id = varnel::newMillisId(), .url = stored, .title = "t", .createdAt = at}.toJson());
    saved.push_back(
        varnel::ReadingListItem{.id = varnel::newMillisId(), .url = stored, .title = "t", .addedAt = at}
            .toJson());
    downloads.push_back(varnel::DownloadItem{.id = varnel::newMillisId(),
                                             .url = stored,
                                             .fileName = "f",
                                             .status = varnel::DownloadStatus::failed,
                                             .createdAt = at}
                            .toJson());
  }
  putText(LocalStore::kTabsKey, foundation::dumpJson(tabs));
  putText(LocalStore::kHistoryKey, foundation::dumpJson(visits));
  putText(LocalStore::kBookmarksKey, foundation::dumpJson(bookmarks));
  putText(LocalStore::kReadingListKey, foundation::dumpJson(saved));
  putText(LocalStore::kDownloadsKey, foundation::dumpJson(downloads));

  // Generic because the five record types have nothing in common here but a url member.
  const auto urls = [](const auto& records) {
    QStringList list;
    for (const auto& record : records) list << record.url;
    return list;
  };
  QStringList expected;
  for (const auto& [stored, read] : addresses) expected << read;
  // Comparing whole lists also shows that no record was dropped and that the order was kept.
  EXPECT_EQ(urls(test::runTask(store_->loadTabs())), expected);
  EXPECT_EQ(urls(history()), expected);
  EXPECT_EQ(urls(test::runTask(store_->loadBookmarks())), expected);
  EXPECT_EQ(urls(test::runTask(store_->loadReadingList())), expected);
  EXPECT_EQ(urls(test::runTask(store_->loadDownloads())), expected);
}

// One damaged stored value under a strictly read key.
struct StrictCase {
  const char* name;
  const char* key;
  const char* stored;  // null: a bool stored where text belongs
};

// Takes only the parameter interface, since the fixture already derives from the GoogleTest base
// class; TestWithParam would bring in that base a second time.
class StrictLoad : public LocalStoreFile, public ::testing::WithParamInterface<StrictCase> {};

TEST_P(StrictLoad, FailsTheWholeLoad) {
  const StrictCase& c = GetParam();
  const QString key = QString::fromLatin1(c.key);
  if (c.stored) {
    putText(c.key, QString::fromUtf8(c.stored));
  } else {
    // A bool goes in through its own setter, so the key exists but holds no text at all.
    ASSERT_TRUE(test::runTask(prefs_->setBool(key, true)));
  }
  // Picks the loader that belongs to the key. Any key not named here falls through to the
  // profiles, so a case for another list needs its own branch.
  const auto load = [&] {
    if (key == LocalStore::kTabsKey) return static_cast<void>(test::runTask(store_->loadTabs()));
    if (key == LocalStore::kHistoryKey) return static_cast<void>(test::runTask(store_->loadHistory()));
    if (key == LocalStore::kBookmarksKey) return static_cast<void>(test::runTask(store_->loadBookmarks()));
    return static_cast<void>(test::runTask(store_->loadProfiles()));
  };
  EXPECT_THROW(load(), foundation::FormatError);
}

// The damage ranges from text that is not JSON, through a wrong outer type, to a single element
// with a missing or unusable field. One bad element is enough to fail the list, so a caller never
// takes a partial list for the full one.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictLoad,
    ::testing::Values(StrictCase{"tabsNotJson", LocalStore::kTabsKey, "[{"},
                      StrictCase{"tabsNotAList", LocalStore::kTabsKey, R"({"tabId":"a"})"},
                      StrictCase{"tabsBadElement", LocalStore::kTabsKey,
                                 R"([{"tabId":"a","createdAt":"x","lastVisitedAt":"x"}])"},
                      StrictCase{"tabsElementNotObject", LocalStore::kTabsKey, R"([1])"},
                      StrictCase{"tabsWrongType", LocalStore::kTabsKey, nullptr},
                      StrictCase{"historyNotJson", LocalStore::kHistoryKey, "nope"},
                      StrictCase{"historyMissingTitle", LocalStore::kHistoryKey,
                                 R"([{"id":"1","url":"u","visitedAt":"2024-05-01"}])"},
                      StrictCase{"historyWrongType", LocalStore::kHistoryKey, nullptr},
                      StrictCase{"bookmarksNoCreatedAt", LocalStore::kBookmarksKey,
                                 R"([{"id":"1","url":"u","title":"t"}])"},
                      StrictCase{"bookmarksNotAList", LocalStore::kBookmarksKey, "\"x\""},
                      StrictCase{"profilesNoName", LocalStore::kProfilesKey, R"([{"profileId":"default"}])"},
                      StrictCase{"profilesNotJson", LocalStore::kProfilesKey, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalStoreFile, LenientKeysKeepWhatCanBeRead) {
  // Of the three elements only the middle one can be read: the first has a number as its id and
  // lacks the other fields, and the last is not an object.
  putText(LocalStore::kReadingListKey,
          R"([{"id":1},{"id":"r","url":"u","title":"t","addedAt":"2024-05-01T09:00:00.000"},5])");
  putText(LocalStore::kDownloadsKey, "not json");
  // An id alone is enough for x, while y is dropped because its builtIn is text and not a bool.
  putText(LocalStore::kCustomExtensionsKey, R"([{"id":"x"},{"id":"y","builtIn":"yes"}])");
  putText(LocalStore::kExtensionStateKey, "[true]");
  putText(LocalStore::kPrivacySettingsKey, "[]");
  // Sessions are not read entry by entry: t1 is fine on its own, but the bad t2 makes the whole
  // map load as empty.
  putText(LocalStore::kAiSessionsKey, R"({"t1":{"turns":[]},"t2":"not an object"})");
  const QList<varnel::ReadingListItem> readingList = test::runTask(store_->loadReadingList());
  ASSERT_EQ(readingList.size(), 1);
  EXPECT_EQ(readingList[0].id, "r");
  EXPECT_TRUE(test::runTask(store_->loadDownloads()).isEmpty());
  const QList<varnel::VarnelExtension> extensions = test::runTask(store_->loadCustomExtensions());
  ASSERT_EQ(extensions.size(), 1);
  EXPECT_EQ(extensions[0].manifest.id, "x");
  EXPECT_TRUE(test::runTask(store_->loadExtensionState()).isEmpty());
  EXPECT_EQ(test::runTask(store_->loadPrivacySettings()), foundation::Json::object());
  EXPECT_TRUE(test::runTask(store_->loadAiSessions()).isEmpty());
}

struct DamagedLenientCase {
  const char* name;
  const char* key;
  const char* stored;
};

class DamagedLenientValue : public LocalStoreFile, public ::testing::WithParamInterface<DamagedLenientCase> {
 protected:
  // Replaces the damaged value through the save method that belongs to the key. Anything but the
  // three lists is taken for the privacy settings, so a case with a new key needs a branch here.
  void save() {
    const QString key = QString::fromLatin1(GetParam().key);
    if (key == LocalStore::kReadingListKey) return test::runTask(store_->saveReadingList({}));
    if (key == LocalStore::kDownloadsKey) return test::runTask(store_->saveDownloads({}));
    if (key == LocalStore::kCustomExtensionsKey) return test::runTask(store_->saveCustomExtensions({}));
    foundation::Json privacy = foundation::Json::object();
    privacy["useCloudAi"] = false;
    test::runTask(store_->savePrivacySettings(privacy));
  }

  // The full marker is part of the filter, so the key itself is not counted among its own backups.
  QStringList backupKeys(const foundation::PreferenceStore& prefs) const {
    return prefs.keys().filter(QString::fromLatin1(GetParam().key) + QStringLiteral(".unreadable-"));
  }
};

TEST_P(DamagedLenientValue, IsKeptUnderABackupKeyBeforeTheFirstSaveReplacesIt) {
  const DamagedLenientCase& c = GetParam();
  putText(c.key, QString::fromUtf8(c.stored));
  save();
  // Read from disk, so a backup that existed only in memory would not pass.
  const auto disk = reopened();
  const QStringList backups = backupKeys(*disk);
  ASSERT_EQ(backups.size(), 1);
  EXPECT_EQ(disk->getString(backups[0]), QString::fromUtf8(c.stored));
  // The old text must be gone from its own key, otherwise the save would have kept a copy without
  // storing anything new.
  EXPECT_NE(disk->getString(c.key), QString::fromUtf8(c.stored));

  // What replaced it reads cleanly, so later saves keep no further copies.
  save();
  EXPECT_EQ(backupKeys(*reopened()).size(), 1);
}

// The first case holds one good entry and one bad one. Loading would quietly skip the bad one, so
// a save made from the loaded list would lose it for good if the original text were not set aside.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLenientValue,
    ::testing::Values(
        DamagedLenientCase{
            "readingListBadElement", LocalStore::kReadingListKey,
            R"([{"id":"r","url":"u","title":"t","addedAt":"2024-05-01T09:00:00.000"},{"id":1}])"},
        DamagedLenientCase{"downloadsNotJson", LocalStore::kDownloadsKey, "[{"},
        DamagedLenientCase{"extensionsNotAList", LocalStore::kCustomExtensionsKey, R"({"id":"x"})"},
        DamagedLenientCase{"privacyNotJson", LocalStore::kPrivacySettingsKey, "useCloudAi=false"},
        DamagedLenientCase{"privacyNotAnObject", LocalStore::kPrivacySettingsKey, "[false]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalStoreFile, ReadableLenientValuesAreReplacedWithoutABackup) {
  test::runTask(store_->saveReadingList(
      {varnel::ReadingListItem{.id = "r", .url = "u", .title = "t", .addedAt = clock_.now()}}));
  // The value being replaced was written by the store itself and reads without loss, so there is
  // nothing to set aside.
  test::runTask(store_->saveReadingList({}));
  test::runTask(store_->savePrivacySettings(foundation::Json::object()));
  test::runTask(store_->savePrivacySettings(foundation::Json::object()));
  // Compares the complete list of keys, so a stray backup under any name would fail the test.
  EXPECT_EQ(reopened()->keys(), (QStringList{LocalStore::kReadingListKey, LocalStore::kPrivacySettingsKey}));
}

TEST_F(LocalStoreFile, NothingStoredGivesTheDefaults) {
  // The profile list is never empty on a first start: a single ordinary profile stands in, whereas
  // tabs, history and bookmarks simply load as empty.
  const QList<varnel::BrowserProfile> profiles = test::runTask(store_->loadProfiles());
  ASSERT_EQ(profiles.size(), 1);
  EXPECT_EQ(profiles[0].profileId, "default");
  EXPECT_EQ(profiles[0].name, "Personal");
  EXPECT_FALSE(profiles[0].isPrivate);
  EXPECT_TRUE(test::runTask(store_->loadTabs()).isEmpty());
  EXPECT_TRUE(test::runTask(store_->loadHistory()).isEmpty());
  EXPECT_TRUE(test::runTask(store_->loadBookmarks()).isEmpty());
  EXPECT_EQ(test::runTask(store_->aiProvider()), "openai");
  EXPECT_EQ(test::runTask(store_->backendUrl()), "http://127.0.0.1:8787");
  EXPECT_EQ(test::runTask(store_->searchEngine()), "google");
  EXPECT_EQ(test::runTask(store_->themeMode()), "system");
  EXPECT_EQ(test::runTask(store_->wallpaperId()), "paper");
  EXPECT_EQ(test::runTask(store_->translateTarget()), "en");
  EXPECT_EQ(test::runTask(store_->downloadLocation()), "Downloads");
  EXPECT_FALSE(test::runTask(store_->askWhereToSave()));
}

TEST_F(LocalStoreFile, SettersStoreTheirValueUnchanged) {
  // The spaces and the capital letter must survive, which shows that the setter neither trims nor
  // normalises.
  test::runTask(store_->setSearchEngine(" Bing "));
  test::runTask(store_->setThemeMode("dark"));
  test::runTask(store_->setAskWhereToSave(true));
  test::runTask(store_->setBackendUrl("http://localhost:9000"));
  EXPECT_EQ(test::runTask(store_->searchEngine()), " Bing ");
  EXPECT_EQ(test::runTask(store_->themeMode()), "dark");
  EXPECT_TRUE(test::runTask(store_->askWhereToSave()));
  // The key is spelled out instead of taken from a constant, so a renamed key, which would lose
  // the users' stored setting, fails here.
  EXPECT_EQ(reopened()->getString("varnel_backend_url"), QString("http://localhost:9000"));
}

TEST_F(LocalStoreFile, SameNewestPageUpdatesTheEntryKeepingItsIdAndAUsableTitle) {
  const HistoryEntry first = visit("https://a.example/p?x=1", "First");
  test::runTask(store_->addHistory(first));
  // The added utm_source and fbclid parameters do not make this a different page, so the visit
  // merges into the first one. Its title is trimmed as it is taken over.
  const HistoryEntry again = visit("https://a.example/p?x=1&utm_source=mail&fbclid=9", "  Better title  ");
  test::runTask(store_->addHistory(again));
  // A title of spaces only must not replace the good one, and neither must the word Untitled in
  // the next visit.
  test::runTask(store_->addHistory(visit("https://a.example/p?x=1", "   ")));
  const HistoryEntry last = visit("https://a.example/p?x=1", "Untitled");
  test::runTask(store_->addHistory(last));

  const QList<HistoryEntry> entries = history();
  ASSERT_EQ(entries.size(), 1);
  // The merged entry keeps the id from the first visit, so anything that refers to it still finds
  // it, while address and time come from the last.
  EXPECT_EQ(entries[0].id, first.id);
  EXPECT_EQ(entries[0].url, last.url);
  EXPECT_EQ(entries[0].title, "Better title");
  EXPECT_EQ(entries[0].visitedAt.microsecondsSinceEpoch(), last.visitedAt.microsecondsSinceEpoch());
}

TEST_F(LocalStoreFile, OnlyTheNewestEntryIsMergedAndANewEntryKeepsItsTitleUntrimmed) {
  test::runTask(store_->addHistory(visit("https://a.example/", "A")));
  test::runTask(store_->addHistory(visit("https://b.example/", "B")));
  // The same page as the first visit, but another one lies between them, so it becomes an entry of
  // its own. Its title keeps the outer spaces that a merge would have trimmed.
  test::runTask(store_->addHistory(visit("https://a.example/", " A again ")));
  const QList<HistoryEntry> entries = history();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].title, " A again ");
  EXPECT_EQ(entries[1].url, "https://b.example/");
  EXPECT_EQ(entries[2].title, "A");
}

TEST_F(LocalStoreFile, The501stVisitDropsTheOldest) {
  foundation::Json stored = foundation::Json::array();
  // Counts down because history is stored with the newest entry first, so page 499 leads and page
  // 0 ends the list. The helper's clock still runs forward, which gives page 0 the latest time of
  // them all. That it is nevertheless the one dropped shows that position decides and not the
  // visit time.
  for (int i = 499; i >= 0; --i)
    stored.push_back(visit(QStringLiteral("https://e.example/%1").arg(i), "t").toJson());
  putText(LocalStore::kHistoryKey, foundation::dumpJson(stored));
  // Makes 501 entries for a limit of 500: page 500 goes to the front and page 0 falls off the end,
  // leaving page 1 last.
  test::runTask(store_->addHistory(visit("https://e.example/500", "t")));
  const QList<HistoryEntry> entries = history();
  ASSERT_EQ(entries.size(), 500);
  EXPECT_EQ(entries.front().url, "https://e.example/500");
  EXPECT_EQ(entries[1].url, "https://e.example/499");
  EXPECT_EQ(entries.back().url, "https://e.example/1");
}

TEST_F(LocalStoreFile, VisitsInOneMillisecondGetDistinctIdsSoDeletingOneKeepsTheOther) {
  // The clock stands still: both entries are made in the same millisecond.
  const HistoryEntry a{
      .id = varnel::newMillisId(), .url = "https://a.example/", .title = "A", .visitedAt = clock_.now()};
  const HistoryEntry b{
      .id = varnel::newMillisId(), .url = "https://b.example/", .title = "B", .visitedAt = clock_.now()};
  test::runTask(store_->addHistory(a));
  test::runTask(store_->addHistory(b));
  // Deleting goes by id alone, so with a shared id both entries would disappear.
  test::runTask(store_->deleteHistory(a.id));
  const QList<HistoryEntry> entries = history();
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].id, b.id);
}

TEST_F(LocalStoreFile, DamagedHistoryIsSetAsideAndRecordingGoesOn) {
  putText(LocalStore::kHistoryKey, R"([{"id":"1"},5])");
  // A delete on an unreadable list raises and leaves the stored text untouched; unlike adding, it
  // does not set the damage aside.
  EXPECT_THROW(test::runTask(store_->deleteHistory("1")), foundation::FormatError);
  EXPECT_EQ(reopened()->getString(LocalStore::kHistoryKey), QString(R"([{"id":"1"},5])"));

  // The first add moves the damaged text to a backup key and starts a new list. The second finds
  // that list readable, so there is still only one backup.
  test::runTask(store_->addHistory(visit("https://a.example/", "A")));
  test::runTask(store_->addHistory(visit("https://b.example/", "B")));

  const auto disk = reopened();
  const QStringList backups = disk->keys().filter(QStringLiteral("varnel_history_v1.unreadable-"));
  ASSERT_EQ(backups.size(), 1);
  EXPECT_EQ(disk->getString(backups[0]), QString(R"([{"id":"1"},5])"));
  const QList<HistoryEntry> entries = history();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].url, "https://b.example/");
}

TEST_F(LocalStoreFile, EachHistoryReadShowsWhatIsStoredNow) {
  test::runTask(store_->addHistory(visit("https://a.example/", "A")));
  ASSERT_EQ(history().size(), 1);
  // A second read with no write in between must give the same answer.
  EXPECT_EQ(history().size(), 1);

  // Written past this store, as another holder of the preference file would.
  const QString written = prefs_->getString(LocalStore::kHistoryKey).value();
  foundation::Json list = foundation::parseJson(written);
  // Added at the end of the stored list, so it comes back at index 1, behind the entry already
  // there.
  list.push_back(visit("https://b.example/", "B").toJson());
  putText(LocalStore::kHistoryKey, foundation::dumpJson(list));
  const QList<HistoryEntry> both = history();
  ASSERT_EQ(both.size(), 2);
  EXPECT_EQ(both[1].url, "https://b.example/");

  // Damage must show up at once even after good reads, and putting the earlier text back must
  // bring the single entry back. A result remembered from an earlier read may not outlive the text
  // it came from.
  putText(LocalStore::kHistoryKey, R"([{"id":"1"},5])");
  EXPECT_THROW(history(), foundation::FormatError);
  putText(LocalStore::kHistoryKey, written);
  EXPECT_EQ(history().size(), 1);
}

TEST_F(LocalStoreFile, DeleteWithNothingStoredWritesNothingAndClearRemovesTheKey) {
  // With no history there is nothing to delete, and the call must not leave an empty list behind.
  test::runTask(store_->deleteHistory("1"));
  EXPECT_FALSE(prefs_->contains(LocalStore::kHistoryKey));
  test::runTask(store_->addHistory(visit("https://a.example/", "A")));
  test::runTask(store_->clearHistory());
  // Clearing removes the key altogether instead of storing an empty list.
  EXPECT_FALSE(reopened()->contains(LocalStore::kHistoryKey));
}

TEST_F(LocalStoreFile, RecentSearchesAreTrimmedUniqueIgnoringCaseAndCappedAt12) {
  test::runTask(store_->addRecentSearch("   "));
  EXPECT_FALSE(prefs_->contains(LocalStore::kRecentSearchesKey));
  // The newest search goes to the front, so afterwards query 12 leads and query 1 is last, with
  // the list exactly full.
  for (int i = 1; i <= 12; ++i) test::runTask(store_->addRecentSearch(QStringLiteral("query %1").arg(i)));
  // Trimmed to QUERY 5, this equals query 5 when case is ignored. The old entry makes way for the
  // new spelling at the front, so the count stays at 12 and query 1 is not pushed out.
  test::runTask(store_->addRecentSearch("  QUERY 5 "));
  QStringList searches = test::runTask(store_->loadRecentSearches());
  ASSERT_EQ(searches.size(), 12);
  EXPECT_EQ(searches[0], "QUERY 5");
  EXPECT_FALSE(searches.contains("query 5"));
  EXPECT_EQ(searches.back(), "query 1");
  // This one matches nothing in the list, so it is a true thirteenth entry and pushes out query 1.
  test::runTask(store_->addRecentSearch("query 13"));
  searches = test::runTask(store_->loadRecentSearches());
  ASSERT_EQ(searches.size(), 12);
  EXPECT_EQ(searches[0], "query 13");
  EXPECT_FALSE(searches.contains("query 1"));
  test::runTask(store_->clearRecentSearches());
  EXPECT_TRUE(test::runTask(store_->loadRecentSearches()).isEmpty());
}

TEST_F(LocalStoreFile, SavingDownloadsKeepsTheFirst200) {
  const varnel::DownloadItem base{.id = "", .url = "u", .fileName = "f"};
  QList<varnel::DownloadItem> downloads(250, base);
  // Ids follow the position, so the ends of the stored list show that entries 200 to 249 were cut
  // and not the first ones.
  for (int i = 0; i < downloads.size(); ++i) downloads[i].id = QString::number(i);
  test::runTask(store_->saveDownloads(downloads));
  const QList<varnel::DownloadItem> stored = test::runTask(store_->loadDownloads());
  ASSERT_EQ(stored.size(), 200);
  EXPECT_EQ(stored.front().id, "0");
  EXPECT_EQ(stored.back().id, "199");
}

TEST_F(LocalStoreFile, StoredExtensionsCanNeverBeBuiltIn) {
  // The stored text claims to be built in. Loading keeps the entry, its id and its enabled state
  // but forces builtIn to false, so that status cannot be gained by editing the preference file.
  putText(
      LocalStore::kCustomExtensionsKey,
      R"j([{"id":"evil","name":"Looks official","builtIn":true,"enabled":true,"contentScript":"steal()"}])j");
  const QList<varnel::VarnelExtension> extensions = test::runTask(store_->loadCustomExtensions());
  ASSERT_EQ(extensions.size(), 1);
  EXPECT_EQ(extensions[0].manifest.id, "evil");
  EXPECT_TRUE(extensions[0].enabled);
  EXPECT_FALSE(extensions[0].manifest.builtIn);
}

TEST_F(LocalStoreFile, ExtensionStateCountsOnlyExactTrueAsEnabled) {
  // The text "true" and the number 1 are not the JSON value true, so both read as off. Their keys
  // stay in the map and are not dropped.
  putText(LocalStore::kExtensionStateKey, R"({"a":true,"b":"true","c":1,"d":false})");
  const varnel::storage::ExtensionStateMap state = test::runTask(store_->loadExtensionState());
  EXPECT_EQ(state,
            (varnel::storage::ExtensionStateMap{{"a", true}, {"b", false}, {"c", false}, {"d", false}}));
  test::runTask(store_->saveExtensionState({{"x", true}, {"y", false}}));
  EXPECT_EQ(reopened()->getString(LocalStore::kExtensionStateKey), QString(R"({"x":true,"y":false})"));
}

TEST_F(LocalStoreFile, ListsRoundTripThroughTheFile) {
  const varnel::Bookmark bookmark{.id = "1",
                                  .url = "https://a.example/",
                                  .title = "A",
                                  .folderId = QString("Work"),
                                  .createdAt = clock_.now()};
  const varnel::ReadingListItem item{.id = "r", .url = "u", .title = "t", .addedAt = clock_.now()};
  const varnel::BrowserProfile profile{.profileId = "5", .name = "Work", .isPrivate = true};
  test::runTask(store_->saveBookmarks({bookmark}));
  test::runTask(store_->saveReadingList({item}));
  test::runTask(store_->saveProfiles({profile}));
  const auto disk = reopened();
  // A second store over the reopened file, so the lists are read from what the first one wrote to
  // disk.
  LocalStore fromDisk = test::localStoreOver(disk.get());
  EXPECT_EQ(test::runTask(fromDisk.loadBookmarks()).at(0).folderId, QString("Work"));
  EXPECT_EQ(test::runTask(fromDisk.loadReadingList()).at(0).id, "r");
  EXPECT_TRUE(test::runTask(fromDisk.loadProfiles()).at(0).isPrivate);
}

TEST_F(LocalStoreFile, AnUnreadableValueIsKeptUnderABackupKeyBeforeAnythingNewIsWritten) {
  putText(LocalStore::kBookmarksKey, "[{damaged");
  EXPECT_THROW(test::runTask(store_->loadBookmarks()), foundation::FormatError);
  // The backup has to come before the save, which overwrites the damaged text without asking. The
  // returned key is the way back to it.
  const QString backupKey = test::runTask(store_->backupRawValue(LocalStore::kBookmarksKey));
  EXPECT_TRUE(backupKey.startsWith("varnel_bookmarks_v1."));
  test::runTask(store_->saveBookmarks({}));
  const auto fromDisk = reopened();
  EXPECT_EQ(fromDisk->getString(backupKey), QString("[{damaged"));
  EXPECT_EQ(fromDisk->getString(LocalStore::kBookmarksKey), QString("[]"));

  ASSERT_TRUE(test::runTask(prefs_->setBool(LocalStore::kTabsKey, true)));
  const QString tabsBackup = test::runTask(store_->backupRawValue(LocalStore::kTabsKey));
  EXPECT_NE(tabsBackup, backupKey);
  // The copy keeps the stored type: a bool comes back as a bool and is not turned into text.
  EXPECT_EQ(prefs_->getBool(tabsBackup), true);
  // Nothing is stored under this key, so there is nothing to copy and the returned key is empty.
  EXPECT_EQ(test::runTask(store_->backupRawValue(LocalStore::kHistoryKey)), QString());
}

TEST_F(LocalStoreFile, PrivacySwitchesRoundTripAsACompactObject) {
  foundation::Json map = foundation::Json::object();
  map["recordHistory"] = false;
  map["region"] = "India";
  test::runTask(store_->savePrivacySettings(map));
  // Stored without spaces or line breaks and with both values in their own types, a bool and a
  // text.
  EXPECT_EQ(reopened()->getString(LocalStore::kPrivacySettingsKey),
            QString(R"({"recordHistory":false,"region":"India"})"));
  EXPECT_EQ(test::runTask(store_->loadPrivacySettings()), map);
}

}  // namespace
