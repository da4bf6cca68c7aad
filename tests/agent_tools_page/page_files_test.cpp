/*
 * Runs the agent's PDF and screenshot tools on a real page and checks the files and download
 * entries they leave. A call goes from run through BrowserAgentTools to TaskOverBrowser, which
 * hands printing, capturing and saving to the real browser's host and leaves the rest to the fake
 * one. Downloads are redirected into a temporary folder before the browser is built. The tools
 * refer to the host and the host to the browser, so they are created in that order and released in
 * reverse.
 */
#include "fake_agent_tool_host.h"
#include "fake_http_server.h"
#include "live_browser_page.h"
#include "run_task.h"
#include "varnel/browser/agent_tools/browser_agent_tools.h"
#include "varnel/browser/page/browser_tool_host.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/download_notifier.h"
#include "varnel_platform/fake_known_folders.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace test {
namespace {

using varnel::AgentActionType;

// A running task over the real browser page: its files come from the page's real views and are saved
// by the page, while the task's own fields are the test's.
class TaskOverBrowser : public FakeAgentToolHost {
 public:
  explicit TaskOverBrowser(varnel::browser::VarnelBrowser& browser) : real_(browser) {}

  // The caller's number is not passed on; the real host gets nullopt in its place.
  QCoro::Task<QString> exportPagePdf(varnel::BrowserTab tab, std::optional<quint64>,
                                     std::optional<QString> name) override {
    return real_.exportPagePdf(std::move(tab), std::nullopt, std::move(name));
  }
  QCoro::Task<QByteArray> capturePagePng(varnel::BrowserTab tab) override {
    return real_.capturePagePng(std::move(tab));
  }
  QCoro::Task<QString> saveToolBytes(varnel::BrowserTab tab, QByteArray bytes, QString name,
                                     QString mime) override {
    return real_.saveToolBytes(std::move(tab), std::move(bytes), std::move(name), std::move(mime));
  }

 private:
  varnel::browser::BrowserToolHost real_;
};

class PageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(files_.isValid());
    ASSERT_TRUE(QDir().mkpath(downloadsDir_));
    // The block touches the edges and is 2000 px tall, so the middle of a capture falls inside it
    // for any view under 4000 px.
    server_.route(
        "GET", "/block",
        FakeReply::text("<html><head><title>Block</title></head><body style='margin:0'>"
                        "<div style='width:100%;height:2000px;background:#e01010'></div></body></html>",
                        200, "text/html; charset=utf-8"));
    live_.open(server_.url(QStringLiteral("/block")).toString());
    ASSERT_TRUE(live_.activeShows(QStringLiteral("Block")));
    host_ = std::make_unique<TaskOverBrowser>(live_.page());
    tools_ = std::make_unique<varnel::browser::BrowserAgentTools>(*host_, live_.container());
  }
  void TearDown() override {
    // Released from the user to the used: the tools first, then the host they work through, then
    // the browser behind it.
    tools_.reset();
    host_.reset();
    live_.close();
  }

  // Reads the active tab at each call, so after a test opens another tab the next call works on
  // that one. An error thrown by the tool reaches the caller, which the refusal tests rely on.
  QString run(AgentActionType type, varnel::AgentArguments arguments = {}) {
    varnel::AgentAction action;
    action.type = type;
    action.arguments = std::move(arguments);
    return runTask(tools_->executeBrowserTool(action, live_.active()));
  }
  // The block is #e01010, that is red 224, green 16 and blue 16, so the limits leave room for
  // small colour shifts. A white page fails on green and blue, and a null image is turned away
  // before a pixel is read.
  static bool showsBlock(const QImage& shot) {
    if (shot.isNull()) {
      return false;
    }
    const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    return middle.red() > 180 && middle.green() < 80 && middle.blue() < 80;
  }
  // Hidden files are listed too, so a leftover under a dot name would change the count.
  QStringList filesIn(const QString& folder) const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  QTemporaryDir home_;
  // The download root lies two levels inside the test's own folder, so a name that climbs out of the
  // download folder would still land where only this test writes.
  QTemporaryDir files_;
  // The order of these members matters: the path needs files_, the fake folders need the path, and
  // the override has to be in force before live_ is constructed.
  QString downloadsDir_ = files_.filePath(QStringLiteral("user/Downloads"));
  varnel::platform::FakeKnownFolders folders_{downloadsDir_, std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders_{folders_};
  FakeHttpServer server_;
  LiveBrowserPage live_{home_.path(), server_.url(QStringLiteral("/feed"))};
  std::unique_ptr<TaskOverBrowser> host_;
  std::unique_ptr<varnel::browser::BrowserAgentTools> tools_;
};

TEST_F(PageFilesTest, ThePagesFilesAreRealAndNamedApart) {
  const QString pdf =
      run(AgentActionType::savePdf, {{QStringLiteral("filename"), QStringLiteral("page.pdf")}});
  EXPECT_TRUE(pdf.startsWith(QStringLiteral("Saved page.pdf ("))) << pdf.toStdString();
  // The engine hands the view its frames in its own time, later still on a busy machine; the captures
  // below start once the view has drawn the page.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return showsBlock(QImage::fromData(runTask(host_->capturePagePng(live_.active())))); },
      kEventWaitMs));

  // The same name is asked for twice; the second file gets " (1)" before its extension and the
  // first is kept.
  const QString first =
      run(AgentActionType::screenshot, {{QStringLiteral("filename"), QStringLiteral("shot.png")}});
  const QString second =
      run(AgentActionType::screenshot, {{QStringLiteral("filename"), QStringLiteral("shot.png")}});
  EXPECT_TRUE(first.startsWith(QStringLiteral("Saved shot.png ("))) << first.toStdString();
  EXPECT_TRUE(second.startsWith(QStringLiteral("Saved shot (1).png ("))) << second.toStdString();

  // A name with path parts stays a name inside the download folder.
  const QString escaped =
      run(AgentActionType::screenshot, {{QStringLiteral("filename"), QStringLiteral("../../x.png")}});
  EXPECT_TRUE(escaped.startsWith(QStringLiteral("Saved "))) << escaped.toStdString();
  // Cuts the file name off a saved file's path: "/a/b/x.png" gives "/a/b".
  const QString folder = live_.container()
                             .read(varnel::services::downloadProvider)
                             ->state()
                             .first()
                             .localPath->section(QLatin1Char('/'), 0, -2);
  // The four are page.pdf, shot.png, shot (1).png and the file asked for as ../../x.png. The
  // captures in the wait above were only looked at and saved nothing.
  EXPECT_EQ(filesIn(folder).size(), 4) << filesIn(folder).join(QLatin1Char(' ')).toStdString();
  for (const QString& escaped : {QStringLiteral("/../x.png"), QStringLiteral("/../../x.png")}) {
    const QString climbed = QDir::cleanPath(folder + escaped);
    // Makes sure the climbed path still lies in the test's own folder, so a file found there could
    // only come from this test.
    ASSERT_TRUE(climbed.startsWith(files_.path() + QLatin1Char('/'))) << climbed.toStdString();
    EXPECT_FALSE(QFile::exists(climbed)) << climbed.toStdString();
  }

  QFile printed(folder + QStringLiteral("/page.pdf"));
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  const QByteArray bytes = printed.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF-"));
  // The end marker is searched for in the last 1024 bytes, since a few bytes may follow it.
  EXPECT_TRUE(bytes.right(1024).contains("%%EOF"));

  // The capture shows the page's red block, not an empty grab.
  const QImage shot(folder + QStringLiteral("/shot.png"));
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(showsBlock(shot)) << shot.pixelColor(shot.width() / 2, shot.height() / 2).name().toStdString();
}

TEST_F(PageFilesTest, TheHomePageHasNoPdf) {
  const auto downloads = live_.container().read(varnel::services::downloadProvider);
  const qsizetype before = downloads->state().size();
  // Sets the address through the tab manager; run then picks it up from the active tab.
  live_.tabs().updateTab(live_.active().tabId, {.url = QStringLiteral("varnel://home")});
  // A try block, because the message is checked as well as the type. A call that returns normally
  // reaches ADD_FAILURE.
  try {
    run(AgentActionType::savePdf);
    ADD_FAILURE() << "a PDF of the home page was saved";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Open a webpage before saving a PDF."));
  }
  // The refused call must not leave an entry in the download list either.
  EXPECT_EQ(downloads->state().size(), before);
}

// A private tab's screenshot is a private download, kept apart from the regular ones; its reports are
// refused.
TEST_F(PageFilesTest, APrivateTabsScreenshotIsAPrivateDownload) {
  const auto downloads = live_.container().read(varnel::services::downloadProvider);
  const qsizetype before = downloads->state().size();
  // A regular screenshot comes first, so the list ends up holding both kinds and the flag can be
  // told apart.
  run(AgentActionType::screenshot, {{QStringLiteral("filename"), QStringLiteral("regular.png")}});
  const QString url = server_.url(QStringLiteral("/block")).toString();
  runTask(live_.tabs().createTab({.url = url, .isPrivate = true}));
  ASSERT_TRUE(live_.activeShows(QStringLiteral("Block")));
  // Both tabs have the title Block, so it is this flag that shows the private one is active.
  ASSERT_TRUE(live_.active().isPrivate);

  const QString saved =
      run(AgentActionType::screenshot, {{QStringLiteral("filename"), QStringLiteral("secret.png")}});
  EXPECT_TRUE(saved.startsWith(QStringLiteral("Saved secret.png ("))) << saved.toStdString();
  // A named copy, so the iterator found below stays valid while it is used.
  const QList<varnel::DownloadItem> items = downloads->state();
  ASSERT_EQ(items.size(), before + 2);
  // Counts over the whole list: exactly one private entry also means the regular screenshot was
  // not marked.
  EXPECT_EQ(std::ranges::count_if(items, [](const varnel::DownloadItem& item) { return item.isPrivate; }), 1);
  const auto secret = std::ranges::find_if(
      items, [](const varnel::DownloadItem& item) { return item.fileName == u"secret.png"; });
  ASSERT_NE(secret, items.end());
  EXPECT_TRUE(secret->isPrivate);
  // A missing path becomes an empty string, for which exists is false, so it fails the check
  // without throwing.
  EXPECT_TRUE(QFile::exists(secret->localPath.value_or(QString())));
  try {
    run(AgentActionType::assessPage);
    ADD_FAILURE() << "a private page was assessed";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Saved work is unavailable in private browsing."));
  }
}

}  // namespace
}  // namespace test
