/*
 * Runs the agent's download actions against the real download manager and checks three things: the
 * sentence each tool returns, the manager's list of items, and the prompts the fake host recorded.
 * Bytes come from a local server when a test is about the transfer itself. Tests that only need
 * finished items store the bytes through the manager and skip the network. The fake clock decides
 * how a completion wait ends: held still, only the transfer can end it; advanced, the wait runs
 * out. The last suite needs neither server nor manager, as it checks the facts worked out from a
 * URL, a file name and a declared type.
 */
#include "agent_tools_fixture.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "foundation/async/timer_source.h"
#include "foundation/errors.h"
#include "varnel/browser/agent/permission_facts.h"
#include "varnel/services/download_errors.h"
#include "varnel_core/download_item.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace test {
namespace {

using varnel::AgentActionType;
using varnel::DownloadStatus;

// Downloads through the real download manager from a local server. Its 30-second completion wait runs
// on the fake timers, so whether a file counts as complete or pending depends only on what the server
// sends, never on how fast the machine is: "/slow.zip" sends its first kilobyte and then nothing more.
class DownloadToolsTest : public AgentToolsTest {
 protected:
  // The timer override is in place before the download manager is first read from the container,
  // so timers the manager creates from then on are the fake ones. Both routes exist by then too,
  // and ready() has finished before any test calls a tool.
  void SetUp() override {
    AgentToolsTest::SetUp();
    realStepMs_ = 5;
    timersOverride_ = std::make_unique<foundation::async::TimerSourceOverride>(timers_);
    server_.route("GET", "/small.txt", FakeReply::text("hello file"));
    FakeReply slow = FakeReply::chunkedBody({QByteArray(1024, 'x')});
    slow.stallAfterBody = true;
    server_.route("GET", "/slow.zip", slow);
    downloads_ = container_.read(varnel::services::downloadProvider);
    runTask(downloads_->ready());
  }
  void TearDown() override {
    // Downloads are disposed of first, while the server and the fake timers still exist. The short
    // wait lets the event loop run what the disposal left queued. The override was built on
    // timers_, so it ends before the base class tears down.
    downloads_->disposeAll();
    QTest::qWait(50);
    timersOverride_.reset();
    AgentToolsTest::TearDown();
  }

  QString url(const char* file) const { return server_.url(QString::fromLatin1(file)).toString(); }

  // Runs a tool while the fake clock stands still, so that its completion wait ends only with the
  // download itself; the failure's sentence when it fails.
  QString runWithTimeStill(AgentActionType type, varnel::AgentArguments arguments) {
    // Shared by this function and the coroutine. If the wait below gives up, the function returns
    // while the coroutine may still be suspended, and its later write then lands in memory that is
    // still alive.
    const auto outcome = std::make_shared<std::optional<QString>>();
    // The lambda captures nothing and takes its state as parameters, because parameters are kept
    // in the coroutine frame. Captures would belong to the temporary lambda object, which is gone
    // at the end of this statement while the coroutine may still be running.
    [](QCoro::Task<QString> tool, std::shared_ptr<std::optional<QString>> outcome) -> QCoro::Task<> {
      try {
        *outcome = co_await std::move(tool);
      } catch (const foundation::UserError& error) {
        *outcome = error.message();
      }
    }(tools_->executeBrowserTool(action(type, std::move(arguments)), tab(QStringLiteral("t1"))), outcome);
    // The wait runs the real event loop, so network traffic proceeds although the fake clock does
    // not move. A timeout marks the test as failed without stopping it, and the function then
    // returns an empty string.
    EXPECT_TRUE(QTest::qWaitFor([&outcome] { return outcome->has_value(); }, kEventWaitMs));
    return outcome->value_or(QString());
  }

  // Matches on name and status together, so an item of that name that has already ended does not
  // count. It serves as the signal that a transfer has really begun.
  bool isActive(const QString& fileName) const {
    return std::ranges::any_of(downloads_->state(), [&fileName](const varnel::DownloadItem& item) {
      return item.fileName == fileName && item.status == DownloadStatus::active;
    });
  }

  FakeHttpServer server_;
  // Held by pointer so that TearDown can end the override at a chosen point rather than at
  // destruction.
  std::unique_ptr<foundation::async::TimerSourceOverride> timersOverride_;
  // Tests read its state to see what a tool call started, and store finished items through it
  // directly.
  std::shared_ptr<varnel::services::DownloadNotifier> downloads_;
};

// The small file is fetched with the clock still, so only the end of the transfer can finish that
// call. For the stalled file the clock is advanced, so the tool's wait runs out while the item is
// still in progress.
TEST_F(DownloadToolsTest, ASmallFileCompletesAndASlowOnePends) {
  const QString done =
      runWithTimeStill(AgentActionType::download, {{QStringLiteral("url"), url("/small.txt")}});
  // "hello file" is 5 + 1 + 4 = 10 bytes. The ID differs from run to run, so only the text before
  // it is compared.
  EXPECT_TRUE(done.startsWith(QStringLiteral("Download complete: small.txt, 10 bytes, ID ")))
      << done.toStdString();

  auto slow = tools_->executeBrowserTool(
      action(AgentActionType::download, {{QStringLiteral("url"), url("/slow.zip")}}),
      tab(QStringLiteral("t1")));
  // The clock must not move before the item is active. Otherwise the completion wait could run out
  // before the transfer had begun, and the status checked below would depend on timing.
  ASSERT_TRUE(QTest::qWaitFor([this] { return isActive(QStringLiteral("slow.zip")); }, kEventWaitMs));
  const QString pending = runAdvancing(std::move(slow));
  EXPECT_TRUE(pending.contains(QStringLiteral("completion is pending"))) << pending.toStdString();
  EXPECT_TRUE(pending.contains(QStringLiteral("Status active"))) << pending.toStdString();

  const foundation::Json status =
      foundation::Json::parse(run(AgentActionType::downloadStatus).toStdString()).at("downloads");
  // The newest download comes first: slow.zip was started second and takes index 0, which leaves
  // small.txt at index 1.
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status.at(1).at("name"), "small.txt");
  EXPECT_EQ(status.at(1).at("totalBytes"), 10);
}

// The fake host declines risky files unless confirmDangerous is set, so the .exe name leads to a
// question that is answered no.
TEST_F(DownloadToolsTest, ADeclinedRiskyFileStartsNothing) {
  try {
    run(AgentActionType::download, {{QStringLiteral("url"), url("/setup.exe")}});
    // Reached only if the tool returned normally. The empty handler below is the passing path, and
    // an exception of another type is not caught there, so it fails the test.
    ADD_FAILURE() << "the download was not declined";
  } catch (const varnel::services::DownloadCancelledByUser&) {
  }
  // The whole list is compared, so the risk question is the only thing the host was asked: no save
  // location was requested after the refusal.
  EXPECT_EQ(host_.events, QStringList{QStringLiteral("dangerous:setup.exe")});
  EXPECT_TRUE(downloads_->state().isEmpty());
  // A well-formed URL with a scheme other than the web's is refused by its own sentence, not as a
  // missing argument.
  EXPECT_EQ(failure(AgentActionType::download, {{QStringLiteral("url"), QStringLiteral("ftp://x.test/a")}}),
            QStringLiteral("Use a valid web download URL."));
}

// The permission sheet named the file "report.pdf" and asked nothing about programs; a server that
// calls it "setup.exe" does not change the name written.
TEST_F(DownloadToolsTest, TheFileIsWrittenUnderTheNameTheSheetShowed) {
  // The body "a document" is 1 + 1 + 8 = 10 bytes, the size expected in the completion sentence.
  // The general octet-stream type does not identify the file as a PDF.
  FakeReply renamed = FakeReply::text("a document", 200, "application/octet-stream");
  renamed.headers.append(
      {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"setup.exe\"")});
  server_.route("GET", "/report.pdf", renamed);
  const varnel::AgentArguments arguments{{QStringLiteral("url"), url("/report.pdf")}};
  const QList<varnel::browser::PermissionFact> facts =
      varnel::browser::PermissionFacts::of(action(AgentActionType::download, arguments), nullptr);
  // Index 1 holds the file name and index 2 the type line, so at least three facts must exist
  // before they are read.
  ASSERT_GE(facts.size(), 3);
  EXPECT_EQ(facts.at(1).text, QStringLiteral("report.pdf"));
  EXPECT_FALSE(facts.at(2).text.contains(QStringLiteral("can run programs")));

  const QString done = runWithTimeStill(AgentActionType::download, arguments);
  EXPECT_TRUE(done.startsWith(QStringLiteral("Download complete: report.pdf, 10 bytes, ID ")))
      << done.toStdString();
  // No event means no risk question. The name shown to the user stays the one that counts, even
  // though the reply's header suggests an .exe.
  EXPECT_TRUE(host_.events.isEmpty()) << host_.events.join(u',').toStdString();
  ASSERT_EQ(downloads_->state().size(), 1);
  const std::optional<QString> written = downloads_->state().first().localPath;
  ASSERT_TRUE(written);
  EXPECT_EQ(QFileInfo(*written).fileName(), QStringLiteral("report.pdf"));
  // The folder listing must hold this one name, which rules out a second visible file such as
  // setup.exe or a partial download left beside it.
  EXPECT_EQ(QDir(QFileInfo(*written).path()).entryList(QDir::Files),
            QStringList{QStringLiteral("report.pdf")});
}

// An item saved from an ordinary tab is addressed by its correct ID from a private tab. The tool
// must answer as if it were not there, and the status list must be empty.
TEST_F(DownloadToolsTest, OtherPrivacyDownloadsAreUnavailable) {
  const QString folder = path(QStringLiteral("Downloads"));
  const QString regular = runTask(
      downloads_->saveBlobBytes("regular", folder, QStringLiteral("regular.txt"), false, std::nullopt));
  const BrowserTab privateTab = tab(QStringLiteral("t1"), QStringLiteral("https://a.test/"), true);
  // The item is complete, so pausing it fails in either kind of tab. Getting the "unavailable"
  // sentence here instead of "cannot be paused" shows that privacy is checked before the item's
  // status.
  EXPECT_EQ(failure(AgentActionType::pauseDownload, {{QStringLiteral("downloadId"), regular}}, privateTab),
            QStringLiteral("This download is unavailable in the current session."));
  EXPECT_EQ(foundation::Json::parse(run(AgentActionType::downloadStatus, {}, privateTab).toStdString())
                .at("downloads")
                .size(),
            0u);
  // From an ordinary tab the same ID is found, and the refusals now come from its state: a
  // finished download is neither paused nor running.
  EXPECT_EQ(failure(AgentActionType::resumeDownload, {{QStringLiteral("downloadId"), regular}}),
            QStringLiteral("Select a paused download to resume."));
  EXPECT_EQ(failure(AgentActionType::pauseDownload, {{QStringLiteral("downloadId"), regular}}),
            QStringLiteral("This download cannot be paused."));
}

// The status lists at most 20 downloads of the task tab's privacy, without where they came from or lie.
TEST_F(DownloadToolsTest, TheStatusListsTwentyDownloadsOfTheTabsPrivacyOnly) {
  const QString folder = path(QStringLiteral("Downloads"));
  // One ordinary item is stored before the 25 private ones. The list must therefore be filtered by
  // privacy as well as cut to 20.
  runTask(downloads_->saveBlobBytes("regular", folder, QStringLiteral("regular.txt"), false, std::nullopt));
  QString last;
  for (int i = 0; i < 25; ++i) {
    // After the loop `last` holds the ID of the final item. The counter runs from 0 to 24, so that
    // item is p24.txt.
    last = runTask(
        downloads_->saveBlobBytes("private", folder, QStringLiteral("p%1.txt").arg(i), true, std::nullopt));
  }
  const BrowserTab privateTab = tab(QStringLiteral("t1"), QStringLiteral("https://a.test/"), true);
  const foundation::Json all =
      foundation::Json::parse(run(AgentActionType::downloadStatus, {}, privateTab).toStdString())
          .at("downloads");
  ASSERT_EQ(all.size(), 20u);
  for (const foundation::Json& item : all) {
    EXPECT_NE(item.at("name"), "regular.txt");
    EXPECT_FALSE(item.contains("path") || item.contains("url") || item.contains("localPath"));
  }
  // Giving an ID narrows the answer to that single item, still wrapped in the same "downloads"
  // array.
  const foundation::Json one = foundation::Json::parse(
      run(AgentActionType::downloadStatus, {{QStringLiteral("downloadId"), last}}, privateTab).toStdString());
  ASSERT_EQ(one.at("downloads").size(), 1u);
  EXPECT_EQ(one.at("downloads").at(0).at("name"), "p24.txt");
}

// A file that can run code never opens through the agent, whatever its name says.
TEST_F(DownloadToolsTest, OpeningAScriptUnderAHarmlessNameFails) {
  const QString folder = path(QStringLiteral("Downloads"));
  // The content starts with "#!", which marks a script on Unix systems, while the name says plain
  // text.
  const QString script = runTask(downloads_->saveBlobBytes("#!/bin/sh\nrm -rf ~\n", folder,
                                                           QStringLiteral("notes.txt"), false, std::nullopt));
  // An ELF program starts with byte 0x7f and the letters ELF. The literal is split after \x7f
  // because a hex escape takes in every hex digit that follows it, and E is one. The given length
  // of 7 counts 1 + 3 + 3 bytes, and 64 zero bytes follow.
  const QString elf =
      runTask(downloads_->saveBlobBytes(QByteArray("\x7f"
                                                   "ELF\x02\x01\x01",
                                                   7) +
                                            QByteArray(64, '\0'),
                                        folder, QStringLiteral("photo.jpg"), false, std::nullopt));
  // The control case: it has the same extension as notes.txt but harmless content, so a different
  // result can only come from looking at the bytes.
  const QString text = runTask(
      downloads_->saveBlobBytes("plain words", folder, QStringLiteral("read.txt"), false, std::nullopt));
  for (const QString& id : {script, elf}) {
    EXPECT_EQ(failure(AgentActionType::openDownload, {{QStringLiteral("downloadId"), id}}),
              QStringLiteral("The completed file could not be opened."));
  }
  // Checked before the plain file is opened, so that the single launch counted at the end belongs
  // to read.txt.
  EXPECT_TRUE(launcher_->opened().isEmpty());
  EXPECT_EQ(run(AgentActionType::openDownload, {{QStringLiteral("downloadId"), text}}),
            QStringLiteral("Opened read.txt."));
  EXPECT_EQ(launcher_->opened().size(), 1);
}

// Six files are sorted in three calls of two each: song.mp3 and clip.mp4 as media, the two PDFs as
// documents, then photo.png and tool.py in a call without a category. Each call must leave the
// files of other categories where they are.
TEST_F(DownloadToolsTest, OrganizingByCategoryMovesOnlyThatCategory) {
  const QString folder = path(QStringLiteral("Downloads"));
  for (const char* name :
       {"song.mp3", "clip.mp4", "report.pdf", "receipt-2024.pdf", "photo.png", "tool.py"}) {
    runTask(downloads_->saveBlobBytes("data", folder, QString::fromLatin1(name), false, std::nullopt));
  }
  // The picture is not counted as media: only the sound and the video move, each to a folder of
  // its own.
  EXPECT_EQ(run(AgentActionType::organizeDownloads, {{QStringLiteral("category"), QStringLiteral("media")}}),
            QStringLiteral("Organized 2 files; skipped 0. "));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Audio/song.mp3")));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Video/clip.mp4")));
  EXPECT_EQ(
      run(AgentActionType::organizeDownloads, {{QStringLiteral("category"), QStringLiteral("documents")}}),
      QStringLiteral("Organized 2 files; skipped 0. "));
  // Both PDFs count as documents, but the folder is chosen more finely than the category: the
  // receipt goes to Receipts.
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Receipts/receipt-2024.pdf")));
  // Still in the top folder after two calls, since code belongs to neither category asked for so
  // far.
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/tool.py")));
  // Without a category everything still unsorted is taken, and files moved by the earlier calls
  // are not counted again.
  EXPECT_TRUE(run(AgentActionType::organizeDownloads).startsWith(QStringLiteral("Organized 2 files;")));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Code/tool.py")));
}

// What the permission sheet says of a file a page or server names: the name it will be written under and
// its type, and whether it can run programs, read from that name.
TEST(DownloadFactsTest, TheSheetReadsTheNameTheFileWillHave) {
  // `file` and `type` are the expected texts. Wide spaces inside a name become one underscore, and
  // trailing spaces and dots are dropped before the extension is read, so "readme.desktop . "
  // still ends in .desktop. The extension starts at the last dot, which gives ".0-linux64" for
  // geckodriver, and its letter case is kept. A .desktop file is marked as a program even when
  // declared text/plain. Without an extension the declared type decides: "setup" as
  // binary/octet-stream is marked, "README" as text/plain is not.
  struct Case {
    QString fileName;
    QString declaredType;
    QString file;
    QString type;
  } const cases[] = {
      {QStringLiteral("invoice.pdf\u3000\u3000.desktop\u3000\u3000"),
       QStringLiteral("application/octet-stream"), QStringLiteral("invoice.pdf_.desktop"),
       QStringLiteral(".desktop (application/octet-stream), can run programs")},
      {QStringLiteral("tool.pyz"), QStringLiteral("application/zip"), QStringLiteral("tool.pyz"),
       QStringLiteral(".pyz (application/zip), can run programs")},
      {QStringLiteral("setup"), QStringLiteral("binary/octet-stream"), QStringLiteral("setup"),
       QStringLiteral("No extension (binary/octet-stream), can run programs")},
      {QStringLiteral("geckodriver-v0.34.0-linux64"), QStringLiteral("application/force-download"),
       QStringLiteral("geckodriver-v0.34.0-linux64"),
       QStringLiteral(".0-linux64 (application/force-download), can run programs")},
      {QStringLiteral("README"), QStringLiteral("text/plain"), QStringLiteral("README"),
       QStringLiteral("No extension (text/plain)")},
      {QStringLiteral("readme.desktop . "), QStringLiteral("text/plain"), QStringLiteral("readme.desktop"),
       QStringLiteral(".desktop (text/plain), can run programs")},
      {QStringLiteral("README.DESKTOP."), QStringLiteral("text/plain"), QStringLiteral("README.DESKTOP"),
       QStringLiteral(".DESKTOP (text/plain), can run programs")},
  };
  for (const Case& c : cases) {
    const QList<varnel::browser::PermissionFact> facts = varnel::browser::PermissionFacts::ofDownload(
        QStringLiteral("https://files.test/get"), c.fileName, c.declaredType);
    // Guards the two reads below. The file name is added to each message because all cases share
    // these lines.
    ASSERT_GE(facts.size(), 3) << c.fileName.toStdString();
    EXPECT_EQ(facts.at(1).text, c.file) << c.fileName.toStdString();
    EXPECT_EQ(facts.at(2).text, c.type) << c.fileName.toStdString();
  }
}

}  // namespace
}  // namespace test
