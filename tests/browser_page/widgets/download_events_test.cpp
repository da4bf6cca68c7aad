#include "browser_page_fixture.h"
#include "event_wait.h"
#include "foundation/clock.h"

#include "varnel/app/local_store_provider.h"
#include "varnel/browser/browser_state.h"
#include "varnel/browser/native_download.h"
#include "varnel/browser/widgets/download_indicator.h"
#include "varnel/browser/widgets/download_row.h"
#include "varnel/services/download_notifier.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <functional>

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
  varnel::storage::LocalStore& store() { return *container_.read(varnel::app::localStoreProvider); }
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

  // The engine says 0 for a size it does not know: the record does not claim to know it.
  EXPECT_EQ(running->item.totalBytes, std::nullopt);
  auto sized = event(0);
  sized["total"] = 20;
  EXPECT_EQ(NativeDownload::fromEvent(QStringLiteral("tab"), true, sized)->item.totalBytes, 20);

  const auto failed = NativeDownload::fromEvent(QStringLiteral("tab"), false, event(1));
  EXPECT_EQ(failed->item.status, DownloadStatus::failed);
  EXPECT_EQ(failed->item.errorMessage, QStringLiteral("Download interrupted or cancelled by the engine."));
  // A full disk is named, so the user knows what to mend before retrying; other causes are not.
  for (const auto& [reason, text] :
       {std::pair{"diskFull", "The disk is full. Free some space, then retry the download."},
        std::pair{"networkFailed", "Download interrupted or cancelled by the engine."}}) {
    auto withReason = event(1);
    withReason["reason"] = reason;
    EXPECT_EQ(NativeDownload::fromEvent(QStringLiteral("tab"), false, withReason)->item.errorMessage,
              QString::fromUtf8(text))
        << reason;
  }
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
  hosts_.load(view, active().url, QStringLiteral("A"));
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

// A download the end of the program cuts off keeps in its record what it had received, instead of
// reading "0 B" at the next start.
TEST_F(DownloadEventsTest, TheEndOfTheProgramStoresWhatARunningDownloadHadReceived) {
  start();
  const std::int64_t view = browse(QStringLiteral("a.example"));
  hosts_.load(view, active().url, QStringLiteral("A"));
  const QString file = downloadsDir_.path() + QStringLiteral("/Downloads/file.zip");
  hosts_.send(view, QStringLiteral("browserEvent"), downloadEvent(0, file, 0, 8192));
  hosts_.send(view, QStringLiteral("browserEvent"), downloadEvent(0, file, 4096, 8192));
  page_.reset();
  test::FakeWebviewHosts::settle();
  const QList<varnel::DownloadItem> stored = runTask(store().loadDownloads());
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored.first().status, DownloadStatus::active);
  EXPECT_EQ(stored.first().bytesReceived, 4096);
}

// A running download leaves the tab that started it as it is: its progress neither stamps the tab's last
// visit, nor writes the tab list, nor moves the page's history visit to the time of the last progress.
TEST_F(DownloadEventsTest, ARunningDownloadsProgressLeavesItsTabAsItIs) {
  foundation::FakeClock clock(foundation::Time::fromMicrosecondsSinceEpoch(1'780'000'000'000'000));
  foundation::ClockOverride useClock(clock);
  const QString tabsKey = QString::fromLatin1(varnel::storage::LocalStore::kTabsKey);
  start();
  for (const bool isPrivate : {false, true}) {
    SCOPED_TRACE(isPrivate ? "private tab" : "regular tab");
    newTab({.isPrivate = isPrivate});
    const std::int64_t view = browse(QStringLiteral("a.example"));
    hosts_.load(view, active().url, QStringLiteral("A"));
    const QString tabId = active().tabId;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !page_->historyRecorder().isPending(tabId); }, test::kEventWaitMs));
    const QString file = downloadsDir_.path() + (isPrivate ? QStringLiteral("/Private/file.zip")
                                                           : QStringLiteral("/Downloads/file.zip"));
    hosts_.send(view, QStringLiteral("browserEvent"), downloadEvent(0, file, 0, 8192));
    const varnel::BrowserTab before = active();
    const nlohmann::ordered_json storedTabs = *app_.prefs.raw(tabsKey);
    const int writes = app_.prefs.writeCount();

    clock.advance(std::chrono::minutes(1));
    for (const qint64 received : {1024, 2048, 4096}) {
      hosts_.send(view, QStringLiteral("browserEvent"), downloadEvent(0, file, received, 8192));
      EXPECT_FALSE(page_->historyRecorder().isPending(tabId))
          << "a history visit at " << received << " bytes";
    }
    test::FakeWebviewHosts::settle();
    EXPECT_EQ(active().lastVisitedAt.toIso8601(), before.lastVisitedAt.toIso8601());
    EXPECT_EQ(*app_.prefs.raw(tabsKey), storedTabs);
    // A private download is never stored, so nothing at all is written.
    if (isPrivate) {
      EXPECT_EQ(app_.prefs.writeCount(), writes);
    }
  }
}

// A download belongs to the browser, not to its page: after its tab closed or went Home, the view that
// reported it goes on telling its progress, and a cancel still reaches that view.
class DownloadPastItsTabTest : public DownloadEventsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DownloadPastItsTabTest, ProgressAndCancelStillReachTheViewThatReportedIt) {
  const bool closeTab = GetParam();
  start();
  newTab();
  const std::int64_t view = browse(QStringLiteral("a.example"));
  hosts_.load(view, active().url, QStringLiteral("A"));
  const QString tabId = active().tabId;
  const QString file = downloadsDir_.path() + QStringLiteral("/Downloads/file.zip");
  hosts_.send(view, QStringLiteral("browserEvent"), downloadEvent(0, file, 10, 100));
  const QString id = tabId + QStringLiteral(":7");
  ASSERT_TRUE(downloads().itemFor(id).has_value());

  if (closeTab) {
    runTask(tabs().closeTab(tabId));
  } else {
    page_->goHome();
  }
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return std::ranges::count(hosts_.disposed, view) == 1; }, test::kEventWaitMs));
  const auto left = page_->controllerFor(tabId);
  EXPECT_TRUE(!left || left->isDisposed());
  hosts_.send(view, QStringLiteral("browserEvent"), downloadEvent(0, file, 60, 100));
  EXPECT_EQ(downloads().itemFor(id)->bytesReceived, 60);

  // Pause and resume reach the view as well, from the download's start on.
  ASSERT_TRUE(downloads().canPause(id));
  downloads().pause(id);
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(hosts_.methods(view, QStringLiteral("pauseDownload")).size(), 1u);
  EXPECT_TRUE(downloads().itemFor(id)->isPaused);
  downloads().resume(id);
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(hosts_.methods(view, QStringLiteral("resumeDownload")).size(), 1u);

  runTask(downloads().cancel(id));
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(hosts_.methods(view, QStringLiteral("cancelDownload")).size(), 1u);
  EXPECT_EQ(downloads().itemFor(id)->status, DownloadStatus::cancelled);
  // Progress already on its way and the engine's word that it ended come after; the record stays
  // cancelled.
  hosts_.send(view, QStringLiteral("browserEvent"), downloadEvent(0, file, 70, 100));
  EXPECT_EQ(downloads().itemFor(id)->status, DownloadStatus::cancelled);
  hosts_.send(view, QStringLiteral("browserEvent"), downloadEvent(1, file, 70, 100));
  EXPECT_EQ(downloads().itemFor(id)->status, DownloadStatus::cancelled);
}

INSTANTIATE_TEST_SUITE_P(ClosedOrHome, DownloadPastItsTabTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("TabClosed") : std::string("WentHome");
                         });

// A tab whose own navigation turned into a download is not left blank under the file's address: it
// shows its view's page again, goes back Home, or closes when it was opened for the file.
TEST_F(DownloadEventsTest, ATabThatOnlyStartedADownloadGoesBackToWhereItWas) {
  // The address the download event names.
  const QString fileUrl = QStringLiteral("https://a.example/file.zip");
  QString pageUrl;
  const struct {
    const char* name;
    // Makes the tab that navigates to the file; answers its view.
    std::function<std::int64_t()> open;
    // Checks the tab of that id afterwards.
    std::function<void(const QString& tabId)> check;
  } cases[] = {
      {"opened for the link",
       [&] {
         newTab({.url = fileUrl});
         const QString id = active().tabId;
         EXPECT_TRUE(
             QTest::qWaitFor([&] { return page_->controllerFor(id) != nullptr; }, test::kEventWaitMs));
         return page_->controllerFor(id)->textureId();
       },
       [&](const QString& tabId) {
         EXPECT_TRUE(QTest::qWaitFor([&] { return tabs().state().indexOf(tabId) < 0; }, test::kEventWaitMs));
       }},
      {"showing a page",
       [&] {
         newTab();
         const std::int64_t view = browse(QStringLiteral("b.example"));
         pageUrl = active().url;
         hosts_.load(view, pageUrl, QStringLiteral("Page B"));
         browse(fileUrl);
         EXPECT_EQ(active().url, fileUrl);
         return view;
       },
       [&](const QString& tabId) {
         ASSERT_GE(tabs().state().indexOf(tabId), 0);
         const varnel::BrowserTab tab = tabs().state().tabs.at(tabs().state().indexOf(tabId));
         EXPECT_EQ(tab.url, pageUrl);
         EXPECT_EQ(tab.title, QStringLiteral("Page B"));
         EXPECT_FALSE(tab.isLoading);
       }},
      {"at Home",
       [&] {
         newTab();
         return browse(fileUrl);
       },
       [&](const QString& tabId) {
         ASSERT_GE(tabs().state().indexOf(tabId), 0);
         const varnel::BrowserTab tab = tabs().state().tabs.at(tabs().state().indexOf(tabId));
         EXPECT_TRUE(varnel::browser::BrowserState::isHome(tab.url)) << tab.url.toStdString();
       }},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t view = c.open();
    const QString tabId = active().tabId;
    const qsizetype listed = downloads().state().size();
    // The engine names the address it goes to before it knows it is a file.
    hosts_.send(view, QStringLiteral("urlChanged"), fileUrl);
    hosts_.send(view, QStringLiteral("browserEvent"),
                downloadEvent(0, downloadsDir_.path() + QStringLiteral("/Downloads/file.zip")));
    test::FakeWebviewHosts::settle();
    c.check(tabId);
    EXPECT_EQ(downloads().state().size(), listed + 1);
    // Stored so at once: a program killed now does not open the file's address again at its next start.
    const QList<varnel::BrowserTab> stored = runTask(store().loadTabs());
    EXPECT_TRUE(
        std::ranges::none_of(stored, [&](const varnel::BrowserTab& tab) { return tab.url == fileUrl; }));
  }
  // A download a page starts, later, leaves its tab as it is.
  newTab();
  const std::int64_t view = browse(QStringLiteral("c.example"));
  hosts_.load(view, active().url, QStringLiteral("Page C"));
  hosts_.send(view, QStringLiteral("browserEvent"),
              downloadEvent(0, downloadsDir_.path() + QStringLiteral("/Downloads/file.zip")));
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(active().title, QStringLiteral("Page C"));
  EXPECT_FALSE(varnel::browser::BrowserState::isHome(active().url));
}

}  // namespace

namespace {

// An engine download's event as the view reports it, with its first bytes when they are there.
EncodableMap judgedEvent(const QString& id, const QString& path, const char* mime,
                         std::optional<QByteArray> head) {
  EncodableMap event{{EncodableValue("kind"), EncodableValue("download")},
                     {EncodableValue("id"), EncodableValue(id)},
                     {EncodableValue("path"), EncodableValue(path)},
                     {EncodableValue("url"), EncodableValue("https://a.example/f")},
                     {EncodableValue("state"), EncodableValue(0)},
                     {EncodableValue("received"), EncodableValue(head ? head->size() : 0)},
                     {EncodableValue("total"), EncodableValue(0)}};
  if (mime) event.insert(EncodableValue("mime"), EncodableValue(mime));
  if (head) event.insert(EncodableValue("head"), EncodableValue(QString::fromLatin1(head->toBase64())));
  // No first bytes are told only of a file that ended empty.
  if (head && head->isEmpty()) event.insert(EncodableValue("transferred"), EncodableValue(true));
  return event;
}

const QByteArray kElfHead = QByteArray::fromHex("7f454c4602010100") + QByteArray(56, '\0');

// Every download of a tab's view stays out of the download folder until the browser keeps it: at once
// for a file that runs no code, once its first bytes show so, and only after the user's "Download" on the
// warning for a file that can run code, by its name, its declared type or its first bytes. Until the
// answer its record waits for the user's choice; Cancel removes it.
TEST_F(DownloadEventsTest, AnEngineDownloadIsKeptOnlyOnceItRunsNoCodeOrTheUserChoseIt) {
  const struct {
    const char* name;
    const char* file;
    const char* mime;
    // The first bytes, as the second event brings them.
    std::optional<QByteArray> head;
    // Nothing: kept without a question; else the user's answer.
    std::optional<bool> answer;
  } cases[] = {
      {"a document", "report.pdf", "application/pdf", QByteArray("%PDF-1.7\n"), std::nullopt},
      {"a script, kept", "install.sh", "application/x-sh", QByteArray("#!/bin/sh\n"), true},
      {"a script, cancelled", "update.sh", nullptr, QByteArray("echo\n"), false},
      {"a program by its type", "setup", "application/x-msdownload", std::nullopt, false},
      {"a .bin that runs", "tool.bin", "application/octet-stream", kElfHead, true},
      {"a .bin that does not", "firmware.bin", "application/octet-stream", QByteArray(64, '\1'),
       std::nullopt},
      {"a .pdf that runs", "paper.pdf", "application/pdf", QByteArray("#!/bin/bash\n"), false},
      {"an empty file", "empty.txt", "text/plain", QByteArray(), std::nullopt},
  };
  start();
  const std::int64_t view = browse(QStringLiteral("a.example"));
  hosts_.load(view, active().url, QStringLiteral("A"));
  const QString tabId = active().tabId;
  test::FakeWebviewHosts::settle();
  EXPECT_EQ(hosts_.methods(view, QStringLiteral("askBeforeKeeping")).size(), 1u);
  int engineId = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = QString::number(++engineId);
    const QString path = downloadsDir_.path() + QStringLiteral("/Downloads/") + QString::fromLatin1(c.file);
    // How many times the view was sent `method` for this download.
    const auto sent = [&](const char* method) {
      return std::ranges::count_if(hosts_.calls, [&](const auto& call) {
        return call.view == view && call.method == QLatin1String(method) && call.arguments.asString() &&
               *call.arguments.asString() == id;
      });
    };
    const auto keeps = [&] { return sent("keepDownload"); };
    hosts_.send(view, QStringLiteral("browserEvent"), judgedEvent(id, path, c.mime, std::nullopt));
    hosts_.send(view, QStringLiteral("browserEvent"), judgedEvent(id, path, c.mime, c.head));
    test::FakeWebviewHosts::settle();
    const QString itemId = tabId + u':' + id;
    auto* dialog = page_->findChild<QDialog*>(QStringLiteral("dangerous-download-dialog"));
    if (!c.answer) {
      EXPECT_EQ(dialog, nullptr);
      EXPECT_EQ(keeps(), 1);
      EXPECT_FALSE(downloads().itemFor(itemId)->awaitingChoice);
      continue;
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (dialog = page_->findChild<QDialog*>(QStringLiteral("dangerous-download-dialog"))); },
        test::kEventWaitMs));
    EXPECT_EQ(keeps(), 0);
    EXPECT_TRUE(downloads().itemFor(itemId)->awaitingChoice);
    EXPECT_TRUE(runTask(store().loadDownloads()).first().awaitingChoice) << "not stored as waiting";
    dialog
        ->findChild<QPushButton*>(*c.answer ? QStringLiteral("dangerous-download-dialog-confirm")
                                            : QStringLiteral("dangerous-download-dialog-cancel"))
        ->click();
    test::FakeWebviewHosts::settle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !downloads().itemFor(itemId)->awaitingChoice; }, test::kEventWaitMs));
    EXPECT_EQ(keeps(), *c.answer ? 1 : 0);
    EXPECT_EQ(downloads().itemFor(itemId)->status,
              *c.answer ? DownloadStatus::active : DownloadStatus::cancelled);
    EXPECT_EQ(sent("cancelDownload"), *c.answer ? 0 : 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !page_->findChild<QDialog*>(QStringLiteral("dangerous-download-dialog")); },
        test::kEventWaitMs));
  }
}

// The open warning "Download this file?", once it is there.
QDialog* runnableWarning(QWidget* page) {
  QDialog* dialog = nullptr;
  const bool opened = QTest::qWaitFor(
      [&] { return (dialog = page->findChild<QDialog*>(QStringLiteral("dangerous-download-dialog"))); },
      test::kEventWaitMs);
  return opened ? dialog : nullptr;
}

void answerWarning(QDialog* dialog, bool keep) {
  dialog
      ->findChild<QPushButton*>(keep ? QStringLiteral("dangerous-download-dialog-confirm")
                                     : QStringLiteral("dangerous-download-dialog-cancel"))
      ->click();
  test::FakeWebviewHosts::settle();
}

// The first bytes come as they arrive: the download is judged as soon as they settle it, a program's header
// asking at once, and bytes that could still begin one waiting for the next, or for the end of the file.
TEST_F(DownloadEventsTest, AnEngineDownloadIsJudgedAsSoonAsItsFirstBytesSettleIt) {
  const struct {
    const char* file;
    // The heads of successive events; the last one's with all of the file there when `whole`.
    std::vector<QByteArray> heads;
    bool whole;
    bool runs;
  } cases[] = {
      {"elf.bin", {QByteArray("\x7F", 1), QByteArray("\x7F\x45", 2), kElfHead.left(16)}, false, true},
      {"data.bin", {QByteArray("M"), QByteArray("MZ\x90\0", 4)}, false, true},
      {"script.bin", {QByteArray("#"), QByteArray("#!/bin/sh\n")}, false, true},
      {"notes.bin", {QByteArray("\x7F", 1), QByteArray("\x7F\0abc", 5)}, false, false},
      {"hash.bin", {QByteArray("#"), QByteArray("#")}, true, false},
  };
  start();
  const std::int64_t view = browse(QStringLiteral("a.example"));
  hosts_.load(view, active().url, QStringLiteral("A"));
  const QString tabId = active().tabId;
  test::FakeWebviewHosts::settle();
  int engineId = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString id = QString::number(++engineId);
    const QString path = downloadsDir_.path() + QStringLiteral("/Downloads/") + QString::fromLatin1(c.file);
    const auto keeps = [&] {
      return std::ranges::count_if(hosts_.calls, [&](const auto& call) {
        return call.view == view && call.method == QLatin1String("keepDownload") &&
               call.arguments.asString() && *call.arguments.asString() == id;
      });
    };
    const auto warning = [&] {
      return page_->findChild<QDialog*>(QStringLiteral("dangerous-download-dialog"));
    };
    hosts_.send(view, QStringLiteral("browserEvent"), judgedEvent(id, path, nullptr, std::nullopt));
    for (std::size_t step = 0; step < c.heads.size(); ++step) {
      const bool last = step + 1 == c.heads.size();
      EncodableMap event = judgedEvent(id, path, nullptr, c.heads[step]);
      if (last && c.whole) event.insert(EncodableValue("transferred"), EncodableValue(true));
      hosts_.send(view, QStringLiteral("browserEvent"), event);
      test::FakeWebviewHosts::settle();
      if (last) break;
      EXPECT_EQ(keeps(), 0) << "kept after " << step + 1 << " events";
      EXPECT_EQ(warning(), nullptr) << "asked after " << step + 1 << " events";
      EXPECT_TRUE(downloads().itemFor(tabId + u':' + id)->awaitingCheck);
    }
    const QString itemId = tabId + u':' + id;
    EXPECT_FALSE(downloads().itemFor(itemId)->awaitingCheck);
    if (!c.runs) {
      EXPECT_EQ(keeps(), 1);
      EXPECT_EQ(warning(), nullptr);
      continue;
    }
    QDialog* dialog = runnableWarning(page_.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(keeps(), 0);
    EXPECT_TRUE(downloads().itemFor(itemId)->awaitingChoice);
    answerWarning(dialog, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return warning() == nullptr; }, test::kEventWaitMs));
  }
}

// A file that can run code goes on arriving while the user is asked, and can be paused meanwhile; once all
// of it is there and it only waits to be kept, the card offers no pause, which could do nothing.
TEST_F(DownloadEventsTest, AWaitingFileOffersPauseOnlyWhileItsBytesStillArrive) {
  start();
  const std::int64_t view = browse(QStringLiteral("a.example"));
  hosts_.load(view, active().url, QStringLiteral("A"));
  const QString id = active().tabId + QStringLiteral(":201");
  const QString path = downloadsDir_.path() + QStringLiteral("/Downloads/install.sh");
  const QByteArray head("#!/bin/sh\n");
  hosts_.send(view, QStringLiteral("browserEvent"), judgedEvent(QStringLiteral("201"), path, nullptr, head));
  QDialog* dialog = runnableWarning(page_.get());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(downloads().itemFor(id)->awaitingChoice);
  const auto pauseShown = [&] {
    varnel::browser::DownloadRow* row = page_->downloadIndicator()->row();
    return row && row->item().id == id &&
           !row->findChild<QWidget*>(QStringLiteral("download-toggle"))->isHidden();
  };
  EXPECT_TRUE(downloads().canPause(id));
  EXPECT_TRUE(pauseShown());

  EncodableMap transferred = judgedEvent(QStringLiteral("201"), path, nullptr, std::nullopt);
  transferred.insert(EncodableValue("received"), EncodableValue(9000));
  transferred.insert(EncodableValue("total"), EncodableValue(9000));
  transferred.insert(EncodableValue("transferred"), EncodableValue(true));
  hosts_.send(view, QStringLiteral("browserEvent"), transferred);
  test::FakeWebviewHosts::settle();
  EXPECT_TRUE(downloads().itemFor(id)->awaitingChoice);
  EXPECT_FALSE(downloads().canPause(id));
  EXPECT_FALSE(pauseShown());
  downloads().pause(id);
  test::FakeWebviewHosts::settle();
  EXPECT_TRUE(hosts_.methods(view, QStringLiteral("pauseDownload")).empty());
  EXPECT_FALSE(downloads().itemFor(id)->isPaused);

  answerWarning(dialog, false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return downloads().itemFor(id)->status == DownloadStatus::cancelled; },
                              test::kEventWaitMs));
}

// Of two files waiting for the user's choice, the card shows the one the open warning names, the older
// first, then the next as its warning opens.
TEST_F(DownloadEventsTest, TheCardShowsTheWaitingFileTheOpenWarningNames) {
  start();
  const std::int64_t view = browse(QStringLiteral("a.example"));
  hosts_.load(view, active().url, QStringLiteral("A"));
  const QString tabId = active().tabId;
  const QByteArray head("#!/bin/sh\n");
  for (const char* engineId : {"301", "302"}) {
    const QString name = QStringLiteral("tool-%1.sh").arg(QLatin1String(engineId));
    hosts_.send(view, QStringLiteral("browserEvent"),
                judgedEvent(QLatin1String(engineId),
                            downloadsDir_.path() + QStringLiteral("/Downloads/") + name, nullptr, head));
  }
  const auto shownId = [&] {
    varnel::browser::DownloadRow* row = page_->downloadIndicator()->row();
    return row ? row->item().id : QString();
  };
  const auto warnedName = [&](QDialog* dialog) {
    return dialog->findChild<QLabel*>(QStringLiteral("dangerous-download-name"))->text();
  };
  for (const char* engineId : {"301", "302"}) {
    SCOPED_TRACE(engineId);
    QDialog* dialog = runnableWarning(page_.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(warnedName(dialog), QStringLiteral("tool-%1.sh").arg(QLatin1String(engineId)));
    EXPECT_EQ(shownId(), tabId + u':' + QLatin1String(engineId));
    answerWarning(dialog, false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page_->findChild<QDialog*>(QStringLiteral("dangerous-download-dialog")) != dialog; },
        test::kEventWaitMs));
  }
}

}  // namespace
