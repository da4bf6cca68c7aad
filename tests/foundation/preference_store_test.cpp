/*
 * Checks what the file-backed and in-memory preference stores answer, and what the file-backed one
 * leaves on disk. A typical test prepares files in a temporary folder, constructs a store (which
 * loads the file right then), drives the returned write tasks to their end with test::runTask, and
 * opens a second store on the same path to see what really reached the disk. Setters change the
 * value in memory at once; the bool of their task tells how the write went. Save failures are read
 * from StorageAlerts, one instance shared by the whole process. The crash test starts this same
 * executable again as its writer.
 */
#include "event_wait.h"
#include "foundation/preferences/file_preference_store.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/preferences/storage_alerts.h"

#include "process_end.h"
#include "run_task.h"
#include "small_disk.h"
#include "temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <variant>

using foundation::FilePreferenceStore;
using foundation::MemoryPreferenceStore;
using foundation::PreferenceStore;

namespace {

// Carries the target path from the crash test to its child process. The child test skips itself
// when the variable is unset or empty, so a normal run of the suite does not enter its endless
// loop.
constexpr char kChildPathVariable[] = "VARNEL_PREFERENCE_WRITER_PATH";

// Ties a payload to its counter so that a mix of two writes can be told: counter 27 gives 27 % 26
// = 1, so 20000 times 'b' followed by "27". The digits at the end keep counters 1 and 27 apart,
// which share a letter.
QString payloadFor(qint64 counter) {
  return QString(20000, QChar(u'a' + int(counter % 26))) + QString::number(counter);
}

// The mask drops the file type bits and leaves the permissions. The struct starts zeroed, so a
// failed stat does not hand back uninitialised memory.
unsigned modeOf(const QString& path) {
  struct stat info {};
  ::stat(QFile::encodeName(path).constData(), &info);
  return info.st_mode & 0777;
}

// A file that cannot be opened and an empty one both give an empty array, so compare the result
// with content that is not empty.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the missing parent folders and replaces old content. A failed ASSERT leaves only this
// helper, and the calling test goes on. The bytes are flushed when the QFile closes at the end of
// the scope, before a store can load them.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Returns bare names without the folder, so callers put the folder in front before they read one.
QStringList asideFiles(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::Files);
}

// The path must stay the one the store derives from the configuration folder, since the first test
// compares the two. Nothing here creates the folder: a test or the store's first write does.
class PreferenceStoreTest : public test::TempDirTest {
 protected:
  QString folder() const { return path(QStringLiteral("config/varnel")); }
  QString file() const { return folder() + QStringLiteral("/preferences.json"); }
};

TEST_F(PreferenceStoreTest, DefaultPathFollowsTheConfigurationFolder) {
  EXPECT_EQ(FilePreferenceStore::defaultPath(), file());
  // The XDG rules accept only absolute paths in this variable, so a relative one counts as unset
  // and the default below the home folder applies.
  qputenv("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(FilePreferenceStore::defaultPath(),
            QDir::homePath() + QStringLiteral("/.config/varnel/preferences.json"));
}

// Each read sees only a value of its own type; a missing key reads as nothing for every type.
void expectTypedReads(PreferenceStore& store) {
  EXPECT_TRUE(test::runTask(store.setString(QStringLiteral("text"), QStringLiteral("Grüße 👋"))));
  // False on purpose: a stored false must read as an optional holding false, which is not the same
  // as no value.
  EXPECT_TRUE(test::runTask(store.setBool(QStringLiteral("flag"), false)));
  // Both ends of the qint64 range. A double is exact for integers only up to 2^53, so a store that
  // passed integers through one would turn 9223372036854775807 into 9223372036854775808.
  EXPECT_TRUE(test::runTask(store.setInt(QStringLiteral("count"), std::numeric_limits<qint64>::min())));
  EXPECT_TRUE(test::runTask(store.setInt(QStringLiteral("big"), std::numeric_limits<qint64>::max())));
  EXPECT_TRUE(test::runTask(store.setDouble(QStringLiteral("ratio"), 2.0)));
  // The null QString compares equal to an empty one, so the list must keep two elements, but the
  // null need not survive as null.
  EXPECT_TRUE(test::runTask(store.setStringList(QStringLiteral("list"), {QStringLiteral("a"), QString()})));

  EXPECT_EQ(store.getString(QStringLiteral("text")), QStringLiteral("Grüße 👋"));
  EXPECT_EQ(store.getBool(QStringLiteral("flag")), false);
  EXPECT_EQ(store.getInt(QStringLiteral("count")), std::numeric_limits<qint64>::min());
  EXPECT_EQ(store.getInt(QStringLiteral("big")), std::numeric_limits<qint64>::max());
  EXPECT_EQ(store.getDouble(QStringLiteral("ratio")), 2.0);
  EXPECT_EQ(store.getStringList(QStringLiteral("list")), (QStringList{QStringLiteral("a"), QString()}));

  const QStringList keys{QStringLiteral("text"),  QStringLiteral("flag"), QStringLiteral("count"),
                         QStringLiteral("ratio"), QStringLiteral("list"), QStringLiteral("missing")};
  // Tries the five getters on each key. For "ratio" only getDouble may answer, although 2.0 would
  // fit an integer; for "missing" none may, and contains is false as well.
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    EXPECT_EQ(store.getString(key).has_value(), key == QStringLiteral("text"));
    EXPECT_EQ(store.getBool(key).has_value(), key == QStringLiteral("flag"));
    EXPECT_EQ(store.getInt(key).has_value(), key == QStringLiteral("count"));
    EXPECT_EQ(store.getDouble(key).has_value(), key == QStringLiteral("ratio"));
    EXPECT_EQ(store.getStringList(key).has_value(), key == QStringLiteral("list"));
    EXPECT_EQ(store.contains(key), key != QStringLiteral("missing"));
  }
}

TEST_F(PreferenceStoreTest, TypedReadsOfTheFileStore) {
  FilePreferenceStore store(file());
  expectTypedReads(store);
}

TEST_F(PreferenceStoreTest, TypedReadsOfTheMemoryStore) {
  MemoryPreferenceStore store;
  expectTypedReads(store);
}

TEST_F(PreferenceStoreTest, ValuesSurviveReloadWithTheirTypes) {
  {
    // The inner scope ends the first store before the second loads, so what the second knows can
    // come only from the file.
    FilePreferenceStore store(file());
    expectTypedReads(store);
    EXPECT_TRUE(test::runTask(store.remove(QStringLiteral("big"))));
  }
  FilePreferenceStore reloaded(file());
  // Keys keep the order in which they were first set rather than a sorted one. Removing "big",
  // which stood between "count" and "ratio", moves none of the others.
  EXPECT_EQ(reloaded.keys(),
            (QStringList{QStringLiteral("text"), QStringLiteral("flag"), QStringLiteral("count"),
                         QStringLiteral("ratio"), QStringLiteral("list")}));
  EXPECT_EQ(reloaded.getString(QStringLiteral("text")), QStringLiteral("Grüße 👋"));
  EXPECT_EQ(reloaded.getInt(QStringLiteral("count")), std::numeric_limits<qint64>::min());
  // 2.0 stays a fraction and does not come back as the integer 2.
  EXPECT_EQ(reloaded.getDouble(QStringLiteral("ratio")), 2.0);
  EXPECT_FALSE(reloaded.getInt(QStringLiteral("ratio")).has_value());
  EXPECT_EQ(reloaded.getStringList(QStringLiteral("list")), (QStringList{QStringLiteral("a"), QString()}));
}

TEST_F(PreferenceStoreTest, StoredValuesOfOtherShapesReadAsAbsent) {
  // Written by hand because the setters cannot produce these shapes. The number under "huge" lies
  // above the qint64 maximum of 9223372036854775807, so it must read as absent and not wrap round
  // or get clipped.
  writeFile(file(), R"({"null":null,"object":{"a":1},"mixed":["a",1],"huge":18446744073709551615,"n":-3})");
  FilePreferenceStore store(file());

  // contains asks whether the key is there, while a typed read also asks whether the value fits. A
  // stored null therefore passes the first and fails the second.
  EXPECT_TRUE(store.contains(QStringLiteral("null")));
  EXPECT_FALSE(store.getString(QStringLiteral("null")).has_value());
  EXPECT_FALSE(store.getString(QStringLiteral("object")).has_value());
  EXPECT_FALSE(store.getStringList(QStringLiteral("mixed")).has_value());
  EXPECT_FALSE(store.getInt(QStringLiteral("huge")).has_value());
  EXPECT_EQ(store.getInt(QStringLiteral("n")), -3);
  // Values the store does not understand are kept when it rewrites the file.
  EXPECT_TRUE(test::runTask(store.setBool(QStringLiteral("added"), true)));
  FilePreferenceStore reloaded(file());
  EXPECT_TRUE(reloaded.contains(QStringLiteral("object")));
  EXPECT_EQ(reloaded.getBool(QStringLiteral("added")), true);
}

TEST_F(PreferenceStoreTest, AWriteIsVisibleBeforeItIsOnDisk) {
  FilePreferenceStore store(file());
  auto write = store.setString(QStringLiteral("k"), QStringLiteral("v"));

  EXPECT_EQ(store.getString(QStringLiteral("k")), QStringLiteral("v"));
  // No event has been processed since the setter was called, so the file cannot be there yet. The
  // task must be kept until it is run below, as it carries the result of the write.
  EXPECT_FALSE(QFile::exists(file()));
  EXPECT_TRUE(test::runTask(std::move(write)));
  EXPECT_TRUE(QFile::exists(file()));
}

TEST_F(PreferenceStoreTest, KeepsEveryValueOfInterleavedWrites) {
  FilePreferenceStore store(file());
  // A model of the final state, updated beside each call. The variant records the type too, so a
  // value that comes back under another type fails.
  std::map<QString, std::variant<qint64, QString, QStringList>> expected;
  std::vector<QCoro::Task<bool>> writes;
  for (int i = 0; i < 100; ++i) {
    const QString key = QStringLiteral("key%1").arg(i % 10);
    const QString list = QStringLiteral("list%1").arg(i % 6);
    // i % 4 picks the operation, i % 10 the key and i % 6 the list: i = 0 sets key0 to 0, i = 1
    // sets key1 to "1", i = 2 sets list2 to {"2", "key2"}, i = 3 removes list3. Lists are set at
    // even i and removed at odd i, so removals meet keys that are absent and must still answer
    // true.
    switch (i % 4) {
      case 0:
        writes.push_back(store.setInt(key, i));
        expected[key] = qint64(i);
        break;
      case 1:
        writes.push_back(store.setString(key, QString::number(i)));
        expected[key] = QString::number(i);
        break;
      case 2:
        writes.push_back(store.setStringList(list, {QString::number(i), key}));
        expected[list] = QStringList{QString::number(i), key};
        break;
      default:
        writes.push_back(store.remove(list));
        expected.erase(list);
        break;
    }
    // Some writes share a disk write, others get their own.
    if (i % 7 == 0) {
      QCoreApplication::processEvents();
    }
  }
  // Results are collected only after the last call has been made, so that many writes are pending
  // together. Each one must answer true, also when a later write to the same key replaced its
  // value.
  for (auto& write : writes) {
    EXPECT_TRUE(test::runTask(std::move(write)));
  }

  FilePreferenceStore reloaded(file());
  // The loop below looks up expected keys only, so the count is what reveals a leftover one. Ten
  // keys and the three even lists make 13.
  EXPECT_EQ(reloaded.keys().size(), qsizetype(expected.size()));
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key.toStdString());
    if (const auto* number = std::get_if<qint64>(&value)) {
      EXPECT_EQ(reloaded.getInt(key), *number);
    } else if (const auto* text = std::get_if<QString>(&value)) {
      EXPECT_EQ(reloaded.getString(key), *text);
    } else {
      EXPECT_EQ(reloaded.getStringList(key), std::get<QStringList>(value));
    }
  }
}

TEST_F(PreferenceStoreTest, FileIsPrivateToTheUser) {
  FilePreferenceStore store(file());
  EXPECT_TRUE(test::runTask(store.setString(QStringLiteral("k"), QStringLiteral("v"))));

  // Read and write for the owner on the file; the folder also needs the execute bit to be entered.
  // The folder did not exist before, so the store itself must give it this mode.
  EXPECT_EQ(modeOf(file()), 0600u);
  EXPECT_EQ(modeOf(folder()), 0700u);
}

TEST_F(PreferenceStoreTest, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
  // Three kinds of damage: JSON that breaks off, valid JSON whose top level is not an object, and
  // bytes that are not UTF-8.
  for (const QByteArray& damaged :
       {QByteArray("{\"a\": tru"), QByteArray("[1, 2]"), QByteArray("\xff\xfe")}) {
    SCOPED_TRACE(damaged.toStdString());
    // Clears the file set aside in the round before, which would otherwise make the count below 2.
    QDir(folder()).removeRecursively();
    writeFile(file(), damaged);

    FilePreferenceStore store(file());

    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_TRUE(foundation::StorageAlerts::instance().state().dataSetAside);
    EXPECT_FALSE(QFile::exists(file()));
    const QStringList aside = asideFiles(folder());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(folder() + u'/' + aside.front()), damaged);
    EXPECT_TRUE(test::runTask(store.setBool(QStringLiteral("fresh"), true)));
    EXPECT_EQ(FilePreferenceStore(file()).getBool(QStringLiteral("fresh")), true);
  }
}

TEST_F(PreferenceStoreTest, ValueNestedTooDeeplyIsLeftOutAndTheFileCopiedAside) {
  // 200000 nested arrays, where a reader that recursed without a limit would need a stack frame
  // for each level. The value under "after" is nested too, but only two deep, and must be kept.
  const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
  const QByteArray original = R"({"before":"kept","deep":)" + deep + R"(,"after":[[1]]})";
  writeFile(file(), original);

  FilePreferenceStore store(file());

  EXPECT_EQ(store.keys(), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
  EXPECT_EQ(store.getString(QStringLiteral("before")), QStringLiteral("kept"));
  const QStringList aside = asideFiles(folder());
  ASSERT_EQ(aside.size(), 1);
  // The copy holds the original byte for byte. It is needed because the next write rewrites the
  // file without the entry that was left out.
  EXPECT_EQ(readFile(folder() + u'/' + aside.front()), original);
  EXPECT_TRUE(test::runTask(store.setBool(QStringLiteral("fresh"), true)));
  EXPECT_EQ(FilePreferenceStore(file()).keys(),
            (QStringList{QStringLiteral("before"), QStringLiteral("after"), QStringLiteral("fresh")}));
}

// Half a surrogate pair written as an escape, anywhere in the file: the entries holding one are left
// out alone, and every other value (a valid pair included) is read.
TEST_F(PreferenceStoreTest, EntryWithHalfASurrogatePairIsLeftOutAndTheRestRead) {
  const QByteArray original =
      R"({"varnel_onboarding_version":1,"title":"a\ud800b","pair":"\ud83d\ude00","list":[{"x":"\udc00"}],)"
      R"("quoted":"\\ud800 is text","d\ud800":2,"after":"\"kept\""})";
  writeFile(file(), original);

  FilePreferenceStore store(file());

  EXPECT_EQ(store.keys(), (QStringList{QStringLiteral("varnel_onboarding_version"), QStringLiteral("pair"),
                                       QStringLiteral("quoted"), QStringLiteral("after")}));
  EXPECT_EQ(store.getInt(QStringLiteral("varnel_onboarding_version")), 1);
  EXPECT_EQ(store.getString(QStringLiteral("pair")), QString::fromUtf8("\xF0\x9F\x98\x80"));
  EXPECT_EQ(store.getString(QStringLiteral("quoted")), QStringLiteral("\\ud800 is text"));
  EXPECT_EQ(store.getString(QStringLiteral("after")), QStringLiteral("\"kept\""));
  EXPECT_TRUE(QFile::exists(file()));
  const QStringList aside = asideFiles(folder());
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(readFile(folder() + u'/' + aside.front()), original);
}

TEST_F(PreferenceStoreTest, OnlyCopiesLeftByAKilledWriterAreRemovedAtLoad) {
  writeFile(file(), R"({"kept":1})");
  // The shape that is removed: the store's file name, ".varnel-save-" and six characters.
  writeFile(file() + QStringLiteral(".varnel-save-aB3xYz"), R"({"half)");
  // Near misses that must stay: no save marker, five characters instead of six, or something after
  // the six. A copy set aside earlier stays too, since it may be the last trace of the user's
  // data. The names are in sorted order because they are compared with a sorted listing below.
  const QStringList usersOwn{
      QStringLiteral("preferences.json.aB3xYz"),
      QStringLiteral("preferences.json.backup"),
      QStringLiteral("preferences.json.corrupt-20260101T000000000"),
      QStringLiteral("preferences.json.old001"),
      QStringLiteral("preferences.json.varnel-save-aB3xY"),
      QStringLiteral("preferences.json.varnel-save-aB3xYz.bak"),
  };
  for (const QString& name : usersOwn) {
    writeFile(folder() + u'/' + name, "mine");
  }

  FilePreferenceStore store(file());

  EXPECT_EQ(store.getInt(QStringLiteral("kept")), 1);
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files),
            QStringList{QStringLiteral("preferences.json")} + usersOwn);
}

TEST_F(PreferenceStoreTest, RefusesToWriteThroughASymbolicLink) {
  const QString target = path(QStringLiteral("elsewhere.json"));
  writeFile(target, R"({"kept":true})");
  QDir().mkpath(folder());
  ASSERT_TRUE(QFile::link(target, file()));

  FilePreferenceStore store(file());

  // The link is not followed for reading either, so the store starts without the target's values.
  EXPECT_FALSE(store.contains(QStringLiteral("kept")));
  EXPECT_FALSE(test::runTask(store.setString(QStringLiteral("k"), QStringLiteral("v"))));
  EXPECT_EQ(readFile(target), R"({"kept":true})");
  // The link itself must survive as well: saving by renaming a new file into place would leave the
  // target alone but swap the link for a regular file.
  EXPECT_TRUE(QFileInfo(file()).isSymLink());
}

TEST_F(PreferenceStoreTest, WriteFailureIsReportedAndTheValueIsWrittenLater) {
  // A file where the store's folder should be makes every disk write fail.
  const QString blocker = path(QStringLiteral("config/blocked"));
  writeFile(blocker, "x");
  const QString blockedFile = blocker + QStringLiteral("/preferences.json");
  FilePreferenceStore store(blockedFile);
  const auto& alerts = foundation::StorageAlerts::instance();

  // The task answers false, yet the value stays readable in memory, so the session goes on with it
  // and a later write can still store it.
  EXPECT_FALSE(test::runTask(store.setInt(QStringLiteral("n"), 1)));
  EXPECT_EQ(store.getInt(QStringLiteral("n")), 1);
  EXPECT_EQ(
      alerts.state().saveFailure,
      QStringLiteral("Tabs, bookmarks, history and settings are not being saved: the folder %1 could not "
                     "be created. Give your user write access to the folder it goes in, and they are "
                     "saved with the next change.")
          .arg(blocker));

  ASSERT_TRUE(QFile::remove(blocker));
  // This call sets only "m", but it brings "n" to disk too, because a save writes all values and
  // not just the changed one. Success also clears the message.
  EXPECT_TRUE(test::runTask(store.setInt(QStringLiteral("m"), 2)));
  EXPECT_EQ(alerts.state().saveFailure, QString());
  FilePreferenceStore reloaded(blockedFile);
  EXPECT_EQ(reloaded.getInt(QStringLiteral("n")), 1);
  EXPECT_EQ(reloaded.getInt(QStringLiteral("m")), 2);
}

// The disk fills up: the write that finds no room answers false and says the disk is full, the file
// that was there stays as it was with nothing left beside it, and the first write once there is room
// again stores every change, the refused one too.
TEST_F(PreferenceStoreTest, AFullDiskIsNamedAndTheStoredFileStaysWhole) {
  // 262144 bytes are ample for the 20000 characters stored below, so it is the filler that makes
  // the write fail and not the size of the value.
  VARNEL_ON_SMALL_DISK(256 * 1024);
  // These locals hide the fixture's folder() and file(), which lie outside the small disk.
  const QString folder = test::SmallDisk::folder() + QStringLiteral("/varnel");
  const QString file = folder + QStringLiteral("/preferences.json");
  const auto& alerts = foundation::StorageAlerts::instance();
  FilePreferenceStore store(file);
  // Must succeed before the disk is filled, or there would be no stored file whose survival can be
  // checked.
  ASSERT_TRUE(test::runTask(store.setString(QStringLiteral("kept"), QStringLiteral("from before"))));
  const QByteArray before = readFile(file);
  const QString filler = test::SmallDisk::fill();

  EXPECT_FALSE(test::runTask(store.setString(QStringLiteral("tabs"), QString(20000, u't'))));
  EXPECT_EQ(
      alerts.state().saveFailure,
      QStringLiteral("Tabs, bookmarks, history and settings are not being saved: the disk is full. Free "
                     "some space, and they are saved with the next change."));
  EXPECT_EQ(readFile(file), before);
  // Hidden files are listed too, so a partly written copy under a dotted name would be noticed.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("preferences.json")});

  ASSERT_TRUE(QFile::remove(filler));
  EXPECT_TRUE(test::runTask(store.setInt(QStringLiteral("after"), 1)));
  EXPECT_EQ(alerts.state().saveFailure, QString());
  FilePreferenceStore reloaded(file);
  EXPECT_EQ(reloaded.getString(QStringLiteral("kept")), QStringLiteral("from before"));
  EXPECT_EQ(reloaded.getString(QStringLiteral("tabs")), QString(20000, u't'));
  EXPECT_EQ(reloaded.getInt(QStringLiteral("after")), 1);
}

// The disk goes read-only (remounted after an error, or a read-only medium): the notice names the disk,
// not a right the user could give, and the next write once it is writable again stores every change.
TEST_F(PreferenceStoreTest, AReadOnlyDiskIsNamedAsSuch) {
  VARNEL_ON_SMALL_DISK(256 * 1024);
  const QByteArray disk = QFile::encodeName(test::SmallDisk::folder());
  const QString folder = test::SmallDisk::folder() + QStringLiteral("/varnel");
  const auto& alerts = foundation::StorageAlerts::instance();
  // The first row has an existing folder, the second one that would have to be created. Both must
  // blame the read-only disk, and the second must not fall back to the message about a folder that
  // could not be created.
  const struct {
    QString file;
    QString sentence;
  } rows[] = {
      {folder + QStringLiteral("/preferences.json"),
       QStringLiteral("Tabs, bookmarks, history and settings are not being saved: the folder %1 cannot be "
                      "written: its disk is read-only. Make that disk writable, and they are saved with the "
                      "next change.")
           .arg(folder)},
      {folder + QStringLiteral("/missing/preferences.json"),
       QStringLiteral("Tabs, bookmarks, history and settings are not being saved: the folder %1 cannot be "
                      "written: its disk is read-only. Make that disk writable, and they are saved with the "
                      "next change.")
           .arg(folder + QStringLiteral("/missing"))},
  };
  // Written while the disk still accepts it, which creates the folder the first row relies on.
  // This store stays alive across both remounts and does the write after them.
  FilePreferenceStore first(rows[0].file);
  ASSERT_TRUE(test::runTask(first.setInt(QStringLiteral("kept"), 1)));
  // MS_REMOUNT changes the flags of the existing mount and ignores source and file system type,
  // hence the null pointers. The second remount leaves out MS_RDONLY, which makes the disk
  // writable again.
  ASSERT_EQ(::mount(nullptr, disk.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  for (const auto& row : rows) {
    FilePreferenceStore store(row.file);
    EXPECT_FALSE(test::runTask(store.setInt(QStringLiteral("n"), 2)));
    EXPECT_EQ(alerts.state().saveFailure, row.sentence);
  }
  ASSERT_EQ(::mount(nullptr, disk.constData(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
  EXPECT_TRUE(test::runTask(first.setInt(QStringLiteral("after"), 3)));
  EXPECT_EQ(alerts.state().saveFailure, QString());
}

TEST_F(PreferenceStoreTest, NonFiniteNumbersAreRefused) {
  FilePreferenceStore store(file());
  MemoryPreferenceStore memory;
  // The element type is spelled out because a braced list of two different pointer types has no
  // common type to deduce.
  for (PreferenceStore* target : std::initializer_list<PreferenceStore*>{&store, &memory}) {
    EXPECT_FALSE(
        test::runTask(target->setDouble(QStringLiteral("x"), std::numeric_limits<double>::quiet_NaN())));
    EXPECT_FALSE(
        test::runTask(target->setDouble(QStringLiteral("x"), std::numeric_limits<double>::infinity())));
    // JSON has no NaN or infinity. Unlike a failed disk write, a refused value does not enter
    // memory either.
    EXPECT_FALSE(target->contains(QStringLiteral("x")));
  }
}

// Run only as the child of the crash test: writes large values in a loop until it is killed.
TEST(PreferenceStoreCrashChild, WritesUntilKilled) {
  const QString target = qEnvironmentVariable(kChildPathVariable);
  if (target.isEmpty()) {
    GTEST_SKIP() << "runs only as the writer process of the crash test";
  }
  FilePreferenceStore store(target);
  // Goes on from the stored counter, so counters keep growing from one child process to the next.
  // The loop has no end of its own; the parent's kill stops it.
  for (qint64 counter = store.getInt(QStringLiteral("counter")).value_or(0) + 1;; ++counter) {
    // Both setters are called before either task is run, so that the two values share one disk
    // write. Finishing the payload first would let a kill leave a new payload beside an old
    // counter.
    auto payload = store.setString(QStringLiteral("payload"), payloadFor(counter));
    auto count = store.setInt(QStringLiteral("counter"), counter);
    test::runTask(std::move(payload));
    test::runTask(std::move(count));
    fputs("written\n", stdout);
    // Output to a pipe is buffered in blocks, so without the flush the parent would not see the
    // word in time.
    fflush(stdout);
  }
}

TEST_F(PreferenceStoreTest, AKilledWriterLeavesTheOldOrTheNewFileNeverATornOne) {
  qint64 lastSeen = 0;
  for (int round = 0; round < 6; ++round) {
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildPathVariable), file());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    writer.setProcessEnvironment(environment);
    // Runs this same executable with a filter that selects only the writer test. The offscreen
    // platform lets it start without a display.
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=PreferenceStoreCrashChild.WritesUntilKilled")});
    ASSERT_TRUE(writer.waitForStarted());
    // Waits for one finished write of this round. It guarantees that a file exists and that the
    // counter has moved past the last round's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer.readAllStandardOutput().contains("written"); },
                                test::kEventWaitMs));
    // A random pause of 5 to 119 ms, so that the kill falls at a different point of the write in
    // each round.
    QTest::qWait(int(QRandomGenerator::global()->bounded(5, 120)));
    writer.kill();
    // The child must be gone before the store opens the file, or it could still be changing it.
    ASSERT_TRUE(test::waitForEnd(writer));

    FilePreferenceStore store(file());
    // A torn file would be moved aside at load, so an aside file is itself proof of one.
    EXPECT_TRUE(asideFiles(folder()).isEmpty()) << "round " << round;
    const auto counter = store.getInt(QStringLiteral("counter"));
    ASSERT_TRUE(counter.has_value());
    // The two values are written together, so a whole file holds a matching pair.
    EXPECT_EQ(store.getString(QStringLiteral("payload")), payloadFor(*counter));
    // If one round stops at 40, the next child starts at 41, so an equal or smaller value means
    // that finished writes were lost.
    EXPECT_GT(*counter, lastSeen);
    lastSeen = *counter;
  }
}

TEST_F(PreferenceStoreTest, InstanceComesFromTheInstalledSource) {
  MemoryPreferenceStore fake;
  PreferenceStore::setSource([&fake]() -> QCoro::Task<PreferenceStore*> { co_return &fake; });
  EXPECT_EQ(test::runTask(PreferenceStore::instance()), &fake);
  // The installed source refers to a local object, so it is taken out again before that object
  // goes away.
  PreferenceStore::setSource({});
}

TEST_F(PreferenceStoreTest, MemoryStoreCanFailOrAnswerLate) {
  MemoryPreferenceStore store;
  store.setFailWrites(true);
  EXPECT_FALSE(test::runTask(store.setString(QStringLiteral("k"), QStringLiteral("v"))));
  // Same contract as the file store: a failed write answers false but leaves the new value
  // readable.
  EXPECT_EQ(store.getString(QStringLiteral("k")), QStringLiteral("v"));
  EXPECT_FALSE(test::runTask(store.remove(QStringLiteral("k"))));

  store.setFailWrites(false);
  store.setWriteDelay(std::chrono::milliseconds(30));
  auto slow = store.setBool(QStringLiteral("b"), true);
  // The delay holds back only the answer, not the change in memory.
  EXPECT_EQ(store.getBool(QStringLiteral("b")), true);
  EXPECT_TRUE(test::runTask(std::move(slow)));
  // Failed writes count as well: the setString, the remove and the delayed setBool make 3.
  EXPECT_EQ(store.writeCount(), 3);
}

}  // namespace
