#include "foundation/clock.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/pages/downloads_view.h"
#include "varnel/pages/help_report.h"
#include "varnel/pages/history_day_groups.h"
#include "varnel/pages/library_search_index.h"
#include "varnel/pages/reading_list_view.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

using namespace varnel;
using namespace varnel::pages;

struct SearchCase {
  const char* query;
  QList<int> expected;
};

class LibrarySearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(LibrarySearchTest, MatchesTitleDisplayTitleHostOrAddress) {
  const QList<LibrarySearchIndex::Entry> entries = {
      {QStringLiteral("Pasta Recipes"), QStringLiteral("Pasta Recipes"),
       QStringLiteral("https://www.cooking.example/pasta")},
      {QString(),
       browser::UrlCleaner::bookmarkTitle(QString(), QStringLiteral("https://news.example/best-stories")),
       QStringLiteral("https://news.example/best-stories")},
      {QStringLiteral("Mail"), QStringLiteral("Mail"), QStringLiteral("https://mail.example/inbox?Token=Q")},
  };
  const LibrarySearchIndex index(entries);
  EXPECT_EQ(index.matches(QString::fromUtf8(GetParam().query)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, LibrarySearchTest,
    ::testing::Values(SearchCase{"", {0, 1, 2}}, SearchCase{"   ", {0, 1, 2}}, SearchCase{"  PASTA ", {0}},
                      // Only the host has it; the title does not.
                      SearchCase{"cooking", {0}},
                      // The display title derived from the address when the stored title is empty.
                      SearchCase{"best stories", {1}},
                      // The address compares lower-cased too.
                      SearchCase{"token=q", {2}}, SearchCase{"absent", {}}));

class HistoryGroupsTest : public ::testing::Test {
 protected:
  static foundation::Time at(int day, int hour) {
    return foundation::Time::fromLocal({2026, 6, day, hour, 0, 0, 0},
                                       QTimeZone(QByteArrayLiteral("Asia/Kolkata")));
  }
  static HistoryEntry entry(const char* id, foundation::Time time) {
    return {QString::fromLatin1(id), QStringLiteral("https://a.example/"), QStringLiteral("A"), time};
  }

  QTimeZone zone_{QByteArrayLiteral("Asia/Kolkata")};
  foundation::FakeClock clock_{at(15, 12), zone_};
  foundation::ClockOverride override_{clock_};
};

TEST_F(HistoryGroupsTest, HeadingBeforeEachChangeOfDayInListOrder) {
  const QList<HistoryEntry> entries = {entry("1", at(15, 9)), entry("2", at(15, 1)), entry("3", at(14, 23)),
                                       entry("4", at(15, 8)), entry("5", at(2, 8))};
  const QList<HistoryListLine> lines = historyListLines(entries, {0, 1, 2, 3, 4});
  QStringList shown;
  for (const HistoryListLine& line : lines) {
    shown.append(line.heading ? *line.heading : QString::number(line.entry));
  }
  // The out-of-order visit from today opens a second "Today".
  EXPECT_EQ(shown.join(u','), QStringLiteral("Today,0,1,Yesterday,2,Today,3,2 Jun,4"));
}

TEST_F(HistoryGroupsTest, OnlyDaysWithShownEntriesGetHeadings) {
  const QList<HistoryEntry> entries = {entry("1", at(15, 9)), entry("2", at(14, 9)), entry("3", at(13, 9))};
  const QList<HistoryListLine> lines = historyListLines(entries, {0, 2});
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0].heading, QStringLiteral("Today"));
  EXPECT_EQ(lines[2].heading, QStringLiteral("Two days ago"));
  EXPECT_EQ(lines[3].entry, 2);
}

struct CategoryCase {
  const char* name;
  std::optional<const char*> mime;
  const char* categories;
};

class DownloadCategoryTest : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(DownloadCategoryTest, MatchesByTypeOrLowerCasedName) {
  DownloadItem item;
  item.fileName = QString::fromUtf8(GetParam().name);
  if (GetParam().mime) item.mimeType = QString::fromUtf8(*GetParam().mime);
  QStringList matched;
  for (const QString& category : DownloadsView::kCategories.mid(1)) {
    if (DownloadsView::matchesCategory(item, category)) matched.append(category);
  }
  EXPECT_EQ(matched.join(u','), QString::fromUtf8(GetParam().categories));
  EXPECT_TRUE(DownloadsView::matchesCategory(item, QStringLiteral("All")));
}

INSTANTIATE_TEST_SUITE_P(Files, DownloadCategoryTest,
                         ::testing::Values(CategoryCase{"page", "text/html", "Documents"},
                                           CategoryCase{"Report.PDF", std::nullopt, "Documents"},
                                           CategoryCase{"notes.txt", "application/zip", "Documents,Archives"},
                                           CategoryCase{"photo", "IMAGE/PNG", "Images"},
                                           CategoryCase{"clip.WEBM", std::nullopt, "Media"},
                                           CategoryCase{"song", "audio/mpeg", "Media"},
                                           CategoryCase{"app.apk", std::nullopt, "Archives"},
                                           CategoryCase{"setup.bin", "application/octet-stream", "Other"},
                                           CategoryCase{"", std::nullopt, "Other"}));

DownloadItem downloadRecord(const char* name, DownloadStatus status, bool isPrivate, qint64 bytes = 0,
                            const char* url = "https://files.example/x") {
  DownloadItem item;
  item.id = QString::fromUtf8(name);
  item.fileName = QString::fromUtf8(name);
  item.url = QString::fromUtf8(url);
  item.status = status;
  item.isPrivate = isPrivate;
  item.bytesReceived = bytes;
  return item;
}

QStringList names(const QList<DownloadItem>& items) {
  QStringList out;
  for (const DownloadItem& item : items) out.append(item.fileName);
  return out;
}

TEST(DownloadsViewTest, SplitsTheModeIntoRunningAndFilteredHistory) {
  const QList<DownloadItem> downloads = {
      downloadRecord("a.zip", DownloadStatus::active, false, 10),
      downloadRecord("b.pdf", DownloadStatus::completed, false, 100),
      downloadRecord("c.png", DownloadStatus::completed, false, 50, "https://images.example/c"),
      downloadRecord("d.pdf", DownloadStatus::completed, true, 1000),
      downloadRecord("e.pdf", DownloadStatus::failed, false, 7),
      downloadRecord("f.mp3", DownloadStatus::pending, false),
  };
  const DownloadsView images = DownloadsView::of(downloads, false, QStringLiteral("Images"), QString());
  EXPECT_EQ(names(images.visible).size(), 5);
  // Running transfers ignore the category and the search.
  EXPECT_EQ(names(images.active), (QStringList{"a.zip", "f.mp3"}));
  EXPECT_EQ(names(images.history), (QStringList{"c.png"}));
  // Completed ones only, of this mode only.
  EXPECT_EQ(images.totalBytes, 150);

  EXPECT_EQ(
      names(DownloadsView::of(downloads, false, QStringLiteral("All"), QStringLiteral(" IMAGES.example "))
                .history),
      (QStringList{"c.png"}));
  const DownloadsView privateView = DownloadsView::of(downloads, true, QStringLiteral("All"), QString());
  EXPECT_EQ(names(privateView.visible), (QStringList{"d.pdf"}));
  EXPECT_EQ(privateView.totalBytes, 1000);
}

TEST(ReadingListViewTest, TabLabelsCountOnlyNonEmptySides) {
  ReadingListItem unread{
      QStringLiteral("1"), QStringLiteral("https://a.example/"), QStringLiteral("A"), {}, false, {}};
  ReadingListItem read = unread;
  read.id = QStringLiteral("2");
  read.isRead = true;
  struct Case {
    QList<ReadingListItem> items;
    const char* toRead;
    const char* readLabel;
  };
  const QList<Case> cases = {{{}, "To read", "Read"},
                             {{unread, unread, unread}, "To read (3)", "Read"},
                             {{read, read}, "To read", "Read (2)"},
                             {{read, unread}, "To read (1)", "Read (1)"}};
  for (const Case& c : cases) {
    const ReadingListView view = ReadingListView::of(c.items);
    EXPECT_EQ(view.toReadLabel(), QString::fromUtf8(c.toRead));
    EXPECT_EQ(view.readLabel(), QString::fromUtf8(c.readLabel));
  }
}

TEST(HelpReportTest, EncodesEachSideAsAUriComponent) {
  struct Case {
    QString value;
    const char* encoded;
  };
  const QList<Case> cases = {
      {QStringLiteral("a b"), "k=a%20b"},
      {QStringLiteral("line\nfeed"), "k=line%0Afeed"},
      {QStringLiteral("!~*'()-_."), "k=!~*'()-_."},
      {QStringLiteral("&=+/?#%"), "k=%26%3D%2B%2F%3F%23%25"},
      {QStringLiteral("नमस्ते é"), "k=%E0%A4%A8%E0%A4%AE%E0%A4%B8%E0%A5%8D%E0%A4%A4%E0%A5%87%20%C3%A9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HelpReport::encodeQuery({{QStringLiteral("k"), c.value}}), QString::fromUtf8(c.encoded));
  }
  EXPECT_EQ(HelpReport::encodeQuery(
                {{QStringLiteral("a b"), QStringLiteral("1")}, {QStringLiteral("c"), QString()}}),
            QStringLiteral("a%20b=1&c="));
}

TEST(HelpReportTest, MailLinkCarriesSubjectThenBodyEndingWithDiagnostics) {
  const QUrl link = HelpReport::mailLink(HelpReport::Kind::feedback, QStringLiteral("help@example.org"));
  EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(link.path(), QStringLiteral("help@example.org"));
  EXPECT_EQ(link.toString(QUrl::FullyEncoded),
            QStringLiteral(
                "mailto:help@example.org?subject=VARNEL%20feedback&body=Your%20feedback%3A%0A%0A%0A%0A%0A---"
                "%0A%0AVARNEL%201.0.6%2B7%0APlatform%3A%20Linux%0A"));
}

}  // namespace
