/*
 * Checks how finished downloads are sorted into folders, in three steps: a folder is chosen from
 * name and type, a plan is built from a list of downloads, and the plan is carried out through a
 * move function that the caller supplies. The plan entries, each a download id with its folder,
 * are what links the second step to the third. Nothing here touches real files, because the moves
 * are coroutines that wait briefly and then answer, refuse or throw.
 */
#include "productivity_fixtures.h"

#include "foundation/errors.h"
#include "run_task.h"
#include "varnel/services/browser_productivity_tools.h"

#include <QCoroTimer>
#include <QTimer>

#include <chrono>
#include <vector>

namespace {

using namespace varnel::services;
using varnel::DownloadItem;
using varnel::DownloadStatus;

// The one note that covers refused and throwing moves alike. The tests compare it whole, so a
// change of wording has to be made here too.
const QString kSomeFailed = QStringLiteral(
    "Some files could not be moved or were no longer eligible. Existing files were not intentionally "
    "replaced.");

// The type is optional because a download may arrive without one, in which case only the file name
// decides.
struct FolderCase {
  const char* fileName;
  std::optional<const char*> mimeType;
  const char* folder;
};

class DownloadFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DownloadFolder, FollowsTheFirstRuleThatHolds) {
  const FolderCase& c = GetParam();
  // Keeps a missing type missing, so that the rule for an absent type is tested and not the one
  // for an empty string.
  const std::optional<QString> type = c.mimeType ? std::optional(test::text(*c.mimeType)) : std::nullopt;
  EXPECT_EQ(BrowserProductivityTools::downloadFolder(test::text(c.fileName), type), test::text(c.folder))
      << c.fileName;
}

// Rules are tried in order, so rows with two possible folders matter most. "receipt.html" goes to
// Receipts although its type alone would mean Code, but "receipt.zip" stays with Archives. The
// word must stand alone: "order_invoice" counts, "invoices" does not. A type can beat the
// extension, as "scan.pdf" with an image type shows, and upper or lower case makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadFolder,
    ::testing::Values(
        FolderCase{"Invoice-0042.PDF", std::nullopt, "Receipts"},
        FolderCase{"my receipt.png", "image/png", "Receipts"},
        FolderCase{"order_invoice.html", std::nullopt, "Receipts"},
        FolderCase{"invoices.pdf", std::nullopt, "Documents"},
        FolderCase{"receipt.zip", std::nullopt, "Archives"}, FolderCase{"clip", "video/mp4", "Video"},
        FolderCase{"photo.HEIC", std::nullopt, "Images"}, FolderCase{"scan.pdf", "IMAGE/x-scan", "Images"},
        FolderCase{"song.flac", std::nullopt, "Audio"}, FolderCase{"talk", "audio/ogg", "Audio"},
        FolderCase{"movie.MKV", std::nullopt, "Video"}, FolderCase{"backup.tar.gz", std::nullopt, "Archives"},
        FolderCase{"index.html", "text/html", "Code"}, FolderCase{"receipt.html", "text/html", "Receipts"},
        FolderCase{"notes.txt", std::nullopt, "Documents"}, FolderCase{"main.rs", std::nullopt, "Code"},
        FolderCase{"setup.exe", "application/octet-stream", "Other"},
        FolderCase{"name.", std::nullopt, "Other"}, FolderCase{"README", std::nullopt, "Other"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The defaults describe a download that qualifies for the plan, so each test row spells out only
// what disqualifies it.
DownloadItem download(const char* id, const char* fileName, DownloadStatus status = DownloadStatus::completed,
                      std::optional<QString> localPath = QStringLiteral("/home/u/Downloads/f")) {
  return DownloadItem{
      .id = test::text(id), .fileName = test::text(fileName), .status = status, .localPath = localPath};
}

TEST(DownloadPlan, TakesOnlyFinishedSavedRegularDownloadsInListOrder) {
  // Each of the seven middle items fails exactly one condition: private, one of four unfinished
  // states, no saved path, or an empty one. The two good ones stand at the ends, so the plan also
  // shows that list order is kept.
  DownloadItem privateOne = download("p", "a.pdf");
  privateOne.isPrivate = true;
  const QList<DownloadItem> downloads{download("1", "b.mp3"),
                                      privateOne,
                                      download("a", "c.pdf", DownloadStatus::active),
                                      download("f", "c.pdf", DownloadStatus::failed),
                                      download("c", "c.pdf", DownloadStatus::cancelled),
                                      download("q", "c.pdf", DownloadStatus::pending),
                                      download("n", "c.pdf", DownloadStatus::completed, std::nullopt),
                                      download("e", "c.pdf", DownloadStatus::completed, QString()),
                                      download("2", "receipt.pdf")};
  const QList<DownloadOrganizationEntry> plan =
      BrowserProductivityTools::buildDownloadOrganizationPlan(downloads);
  // Must be an ASSERT, since the lines below index into the plan.
  ASSERT_EQ(plan.size(), 2);
  EXPECT_EQ(plan[0].downloadId, QStringLiteral("1"));
  EXPECT_EQ(plan[0].folder, QStringLiteral("Audio"));
  EXPECT_EQ(plan[1].downloadId, QStringLiteral("2"));
  EXPECT_EQ(plan[1].folder, QStringLiteral("Receipts"));
}

// A move that answers after a turn of the event loop, so the run really waits for each one.
QCoro::Task<bool> answerLater(bool answer, bool fail) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  // Thrown inside a coroutine, the error is stored in the task and reappears where the task is
  // awaited, after the wait.
  if (fail) throw foundation::StateError(QStringLiteral("The file is gone."));
  co_return answer;
}

// Id "1" moves, "2" is refused, the second "1" is skipped, "3" throws and "4" moves, so two moved
// and two failed. The call to "4" shows that a failure does not end the run.
TEST(DownloadRun, CountsRefusedAndFailingMovesAndMovesARepeatedIdOnce) {
  const QList<DownloadOrganizationEntry> plan{{QStringLiteral("1"), QStringLiteral("Images")},
                                              {QStringLiteral("2"), QStringLiteral("Audio")},
                                              {QStringLiteral("1"), QStringLiteral("Images")},
                                              {QStringLiteral("3"), QStringLiteral("Other")},
                                              {QStringLiteral("4"), QStringLiteral("Code")}};
  std::vector<QString> calls;
  int running = 0;
  int mostAtOnce = 0;
  // The coroutine reads its captures through this lambda object after each wait, so the object has
  // to outlive the run. Being a local of the test, it does.
  const auto move = [&](const DownloadOrganizationEntry& entry) -> QCoro::Task<bool> {
    calls.push_back(entry.downloadId);
    // Counted before the wait. If the run started a second move while this one was suspended, the
    // maximum would reach 2.
    mostAtOnce = std::max(mostAtOnce, ++running);
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    // Lowered before answerLater(), whose error for "3" would skip anything after it and leave the
    // count too high for "4".
    --running;
    co_return co_await answerLater(entry.downloadId != u"2", entry.downloadId == u"3");
  };
  const DownloadOrganizationResult result =
      test::runTask(BrowserProductivityTools::organizeDownloads(plan, move));
  EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                         QStringLiteral("4")}));
  EXPECT_EQ(mostAtOnce, 1);
  EXPECT_EQ(result.moved, 2);
  EXPECT_EQ(result.failed, 2);
  // Two failures still give a single note.
  EXPECT_EQ(result.notes, QStringList{kSomeFailed});
}

TEST(DownloadRun, AnEmptyPlanOrOnlySuccessesGiveNoNote) {
  const auto yes = [](const DownloadOrganizationEntry&) { return answerLater(true, false); };
  const DownloadOrganizationResult empty =
      test::runTask(BrowserProductivityTools::organizeDownloads({}, yes));
  EXPECT_EQ(empty.moved + empty.failed, 0);
  EXPECT_TRUE(empty.notes.isEmpty());
  const DownloadOrganizationResult done = test::runTask(
      BrowserProductivityTools::organizeDownloads({{QStringLiteral("9"), QStringLiteral("Video")}}, yes));
  EXPECT_EQ(done.moved, 1);
  EXPECT_TRUE(done.notes.isEmpty());
}

}  // namespace
