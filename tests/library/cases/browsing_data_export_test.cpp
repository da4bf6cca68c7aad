/*
 * Checks the exported browsing data byte for byte, and how the export is written to disk. build()
 * turns the store's contents and a given time into JSON, compared with a literal for an empty
 * store and with a golden file for a filled one. The write tests use a temporary folder and cover
 * replacing an earlier file, the permissions of the result and a write that fails halfway.
 */
#include "varnel/app/browsing_data_export.h"
#include "app_container.h"
#include "foundation/errors.h"
#include "run_task.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace varnel;
using varnel::app::BrowsingDataExport;

// The last number is microseconds: 250000 appears as .250 in the exported time.
foundation::Time at(int minute) { return foundation::Time::fromUtc({2026, 3, 4, 10, minute, 5, 250000}); }

// A file that cannot be opened gives the same empty result as an empty file, so the golden test
// asserts on the content before comparing.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BrowsingDataExportTest : public test::TempDirTest {
 protected:
  // The export time is fixed at minute 59, so the output is the same on each run.
  QByteArray build() { return test::runTask(BrowsingDataExport::build(*app_.store, at(59))); }

  test::AppContainer app_;
};

TEST_F(BrowsingDataExportTest, EmptyStoreGivesTheHeaderAndFiveEmptyLists) {
  EXPECT_EQ(build(),
            QByteArrayLiteral("{\n  \"format\": \"varnel-browser-data\",\n  \"version\": 1,\n"
                              "  \"exportedAt\": \"2026-03-04T10:59:05.250Z\",\n  \"history\": [],\n"
                              "  \"bookmarks\": [],\n  \"readingList\": [],\n  \"recentSearches\": [],\n"
                              "  \"downloads\": []\n}"));
}

TEST_F(BrowsingDataExportTest, RecordsMatchTheGoldenFile) {
  storage::LocalStore& store = *app_.store;
  test::runTask(
      store.addHistory({QStringLiteral("1700000000001"),
                        QStringLiteral("https://user:pw@shop.example/cart?access_token=abc&item=7#pay"),
                        QStringLiteral("Cart — Bearer eyJabc.def-ghi"), at(1)}));
  QList<Bookmark> bookmarks;
  // Makes 150 bookmarks with ids 1000 to 1149, each address ending in a fragment.
  for (int i = 0; i < 150; ++i) {
    bookmarks.append({QString::number(1000 + i), QStringLiteral("https://site.example/p%1#top").arg(i),
                      QStringLiteral("Page %1").arg(i), std::nullopt, at(2)});
  }
  test::runTask(store.saveBookmarks(bookmarks));
  // An id that passes the card check stays as stored.
  test::runTask(
      store.saveReadingList({{QStringLiteral("4111111111111111"), QStringLiteral("javascript:alert(1)"),
                              QStringLiteral("Card 4111 1111 1111 1111"), at(3), true, at(4)}}));
  test::runTask(store.addRecentSearch(QStringLiteral("password=hunter2 weather")));
  DownloadItem regular;
  regular.id = QStringLiteral("d1");
  regular.url = QStringLiteral("https://files.example/report.pdf?signature=s3cret");
  regular.fileName = QStringLiteral("report.pdf");
  regular.status = DownloadStatus::completed;
  // Differs from the regular download only in id, file name and the private flag, and is saved
  // ahead of it.
  DownloadItem privateOne = regular;
  privateOne.id = QStringLiteral("d2");
  privateOne.fileName = QStringLiteral("private-tab-file.pdf");
  privateOne.isPrivate = true;
  test::runTask(store.saveDownloads({privateOne, regular}));

  const QByteArray golden = readFile(QStringLiteral(LIBRARY_FIXTURES "/browsing_data_export.json"));
  ASSERT_FALSE(golden.isEmpty());
  // Trimming drops a line break at the end of the golden file, since the export ends at its
  // closing brace.
  EXPECT_EQ(build(), golden.trimmed());
}

TEST_F(BrowsingDataExportTest, WriteReplacesTheFileReadableByTheUserAlone) {
  const QString path = this->path(QStringLiteral("out.json"));
  QFile earlier(path);
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("old");
  earlier.close();
  // The earlier file is readable by everyone, so the 0600 found below cannot have been taken over
  // from a stricter old mode.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

  BrowsingDataExport::write(path, QByteArrayLiteral("{}"));
  EXPECT_EQ(readFile(path), QByteArrayLiteral("{}"));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
  // The mask leaves only the permission bits; st_mode also holds the file type.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(BrowsingDataExportTest, FailedWriteLeavesTheEarlierFileWholeAndNoPartialFile) {
  const QString path = this->path(QStringLiteral("out.json"));
  const QByteArray earlierBytes = QByteArrayLiteral("earlier export\n");
  QFile earlier(path);
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write(earlierBytes);
  earlier.close();

  // A file size limit makes the write fail even for root; the signal it raises is ignored.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  // Only the soft limit is lowered, because an unprivileged process could not raise the hard limit
  // again. At 1024 bytes the 65536-byte export cannot fit.
  limited.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  EXPECT_THROW(BrowsingDataExport::write(path, QByteArray(64 * 1024, 'x')), foundation::StateError);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler apply to the whole process, so both are put back before the checks read
  // files and later tests write them.
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(readFile(path), earlierBytes);
  // The folder may list out.json and nothing else; a partial file left beside it would add a
  // second name.
  EXPECT_EQ(QDir(this->path()).entryList(QDir::Files), QStringList{QStringLiteral("out.json")});
}

}  // namespace
