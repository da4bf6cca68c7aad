#include "download_fixture.h"

#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "varnel/services/download_errors.h"
#include "varnel/services/download_files.h"
#include "varnel/services/download_notifier.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>

#include <sys/xattr.h>

namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using varnel::DownloadItem;
using varnel::DownloadStatus;

// Ids as this manager gives them.
const QString kRun1 = QStringLiteral("0b6f3a52-8c1d-4e2f-9a7b-5d4c3b2a1e09");
const QString kRun2 = QStringLiteral("7c2e9d41-3b5a-4f6e-8d1c-2a9b8c7d6e5f");

class DownloadListTest : public test::DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    // The download folder the setting names is the one these downloads run in.
    test::runTask(store_->setDownloadLocation(folder_));
  }

  DownloadItem record(const QString& id, DownloadStatus status, const std::optional<QString>& localPath,
                      qint64 bytes = 0, bool isPrivate = false) {
    DownloadItem item;
    item.id = id;
    item.url = QStringLiteral("https://files.test/") + id;
    item.fileName = id;
    item.status = status;
    item.bytesReceived = bytes;
    item.totalBytes = bytes;
    item.localPath = localPath;
    item.isPrivate = isPrivate;
    return item;
  }
  // The record as the browser writes it when the download completes: with its file's modification time.
  static DownloadItem stamped(DownloadItem item) {
    item.fileModifiedAt = varnel::services::DownloadFiles::modifiedTime(*item.localPath);
    EXPECT_TRUE(item.fileModifiedAt.has_value()) << item.localPath->toStdString();
    return item;
  }
  void storeList(const QList<DownloadItem>& items) { test::runTask(store_->saveDownloads(items)); }
  QString pathIn(const QString& name) const { return folder_ + u'/' + name; }
};

TEST_F(DownloadListTest, RestoreMarksRunningDownloadsInterruptedAndRemovesTheirTemporaryFiles) {
  writeFile(pathIn(QStringLiteral("a.zip.") + kRun1 + QStringLiteral(".part")), "partial");
  writeFile(pathIn(QStringLiteral("a.zip")), "someone else's");
  storeList({record(kRun1, DownloadStatus::active, pathIn(QStringLiteral("a.zip")), 7),
             record(QStringLiteral("wait1"), DownloadStatus::pending, std::nullopt),
             record(QStringLiteral("done1"), DownloadStatus::completed, pathIn(QStringLiteral("b.pdf")), 3),
             record(QStringLiteral("secret"), DownloadStatus::completed, std::nullopt, 0, true)});

  // A download saved while the stored list is still being read stays in front of it.
  held_.holdNext();
  manager_ = std::make_unique<DownloadManager>(
      store_, [](const QList<DownloadItem>&) {}, launcher_);
  auto restoring = manager_->loadPersisted();
  const QString saved = test::runTask(manager_->saveBlobBytes("shot", folder_, QStringLiteral("shot.png"),
                                                              false, QStringLiteral("image/png")));
  held_.release();
  test::runTask(std::move(restoring));

  QStringList ids;
  for (const DownloadItem& item : manager().items()) ids.append(item.id);
  EXPECT_EQ(ids, QStringList({saved, kRun1, "wait1", "done1"}));
  for (const QString& id : {kRun1, QStringLiteral("wait1")}) {
    const DownloadItem item = *manager().itemFor(id);
    EXPECT_EQ(item.status, DownloadStatus::failed);
    EXPECT_EQ(item.errorMessage, QStringLiteral("Interrupted by app restart"));
  }
  EXPECT_EQ(manager().itemFor(QStringLiteral("done1"))->status, DownloadStatus::completed);
  EXPECT_EQ(filesIn(folder_), QStringList({"a.zip", "shot.png"}));
  // The corrected list is stored at once.
  EXPECT_EQ(stored().size(), 4);
  EXPECT_EQ(stored().at(1).errorMessage, QStringLiteral("Interrupted by app restart"));
}

// A stored record the browser did not write as it stands (damaged, or another's) may name any folder
// and any id. At start every running record is marked failed, but only a temporary file of the
// browser's own, in its download folder under the name it gives, is removed: nothing elsewhere, nothing
// an id or a path climbs to, nothing under an id the browser never gives.
TEST_F(DownloadListTest, AtStartOnlyTheBrowsersOwnTemporaryFilesInItsDownloadFolderAreRemoved) {
  const QString elsewhere = path(QStringLiteral("thesis"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  // Where an id that climbs would lead from "a" in the download folder.
  ASSERT_TRUE(QDir().mkpath(pathIn(QStringLiteral("a."))));
  const QStringList foreign = {QStringLiteral("thesis.pdf.download"), QStringLiteral("data.csv.x1.part"),
                               QStringLiteral("report.pdf.") + kRun2 + QStringLiteral(".part")};
  for (const QString& name : foreign) writeFile(elsewhere + u'/' + name, "not the browser's");
  writeFile(pathIn(QStringLiteral("own.pdf.") + kRun1 + QStringLiteral(".part")), "left by the browser");
  writeFile(pathIn(QStringLiteral("page.bin.download")), "left by the web engine");
  writeFile(pathIn(QStringLiteral("notes.txt.x1.part")), "no id the browser gives");

  const auto running = [](const QString& id, const QString& localPath) {
    return nlohmann::ordered_json{{"id", id.toStdString()},
                                  {"url", "https://files.test/f"},
                                  {"fileName", QFileInfo(localPath).fileName().toStdString()},
                                  {"status", "active"},
                                  {"bytesReceived", 3},
                                  {"localPath", localPath.toStdString()}};
  };
  const nlohmann::ordered_json records = {
      running(QStringLiteral("tab:1"), elsewhere + QStringLiteral("/thesis.pdf")),
      running(QStringLiteral("x1"), elsewhere + QStringLiteral("/data.csv")),
      running(kRun2, folder_ + QStringLiteral("/../thesis/report.pdf")),
      running(QStringLiteral("/../../thesis/data.csv.x1"), pathIn(QStringLiteral("a"))),
      running(QStringLiteral("x1"), pathIn(QStringLiteral("notes.txt"))),
      running(kRun1, pathIn(QStringLiteral("own.pdf"))),
      running(QStringLiteral("tab:2"), pathIn(QStringLiteral("page.bin")))};
  prefs_.setRaw(QString::fromLatin1(varnel::storage::LocalStore::kDownloadsKey), records.dump());

  ASSERT_EQ(manager().items().size(), 7);
  for (const DownloadItem& item : manager().items()) {
    EXPECT_EQ(item.status, DownloadStatus::failed) << item.id.toStdString();
    EXPECT_EQ(item.errorMessage, QStringLiteral("Interrupted by app restart"));
  }
  QStringList left = foreign;
  left.sort();
  EXPECT_EQ(filesIn(elsewhere), left);
  EXPECT_EQ(filesIn(folder_), QStringList{QStringLiteral("notes.txt.x1.part")});
}

// Deleting a download that did not complete, from its row or by clearing the list with the files,
// removes its temporary file by the rule of the start: only the browser's own, in its download folder
// under the name it gives. A damaged or foreign record that names another folder leaves the list and
// touches no file there; a completed download's file is still deleted where it was saved.
TEST_F(DownloadListTest, DeletingADownloadThatDidNotCompleteRemovesOnlyTheBrowsersOwnTemporaryFile) {
  const QString kRun3 = QStringLiteral("5e1d7c3b-9a2f-4b6d-8e0c-1f3a5b7d9c2e");
  const QString kRun4 = QStringLiteral("9d8c7b6a-5f4e-4d3c-ab2a-1f0e9d8c7b6a");
  const QString elsewhere = path(QStringLiteral("other"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  const QString foreignPart = QStringLiteral("data.csv.") + kRun2 + QStringLiteral(".part");
  const QString interruptedPart = QStringLiteral("notes.txt.") + kRun3 + QStringLiteral(".part");
  writeFile(elsewhere + u'/' + foreignPart, "not the browser's");
  writeFile(elsewhere + u'/' + interruptedPart, "not the browser's either");
  writeFile(elsewhere + QStringLiteral("/saved.pdf"), "123");
  writeFile(pathIn(QStringLiteral("own.pdf.") + kRun1 + QStringLiteral(".part")), "left by the browser");
  writeFile(pathIn(QStringLiteral("page.bin.download")), "left by the web engine");
  storeList(
      {record(kRun2, DownloadStatus::failed, elsewhere + QStringLiteral("/data.csv"), 3),
       record(kRun1, DownloadStatus::failed, pathIn(QStringLiteral("own.pdf")), 3),
       record(kRun3, DownloadStatus::active, elsewhere + QStringLiteral("/notes.txt"), 3),
       record(QStringLiteral("tab:2"), DownloadStatus::cancelled, pathIn(QStringLiteral("page.bin")), 3),
       stamped(record(kRun4, DownloadStatus::completed, elsewhere + QStringLiteral("/saved.pdf"), 3))});
  ASSERT_EQ(manager().items().size(), 5);

  for (const QString& id : {kRun2, kRun1, kRun4}) {
    EXPECT_EQ(test::runTask(manager().deleteFile(id)), DownloadManager::Deletion::removed)
        << id.toStdString();
  }
  test::runTask(manager().clearAll(true, false));

  EXPECT_TRUE(manager().items().isEmpty());
  EXPECT_EQ(filesIn(elsewhere), QStringList({foreignPart, interruptedPart}));
  EXPECT_EQ(filesIn(folder_), QStringList());
}

// A record whose name is one file's and whose path names another (damaged, or another's): Delete names
// the file at the path, in its folder, and keeps it, since neither its size nor its modification time is
// the record's; only the record goes.
TEST_F(DownloadListTest, DeletingARecordThatNamesAnotherFileKeepsThatFile) {
  const QString documents = path(QStringLiteral("Documents"));
  ASSERT_TRUE(QDir().mkpath(documents));
  const QString thesis = documents + QStringLiteral("/thesis.pdf");
  writeFile(thesis, "%PDF-1.7 four years of work");
  writeFile(pathIn(QStringLiteral("holiday.jpg")), "jpg");
  DownloadItem holiday = record(QStringLiteral("holiday"), DownloadStatus::completed, thesis, 3);
  holiday.fileName = QStringLiteral("holiday.jpg");
  // The same record as a version that stored the modification time wrote it, for a file of its own.
  DownloadItem stampedHoliday = stamped(
      record(QStringLiteral("stamped"), DownloadStatus::completed, pathIn(QStringLiteral("holiday.jpg")), 3));
  stampedHoliday.localPath = thesis;
  storeList({holiday, stampedHoliday});

  for (const QString& id : {QStringLiteral("holiday"), QStringLiteral("stamped")}) {
    SCOPED_TRACE(id.toStdString());
    const auto check = test::runTask(manager().checkFile(id));
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->path, thesis);
    EXPECT_FALSE(check->inDownloadFolder);
    EXPECT_EQ(check->state, id == u"holiday" ? varnel::services::DownloadFileCheck::State::unchecked
                                             : varnel::services::DownloadFileCheck::State::changed);
    EXPECT_EQ(test::runTask(manager().deleteFile(id)), DownloadManager::Deletion::fileKept);
    EXPECT_FALSE(manager().itemFor(id).has_value());
    EXPECT_EQ(readFile(thesis), QByteArray("%PDF-1.7 four years of work"));
  }
  EXPECT_TRUE(QFile::exists(pathIn(QStringLiteral("holiday.jpg"))));
  EXPECT_TRUE(stored().isEmpty());
}

// Restores the working folder a test moved to.
class WorkingFolder {
 public:
  explicit WorkingFolder(const QString& folder) : before_(QDir::currentPath()) { QDir::setCurrent(folder); }
  ~WorkingFolder() { QDir::setCurrent(before_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  QString before_;
};

// A record whose path is relative ("Documents/thesis3.pdf") names no file the browser can trust, even
// where one of its size and time lies under the folder the program was started in: Delete names the
// path as given and removes the record only, and so does clearing with files, which counts it kept.
TEST_F(DownloadListTest, ARecordWithARelativePathIsRemovedWithoutItsFile) {
  const QString started = path(QStringLiteral("started"));
  ASSERT_TRUE(QDir().mkpath(started + QStringLiteral("/Documents")));
  const QString thesis = started + QStringLiteral("/Documents/thesis3.pdf");
  writeFile(thesis, "%PDF-1.7 thesis");
  const WorkingFolder startedHere(started);
  const auto recordOf = [&](const QString& id) {
    DownloadItem item = stamped(record(id, DownloadStatus::completed, thesis, 15));
    item.fileName = QStringLiteral("holiday3.jpg");
    item.localPath = QStringLiteral("Documents/thesis3.pdf");
    return item;
  };
  storeList({recordOf(QStringLiteral("deleted")), recordOf(QStringLiteral("cleared"))});

  const auto check = test::runTask(manager().checkFile(QStringLiteral("deleted")));
  ASSERT_TRUE(check.has_value());
  EXPECT_EQ(check->state, varnel::services::DownloadFileCheck::State::unchecked);
  EXPECT_EQ(check->path, QStringLiteral("Documents/thesis3.pdf"));
  EXPECT_FALSE(check->inDownloadFolder);
  EXPECT_EQ(test::runTask(manager().deleteFile(QStringLiteral("deleted"))),
            DownloadManager::Deletion::fileKept);
  EXPECT_FALSE(manager().itemFor(QStringLiteral("deleted")).has_value());

  const varnel::services::KeptFiles kept = test::runTask(manager().clearAll(true, true));
  EXPECT_EQ(kept.unchecked, 1);
  EXPECT_TRUE(manager().items().isEmpty());
  EXPECT_EQ(readFile(thesis), QByteArray("%PDF-1.7 thesis"));
}

TEST_F(DownloadListTest, ATransferCutOffByTheEndOfTheProgramReadsInterruptedAtTheNextStart) {
  server_.route("GET", "/big.bin", slowBody());
  const QString id = start(QStringLiteral("/big.bin"));
  ASSERT_TRUE(becomesActive(id));
  ASSERT_TRUE(waitUntil([&] { return !stored().isEmpty() && stored().first().localPath.has_value(); }));
  const int before = publications_;
  manager_.reset();
  QTest::qWait(100);
  EXPECT_EQ(publications_, before);

  const DownloadItem item = *manager().itemFor(id);
  EXPECT_EQ(item.status, DownloadStatus::failed);
  EXPECT_EQ(item.errorMessage, QStringLiteral("Interrupted by app restart"));
  EXPECT_TRUE(partFiles(folder_).isEmpty());
}

// The web engine's downloads are stored while they run too, so the next start knows of one the end of
// the program cut off.
// The engine's partial file goes with it; a file of that name beside a download of this manager's own is
// someone else's.
TEST_F(DownloadListTest, AnEngineDownloadCutOffByTheEndOfTheProgramReadsInterruptedAtTheNextStart) {
  const DownloadItem item =
      record(QStringLiteral("tab:1"), DownloadStatus::active, pathIn(QStringLiteral("e.bin")), 5);
  writeFile(pathIn(QStringLiteral("e.bin.download")), "what the engine had");
  writeFile(pathIn(QStringLiteral("own.zip.download")), "someone else's");
  storeList({record(QStringLiteral("own"), DownloadStatus::active, pathIn(QStringLiteral("own.zip")), 2)});
  manager().observeNativeDownload(item, []() -> QCoro::Task<void> { co_return; });
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 2; }));
  EXPECT_EQ(stored().first().status, DownloadStatus::active);
  manager_.reset();

  const auto restored = manager().itemFor(item.id);
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->status, DownloadStatus::failed);
  EXPECT_EQ(restored->errorMessage, QStringLiteral("Interrupted by app restart"));
  EXPECT_EQ(restored->fileName, item.fileName);
  EXPECT_EQ(restored->bytesReceived, 5);
  EXPECT_EQ(filesIn(folder_), QStringList({"own.zip.download"}));
}

// A download that waited for the user's choice when the program ended was never theirs: the next start
// reads it cancelled, as their Cancel would have left it, and a later event of the engine keeps the mark
// only while the download runs.
TEST_F(DownloadListTest, ADownloadWaitingForTheUsersChoiceIsCancelledByTheEndOfTheProgram) {
  const DownloadItem item =
      record(QStringLiteral("tab:1"), DownloadStatus::active, pathIn(QStringLiteral("update.sh")), 5);
  manager().observeNativeDownload(item, []() -> QCoro::Task<void> { co_return; });
  manager().awaitChoice(item.id, true);
  EXPECT_TRUE(manager().itemFor(item.id)->awaitingChoice);
  manager().observeNativeDownload(item.copyWith({.bytesReceived = 9}),
                                  []() -> QCoro::Task<void> { co_return; });
  EXPECT_TRUE(manager().itemFor(item.id)->awaitingChoice) << "an event of the engine took the mark off";
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1 && stored().first().awaitingChoice; }));
  manager_.reset();

  const auto restored = manager().itemFor(item.id);
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->status, DownloadStatus::cancelled);
  EXPECT_EQ(restored->errorMessage, QStringLiteral("Cancelled"));
  EXPECT_FALSE(restored->awaitingChoice);
  ASSERT_TRUE(waitUntil([&] { return !stored().isEmpty() && !stored().first().awaitingChoice; }));
  EXPECT_EQ(stored().first().status, DownloadStatus::cancelled);

  const DownloadItem kept =
      record(QStringLiteral("tab:2"), DownloadStatus::active, pathIn(QStringLiteral("kept.sh")), 5);
  manager().observeNativeDownload(kept, []() -> QCoro::Task<void> { co_return; });
  manager().awaitChoice(kept.id, true);
  manager().observeNativeDownload(kept.copyWith({.status = DownloadStatus::completed}),
                                  []() -> QCoro::Task<void> { co_return; });
  EXPECT_FALSE(manager().itemFor(kept.id)->awaitingChoice);
}

// So is one whose first bytes were still to show whether it can run code: it was never kept either.
TEST_F(DownloadListTest, ADownloadWaitingForItsFirstBytesToBeCheckedIsCancelledByTheEndOfTheProgram) {
  const DownloadItem item =
      record(QStringLiteral("tab:1"), DownloadStatus::active, pathIn(QStringLiteral("elf.bin")), 1);
  manager().observeNativeDownload(item, []() -> QCoro::Task<void> { co_return; });
  manager().awaitCheck(item.id, true);
  manager().observeNativeDownload(item.copyWith({.bytesReceived = 3}),
                                  []() -> QCoro::Task<void> { co_return; });
  EXPECT_TRUE(manager().itemFor(item.id)->awaitingCheck) << "an event of the engine took the mark off";
  EXPECT_FALSE(manager().itemFor(item.id)->awaitingChoice);
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1 && stored().first().awaitingCheck; }));
  manager_.reset();

  const auto restored = manager().itemFor(item.id);
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->status, DownloadStatus::cancelled);
  EXPECT_EQ(restored->errorMessage, QStringLiteral("Cancelled"));
  EXPECT_FALSE(restored->awaitingCheck);
  ASSERT_TRUE(waitUntil([&] { return !stored().isEmpty() && !stored().first().awaitingCheck; }));
  EXPECT_EQ(stored().first().status, DownloadStatus::cancelled);
}

// A running download's record follows what it received, a few seconds behind at most, so a program that
// is killed keeps it; the list is not written again on every progress event.
TEST_F(DownloadListTest, ARunningDownloadsProgressIsStoredALittleBehindAndNotOnEveryEvent) {
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  const auto storedBytes = [this] {
    QCoreApplication::processEvents();
    const QList<DownloadItem> kept = stored();
    return kept.isEmpty() ? qint64(-1) : kept.first().bytesReceived;
  };
  DownloadItem item =
      record(QStringLiteral("tab:1"), DownloadStatus::active, pathIn(QStringLiteral("e.bin")));
  item.totalBytes = 30'000'000;
  const auto noCancel = []() -> QCoro::Task<void> { co_return; };
  manager();
  const int writesBefore = prefs_.writeCount();
  constexpr auto kEvery = 100ms;
  constexpr int kEvents = 100;
  const auto behind = DownloadManager::kLongestProgressSaveWait / kEvery + 1;
  for (int i = 0; i < kEvents; ++i) {
    manager().observeNativeDownload(item.copyWith({.bytesReceived = i * 10'000}), noCancel);
    timers.advance(kEvery);
    ASSERT_GE(storedBytes(), std::max<qint64>(0, i - behind) * 10'000) << "after event " << i;
  }
  EXPECT_LE(prefs_.writeCount() - writesBefore,
            kEvents * kEvery / DownloadManager::kLongestProgressSaveWait + 2)
      << "the list was written on every progress event";

  // The download stalls: what it had is stored shortly after.
  timers.advance(DownloadManager::kProgressSaveDelay);
  EXPECT_EQ(storedBytes(), (kEvents - 1) * 10'000);
  manager_.reset();
  EXPECT_EQ(manager().itemFor(item.id)->bytesReceived, (kEvents - 1) * 10'000);
  EXPECT_EQ(manager().itemFor(item.id)->errorMessage, QStringLiteral("Interrupted by app restart"));
  // Its timers go with the fake time.
  manager_.reset();
}

// The engine reports no start time: the record stored while a download runs, as it ends and after a
// restart keeps the time of its first event, not that of the last time the list was written.
TEST_F(DownloadListTest, AnEngineDownloadKeepsTheTimeItBeganThroughEverySave) {
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  const foundation::Time began = foundation::Time::fromMicrosecondsSinceEpoch(1'800'000'000'000'000);
  foundation::FakeClock clock(began);
  foundation::ClockOverride useClock(clock);
  const auto storedTime = [this] {
    QCoreApplication::processEvents();
    const QList<DownloadItem> kept = stored();
    return kept.isEmpty() ? std::nullopt : kept.first().createdAt;
  };
  const DownloadItem item =
      record(QStringLiteral("tab:1"), DownloadStatus::active, pathIn(QStringLiteral("e.bin")));
  const auto noCancel = []() -> QCoro::Task<void> { co_return; };
  manager().observeNativeDownload(item, noCancel);
  ASSERT_TRUE(waitUntil([&] { return storedTime().has_value(); }));
  EXPECT_EQ(storedTime(), began);
  for (int i = 1; i <= 10; ++i) {
    clock.advance(1s);
    timers.advance(1s);
    manager().observeNativeDownload(item.copyWith({.bytesReceived = i * 1000}), noCancel);
  }
  timers.advance(DownloadManager::kLongestProgressSaveWait);
  ASSERT_TRUE(waitUntil([&] { return stored().first().bytesReceived == 10'000; }));
  EXPECT_EQ(storedTime(), began) << "a progress save stamped the record anew";
  EXPECT_EQ(manager().itemFor(item.id)->createdAt, began);

  clock.advance(1s);
  manager_.reset();
  EXPECT_EQ(manager().itemFor(item.id)->createdAt, began) << "after a restart";
  EXPECT_EQ(manager().itemFor(item.id)->bytesReceived, 10'000);
  clock.advance(1s);
  ASSERT_TRUE(waitUntil([&] { return stored().first().status == DownloadStatus::failed; }));
  EXPECT_EQ(storedTime(), began);

  // A second download begins later, and one that ends keeps its time too.
  clock.advance(1min);
  const DownloadItem other =
      record(QStringLiteral("tab:2"), DownloadStatus::active, pathIn(QStringLiteral("f.bin")));
  const foundation::Time otherBegan = clock.now();
  manager().observeNativeDownload(other, noCancel);
  clock.advance(1s);
  manager().observeNativeDownload(other.copyWith({.status = DownloadStatus::completed}), noCancel);
  ASSERT_TRUE(waitUntil(
      [&] { return stored().size() == 2 && stored().first().status == DownloadStatus::completed; }));
  EXPECT_EQ(storedTime(), otherBegan);
  // Its timers go with the fake time.
  manager_.reset();
}

TEST_F(DownloadListTest, ATransferStoresItsProgressAsItGoes) {
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  // Far longer than the test: the download is still running when its record is read.
  server_.route("GET", "/big.bin", slowBody(4000));
  const QString id = start(QStringLiteral("/big.bin"));
  ASSERT_TRUE(waitUntil([&] { return manager().itemFor(id)->bytesReceived >= 4096; }));
  timers.advance(DownloadManager::kLongestProgressSaveWait);
  EXPECT_TRUE(waitUntil([&] { return !stored().isEmpty() && stored().first().bytesReceived >= 4096; }));
  // Its timers go with the fake time.
  manager_.reset();
}

TEST_F(DownloadListTest, ClearingDeletesOnlyFilesVerifiedToBeTheDownloads) {
  writeFile(pathIn(QStringLiteral("mine.pdf")), "123");
  writeFile(pathIn(QStringLiteral("changed.pdf")), "replaced by the user");
  writeFile(pathIn(QStringLiteral("shared.zip")), "a later download's file");
  writeFile(pathIn(QStringLiteral("shared.zip.") + kRun1 + QStringLiteral(".part")), "leftover");
  writeFile(pathIn(QStringLiteral("private.txt")), "p");
  writeFile(pathIn(QStringLiteral("earlier.pdf")), "123");
  const DownloadItem changed = stamped(record(QStringLiteral("changed"), DownloadStatus::completed,
                                              pathIn(QStringLiteral("changed.pdf")), 20));
  writeFile(pathIn(QStringLiteral("changed.pdf")), "replaced by the user");
  std::filesystem::last_write_time(pathIn(QStringLiteral("changed.pdf")).toStdString(),
                                   std::filesystem::file_time_type::clock::now() + 1h);
  storeList(
      {stamped(
           record(QStringLiteral("mine"), DownloadStatus::completed, pathIn(QStringLiteral("mine.pdf")), 3)),
       changed,
       // Stored by an earlier version, without the file's modification time: its file cannot be told.
       record(QStringLiteral("earlier"), DownloadStatus::completed, pathIn(QStringLiteral("earlier.pdf")), 3),
       record(kRun1, DownloadStatus::failed, pathIn(QStringLiteral("shared.zip")), 9)});
  manager();
  const QString privateId =
      test::runTask(manager().saveBlobBytes("p", folder_, QStringLiteral("private.txt"), true, std::nullopt));
  FakeReply stall = FakeReply::text("never");
  stall.stallAfterHead = true;
  server_.route("GET", "/stall", stall);
  const QString running = start(QStringLiteral("/stall"));

  // The changed file and the one an earlier version recorded stay, and are counted so; the private
  // download is not cleared, and the failed one's target is not its own.
  const varnel::services::KeptFiles kept = test::runTask(manager().clearAll(true, false));
  EXPECT_EQ(kept.changed, 1);
  EXPECT_EQ(kept.unchecked, 1);
  QStringList ids;
  for (const DownloadItem& item : manager().items()) ids.append(item.id);
  EXPECT_EQ(ids, QStringList({running, privateId}));
  QStringList left = filesIn(folder_);
  left.removeIf([](const QString& name) { return name.endsWith(QStringLiteral(".part")); });
  EXPECT_EQ(left,
            QStringList({"changed.pdf", "earlier.pdf", "private (1).txt", "private.txt", "shared.zip"}));
  EXPECT_FALSE(QFile::exists(pathIn(QStringLiteral("shared.zip.") + kRun1 + QStringLiteral(".part"))));

  test::runTask(manager().clearAll(false, true));
  EXPECT_EQ(manager().items().size(), 1);
  EXPECT_TRUE(QFile::exists(pathIn(QStringLiteral("private (1).txt"))));
}

TEST_F(DownloadListTest, EndingThePrivateSessionEndsAndRemovesPrivateDownloads) {
  server_.route("GET", "/big.bin", slowBody());
  varnel::DownloadRequest privateRequest = request(QStringLiteral("/big.bin"));
  privateRequest.isPrivate = true;
  const QString running = test::runTask(manager().start(folder_, privateRequest));
  ASSERT_TRUE(becomesActive(running));
  manager().pause(running);
  const QString regular =
      test::runTask(manager().saveBlobBytes("r", folder_, QStringLiteral("r.txt"), false, {}));

  int engineCancels = 0;
  DownloadItem engine =
      record(QStringLiteral("tab:7"), DownloadStatus::active, pathIn(QStringLiteral("e.bin")));
  engine.isPrivate = true;
  manager().observeNativeDownload(engine, [&engineCancels]() -> QCoro::Task<void> {
    ++engineCancels;
    co_return;
  });

  test::runTask(manager().clearPrivateHistory());
  EXPECT_EQ(engineCancels, 1);
  ASSERT_EQ(manager().items().size(), 1);
  EXPECT_EQ(manager().items().first().id, regular);
  // A transfer that has not yet got its first bytes together writes no file: its end is what to wait for.
  EXPECT_TRUE(waitUntil([&] { return !manager().canPause(running); }));
  EXPECT_TRUE(partFiles(folder_).isEmpty());
}

TEST_F(DownloadListTest, SavedBytesAreACompletedDownloadUnderAFreeName) {
  writeFile(pathIn(QStringLiteral("doc.pdf.part")), "someone's transfer");
  const QString first = test::runTask(manager().saveBlobBytes("%PDF-1.4", folder_, QStringLiteral("doc.pdf"),
                                                              false, QStringLiteral("application/pdf")));
  const QString second = test::runTask(manager().saveBlobBytes(
      "png", QStringLiteral("Shots"), QStringLiteral("../shot.png"), false, std::nullopt));
  const DownloadItem saved = *manager().itemFor(first);
  EXPECT_EQ(saved.localPath, pathIn(QStringLiteral("doc (1).pdf")));
  EXPECT_EQ(saved.url, QStringLiteral("blob:doc.pdf"));
  EXPECT_EQ(saved.fileName, QStringLiteral("doc (1).pdf"));
  EXPECT_EQ(saved.status, DownloadStatus::completed);
  EXPECT_EQ(saved.bytesReceived, 8);
  EXPECT_EQ(saved.totalBytes, 8);
  EXPECT_TRUE(saved.createdAt.has_value());
  EXPECT_EQ(manager().itemFor(second)->localPath, path(QStringLiteral("root/Shots/_shot.png")));
  EXPECT_EQ(stored().size(), 2);

  writeFile(path(QStringLiteral("blocker")), "a file, not a folder");
  EXPECT_THROW(test::runTask(manager().saveBlobBytes("x", path(QStringLiteral("blocker")),
                                                     QStringLiteral("x.txt"), false, std::nullopt)),
               varnel::services::DownloadFileError);
  EXPECT_EQ(manager().items().size(), 2);
}

TEST_F(DownloadListTest, EngineDownloadsAreMirroredAndCancelledThroughTheEngine) {
  int engineCancels = 0;
  const auto cancel = [&engineCancels]() -> QCoro::Task<void> {
    ++engineCancels;
    co_return;
  };
  DownloadItem item =
      record(QStringLiteral("tab:1"), DownloadStatus::active, pathIn(QStringLiteral("e.bin")), 5);
  manager().observeNativeDownload(item, cancel);
  EXPECT_FALSE(manager().canPause(item.id));
  test::runTask(manager().cancel(item.id));
  EXPECT_EQ(engineCancels, 1);
  EXPECT_EQ(manager().itemFor(item.id)->status, DownloadStatus::cancelled);
  EXPECT_EQ(manager().itemFor(item.id)->errorMessage, QStringLiteral("Cancelled"));

  // The engine then reports the cancelled download as failed: it stays cancelled.
  DownloadItem failed = item.copyWith({.status = DownloadStatus::failed});
  manager().observeNativeDownload(failed, cancel);
  EXPECT_EQ(manager().itemFor(item.id)->status, DownloadStatus::cancelled);

  // A completed engine download is assessed: a script under a document's name needs confirmation.
  writeFile(pathIn(QStringLiteral("notes.txt")), "#!/bin/sh\nrm -rf ~\n");
  DownloadItem done =
      record(QStringLiteral("tab:2"), DownloadStatus::completed, pathIn(QStringLiteral("notes.txt")), 18);
  manager().observeNativeDownload(done, cancel);
  EXPECT_TRUE(waitUntil([&] { return manager().itemFor(done.id)->requiresOpenConfirmation; }));
  EXPECT_TRUE(manager().itemFor(done.id)->safetyWarning.has_value());
  EXPECT_TRUE(waitUntil([&] { return stored().size() == 2; }));
}

// The user's cancel is a cancel even when the engine tells of the end, as a failure, before it answers.
TEST_F(DownloadListTest, AnEngineDownloadCancelledByTheUserReadsCancelledWhateverTheEngineSaysFirst) {
  DownloadItem item =
      record(QStringLiteral("tab:1"), DownloadStatus::active, pathIn(QStringLiteral("e.bin")), 5);
  const DownloadItem failed = item.copyWith({.status = DownloadStatus::failed});
  manager().observeNativeDownload(item, [this, failed]() -> QCoro::Task<void> {
    manager().observeNativeDownload(failed, {});
    co_return;
  });
  test::runTask(manager().cancel(item.id));
  EXPECT_EQ(manager().itemFor(item.id)->status, DownloadStatus::cancelled);
  EXPECT_EQ(manager().itemFor(item.id)->errorMessage, QStringLiteral("Cancelled"));
  EXPECT_TRUE(waitUntil([&] {
    const auto kept = stored();
    return kept.size() == 1 && kept.first().status == DownloadStatus::cancelled;
  }));
}

// An engine download the engine can hold offers Pause from its start; the pause holds through the
// progress the engine reports meanwhile and ends with the download.
TEST_F(DownloadListTest, AnEngineDownloadIsPausedAndResumedThroughTheEngine) {
  std::vector<bool> asked;
  const auto pause = [&asked](bool paused) -> QCoro::Task<void> {
    asked.push_back(paused);
    co_return;
  };
  const auto cancel = []() -> QCoro::Task<void> { co_return; };
  DownloadItem item =
      record(QStringLiteral("tab:1"), DownloadStatus::active, pathIn(QStringLiteral("e.bin")), 5);
  manager().observeNativeDownload(item, cancel, pause);
  ASSERT_TRUE(manager().canPause(item.id));

  manager().pause(item.id);
  manager().pause(item.id);
  EXPECT_TRUE(waitUntil([&] { return asked == std::vector<bool>{true}; }));
  EXPECT_TRUE(manager().itemFor(item.id)->isPaused);
  manager().observeNativeDownload(item.copyWith({.bytesReceived = 9}), cancel, pause);
  EXPECT_TRUE(manager().itemFor(item.id)->isPaused);
  EXPECT_EQ(manager().itemFor(item.id)->bytesReceived, 9);

  manager().resume(item.id);
  EXPECT_TRUE(waitUntil([&] { return asked == std::vector<bool>{true, false}; }));
  EXPECT_FALSE(manager().itemFor(item.id)->isPaused);
  manager().observeNativeDownload(item.copyWith({.bytesReceived = 12}), cancel, pause);
  EXPECT_FALSE(manager().itemFor(item.id)->isPaused);

  manager().pause(item.id);
  manager().observeNativeDownload(item.copyWith({.status = DownloadStatus::failed}), cancel, pause);
  EXPECT_FALSE(manager().canPause(item.id));
  EXPECT_FALSE(manager().itemFor(item.id)->isPaused);
}

TEST_F(DownloadListTest, AFinishedTransferRecordsWhereItCameFrom) {
  server_.route("GET", "/a.txt", FakeReply::text("a"));
  const DownloadItem item = finished(start(QStringLiteral("/a.txt")));
  char origin[256] = {};
  const ssize_t length =
      ::getxattr(item.localPath->toUtf8().constData(), "user.xdg.origin.url", origin, sizeof origin);
  if (length < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) GTEST_SKIP() << "no user attributes here";
  ASSERT_GT(length, 0);
  EXPECT_EQ(QByteArray(origin, static_cast<int>(length)),
            server_.url(QStringLiteral("/")).toString().chopped(1).toUtf8());
}

TEST_F(DownloadListTest, TheHolderPublishesUntilItIsDisposed) {
  storeList({record(QStringLiteral("old"), DownloadStatus::active, std::nullopt)});
  varnel::services::DownloadNotifier holder(store_, launcher_);
  test::runTask(holder.ready());
  ASSERT_EQ(holder.state().size(), 1);
  EXPECT_EQ(holder.state().first().errorMessage, QStringLiteral("Interrupted by app restart"));

  server_.route("GET", "/big.bin", slowBody());
  const QString id = test::runTask(holder.startDownload(folder_, request(QStringLiteral("/big.bin"))));
  EXPECT_EQ(holder.state().first().id, id);
  int changes = 0;
  const auto subscription = holder.listen([&changes](const QList<DownloadItem>&) { ++changes; });
  ASSERT_TRUE(waitUntil([&] { return changes > 0; }));
  holder.disposeAll();
  const QList<DownloadItem> last = holder.state();
  QTest::qWait(200);
  EXPECT_EQ(holder.state().size(), last.size());
  EXPECT_EQ(holder.state().first().status, last.first().status);
  EXPECT_TRUE(partFiles(folder_).isEmpty());

  // Defaults: every finished download, private ones included, and the files stay.
  varnel::services::DownloadNotifier next(store_, launcher_);
  test::runTask(next.ready());
  test::runTask(next.saveBlobBytes("p", folder_, QStringLiteral("p.txt"), true, std::nullopt));
  test::runTask(next.clearAll());
  EXPECT_TRUE(next.state().isEmpty());
  EXPECT_TRUE(QFile::exists(pathIn(QStringLiteral("p.txt"))));
}

}  // namespace
