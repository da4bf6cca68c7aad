#include "browser_page_fixture.h"
#include "event_wait.h"

#include "varnel/browser/native_download.h"
#include "varnel/services/download_notifier.h"

namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using test::BrowserPageTest;
using test::runTask;
using varnel::DownloadStatus;
using varnel::browser::NativeDownload;

EncodableMap downloadEvent(int state, const QString& path, qint64 received = 10, qint64 total = 20) {
  return EncodableMap{{EncodableValue("kind"), EncodableValue("download")},
                      {EncodableValue("id"), EncodableValue("7")},
                      {EncodableValue("path"), EncodableValue(path)},
                      {EncodableValue("url"), EncodableValue("https://a.example/file.zip")},
                      {EncodableValue("mime"), EncodableValue("application/zip")},
                      {EncodableValue("state"), EncodableValue(state)},
                      {EncodableValue("received"), EncodableValue(received)},
                      {EncodableValue("total"), EncodableValue(total)}};
}

class DownloadEventsTest : public BrowserPageTest {
 protected:
  varnel::services::DownloadNotifier& downloads() {
    return *container_.read(varnel::services::downloadProvider);
  }
  QString directoryGiven(std::int64_t view) {
    for (const auto& call : hosts_.calls) {
      if (call.view == view && call.method == u"setDownloadDirectory") return *call.arguments.asString();
    }
    return {};
  }
};

TEST(NativeDownloadTest, EngineStatesAndFieldsByMeaning) {
  const auto event = [](int state) {
    return nlohmann::ordered_json{{"kind", "download"},
                                  {"id", "3"},
                                  {"path", "/home/u/Downloads/a b.zip"},
                                  {"url", "https://x.test/a"},
                                  {"state", state},
                                  {"received", 5},
                                  {"total", 0}};
  };
  const auto running = NativeDownload::fromEvent(QStringLiteral("tab"), true, event(0));
  ASSERT_TRUE(running.has_value());
  EXPECT_EQ(running->engineId, QStringLiteral("3"));
  EXPECT_EQ(running->item.id, QStringLiteral("tab:3"));
  EXPECT_EQ(running->item.fileName, QStringLiteral("a b.zip"));
  EXPECT_EQ(running->item.localPath, QStringLiteral("/home/u/Downloads/a b.zip"));
  EXPECT_EQ(running->item.status, DownloadStatus::active);
  EXPECT_TRUE(running->item.isPrivate);
  EXPECT_EQ(running->item.mimeType, std::nullopt);

  const auto failed = NativeDownload::fromEvent(QStringLiteral("tab"), false, event(1));
  EXPECT_EQ(failed->item.status, DownloadStatus::failed);
  EXPECT_EQ(failed->item.errorMessage, QStringLiteral("Download interrupted or cancelled by the engine."));
  EXPECT_EQ(NativeDownload::fromEvent(QStringLiteral("tab"), false, event(2))->item.status,
            DownloadStatus::completed);
  // A state the protocol does not have is never taken as a finished download.
  EXPECT_FALSE(NativeDownload::fromEvent(QStringLiteral("tab"), false, event(3)).has_value());
  EXPECT_FALSE(NativeDownload::fromEvent(QStringLiteral("tab"), false, event(-1)).has_value());
  auto noPath = event(0);
  noPath.erase("path");
  EXPECT_FALSE(NativeDownload::fromEvent(QStringLiteral("tab"), false, noPath).has_value());
}

TEST_F(DownloadEventsTest, EngineDownloadsJoinTheListAndAreCancelledThroughTheirTab) {
  start();
  const std::int64_t view = browse(QStringLiteral("a.example"));
  const QString tabId = active().tabId;
  EXPECT_EQ(directoryGiven(view), downloadsDir_.path() + QStringLiteral("/Downloads"));

  const QString file = downloadsDir_.path() + QStringLiteral("/Downloads/file.zip");
  hosts_.send(view, QStringLiteral("browserEvent"), downloadEvent(0, file));
  const auto item = downloads().itemFor(tabId + QStringLiteral(":7"));
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->status, DownloadStatus::active);
  EXPECT_EQ(item->fileName, QStringLiteral("file.zip"));
  EXPECT_EQ(item->totalBytes, 20);

  runTask(downloads().cancel(item->id));
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(hosts_.methods(view, QStringLiteral("cancelDownload")).size(), 1u);
  EXPECT_EQ(downloads().itemFor(item->id)->status, DownloadStatus::cancelled);
}

TEST_F(DownloadEventsTest, PrivateTabsSaveIntoThePrivateFolderAndTheirDownloadsEndWithTheLastOne) {
  start();
  newTab({.isPrivate = true});
  const std::int64_t view = browse(QStringLiteral("p.example"));
  EXPECT_EQ(directoryGiven(view), downloadsDir_.path() + QStringLiteral("/Private"));
  hosts_.send(view, QStringLiteral("browserEvent"),
              downloadEvent(2, downloadsDir_.path() + QStringLiteral("/Private/p")));
  runTask(downloads().saveBlobBytes("kept", downloadsDir_.path(), QStringLiteral("regular.txt"), false,
                                    std::nullopt));
  ASSERT_EQ(downloads().state().size(), 2);

  runTask(tabs().closeTab(active().tabId));
  ASSERT_TRUE(QTest::qWaitFor([&] { return downloads().state().size() == 1; }, test::kEventWaitMs));
  EXPECT_FALSE(downloads().state().first().isPrivate);
}

}  // namespace
