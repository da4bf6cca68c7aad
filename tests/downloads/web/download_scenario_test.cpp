#include "event_wait.h"
#include "fake_http_server.h"
#include "foundation/json.h"
#include "foundation/preferences/file_preference_store.h"
#include "foundation/subscription.h"
#include "live_browser_page.h"
#include "run_task.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/download_indicator.h"
#include "varnel/browser/widgets/download_row.h"
#include "varnel/browser/widgets/download_row_look.h"
#include "varnel/services/download_notifier.h"
#include "varnel/storage/local_store.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_platform/fake_known_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using varnel::DownloadItem;
using varnel::DownloadStatus;
using varnel::browser::DownloadRowLook;
using varnel::browser::VarnelBrowser;

// The browser page over real web views, the real preference file and a Downloads folder in a
// temporary folder, and a local web server. "Restarting" builds a new container and page over the
// same files.
class DownloadScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home_.isValid()); }

  VarnelBrowser& open(std::optional<QString> launchUrl = std::nullopt) {
    return live_.open(std::move(launchUrl));
  }

  varnel::services::DownloadNotifier& downloads() {
    return *live_.container().read(varnel::services::downloadProvider);
  }
  varnel::browser::DownloadRow* cardRow() { return live_.page().downloadIndicator()->row(); }
  QString cardState() {
    auto* row = cardRow();
    return row ? row->findChild<varnel::design::ElidedLabel*>(QStringLiteral("download-meta"))->text()
               : QString();
  }
  void press(const char* key) {
    auto* button = cardRow()->findChild<varnel::design::IconButton*>(QLatin1String(key));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << key;
    button->click();
  }
  QString downloadsFolder() const { return root_.path() + QStringLiteral("/Downloads"); }
  // The download records as the preference file on disk holds them, which is all the next run gets
  // from a program that was stopped.
  static QList<DownloadItem> storedDownloads() {
    QFile file(foundation::FilePreferenceStore::defaultPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    const foundation::Json values = foundation::parseJson(file.readAll());
    const auto list = values.find(varnel::storage::LocalStore::kDownloadsKey);
    if (list == values.end() || !list->is_string()) return {};
    QList<DownloadItem> items;
    for (const auto& element : foundation::parseJson(QByteArray::fromStdString(list->get<std::string>())))
      items.append(DownloadItem::fromJson(element));
    return items;
  }
  // A page at "/" whose link "get" leads to "/report", a text file the server names report.txt.
  void serveReportLink() {
    FakeReply attachment = FakeReply::text("quarterly numbers", 200, "text/plain");
    attachment.headers.append(
        {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"report.txt\"")});
    server_.route("GET", "/report", attachment);
    server_.route(
        "GET", "/",
        FakeReply::text("<html><body><a id=\"get\" href=\"/report\">Get the report</a></body></html>", 200,
                        "text/html"));
  }
  // Clicks the link of that element id in the active tab's page once the page has it.
  void clickInActiveTab(const QString& link) {
    const auto controller = [this] {
      const auto active = live_.container().read(varnel::browser::tabManagerProvider)->state().activeTab();
      return active ? live_.page().controllerFor(active->tabId) : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller() != nullptr; }, test::kEventWaitMs));
    const QString click = QStringLiteral(
                              "(() => { const link = document.getElementById('%1'); if (!link) return false; "
                              "link.click(); return true; })()")
                              .arg(link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::runTask(controller()->executeScript(click)) == true; },
                                test::kEventWaitMs));
  }
  QStringList partFiles() const {
    return QDir(downloadsFolder()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
  }

  QTemporaryDir home_;
  QTemporaryDir root_;
  varnel::platform::FakeKnownFolders folders_{root_.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders_{folders_};
  test::FakeHttpServer server_;
  test::LiveBrowserPage live_{home_.path(), server_.url(QStringLiteral("/feed"))};
};

TEST_F(DownloadScenarioTest, AnAttachmentLinkDownloadsThroughTheEngineIntoTheDownloadFolder) {
  serveReportLink();
  open(server_.url(QStringLiteral("/")).toString());
  clickInActiveTab(QStringLiteral("get"));

  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return !downloads().state().isEmpty() &&
               downloads().state().first().status == DownloadStatus::completed;
      },
      test::kEventWaitMs));
  const DownloadItem done = downloads().state().first();
  EXPECT_EQ(done.fileName, QStringLiteral("report.txt"));
  EXPECT_EQ(done.localPath, downloadsFolder() + QStringLiteral("/report.txt"));
  QFile file(*done.localPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("quarterly numbers"));
  EXPECT_TRUE(cardState().endsWith(QStringLiteral("Complete")));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return live_.page().downloadIndicator()->isHidden(); }, test::kEventWaitMs));
}

// A file the engine saved, sent compressed, is known by the size and modification time it has on disk:
// Delete says it will remove it, and does.
TEST_F(DownloadScenarioTest, AnEngineDownloadIsDeletedAsTheFileItSaved) {
  const QByteArray text = QByteArray("quarterly numbers ").repeated(400);
  FakeReply attachment = FakeReply::text(qCompress(text).mid(4), 200, "text/plain");
  attachment.headers.append({QByteArray("Content-Encoding"), QByteArray("deflate")});
  attachment.headers.append(
      {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"numbers.txt\"")});
  server_.route("GET", "/numbers", attachment);
  server_.route("GET", "/",
                FakeReply::text("<html><body><a id=\"get\" href=\"/numbers\">Numbers</a></body></html>", 200,
                                "text/html"));
  open(server_.url(QStringLiteral("/")).toString());
  clickInActiveTab(QStringLiteral("get"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return !downloads().state().isEmpty() &&
               downloads().state().first().status == DownloadStatus::completed;
      },
      test::kEventWaitMs));
  const DownloadItem done = downloads().state().first();
  ASSERT_EQ(done.localPath, downloadsFolder() + QStringLiteral("/numbers.txt"));
  EXPECT_EQ(QFileInfo(*done.localPath).size(), text.size());
  EXPECT_EQ(done.totalBytes.value_or(done.bytesReceived), text.size());
  ASSERT_TRUE(done.fileModifiedAt.has_value());

  const auto check = test::runTask(downloads().checkFile(done.id));
  ASSERT_TRUE(check.has_value());
  EXPECT_EQ(check->state, varnel::services::DownloadFileCheck::State::saved);
  EXPECT_TRUE(check->inDownloadFolder);
  EXPECT_EQ(test::runTask(downloads().deleteFile(done.id)),
            varnel::services::DownloadManager::Deletion::removed);
  EXPECT_FALSE(QFile::exists(*done.localPath));
}

// The web engine numbers its downloads afresh in each run, while the list keeps those of earlier runs.
TEST_F(DownloadScenarioTest, AFileDownloadedBeforeTheProgramWasStoppedStaysListedBesideTheNextRunsOwn) {
  serveReportLink();
  const auto completed = [](const QList<DownloadItem>& items, const QString& name) {
    return std::find_if(items.begin(), items.end(), [&name](const DownloadItem& item) {
             return item.fileName == name && item.status == DownloadStatus::completed;
           }) != items.end();
  };
  open(server_.url(QStringLiteral("/")).toString());
  clickInActiveTab(QStringLiteral("get"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return completed(downloads().state(), QStringLiteral("report.txt")); },
                              test::kEventWaitMs));
  // On disk once it finished, with no quit to store it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return completed(storedDownloads(), QStringLiteral("report.txt")); },
                              test::kEventWaitMs));
  const QString first = downloads().state().first().id;

  live_.stop();
  open();
  ASSERT_EQ(live_.active().url, server_.url(QStringLiteral("/")).toString());
  // What the card shows the moment the download ends: its listener runs before this one.
  bool cardShowedItDone = false;
  const foundation::Subscription watch = downloads().listen([&](const QList<DownloadItem>&) {
    if (cardRow() && cardRow()->item().fileName == QStringLiteral("report (1).txt") &&
        cardState().endsWith(QStringLiteral("Complete")))
      cardShowedItDone = true;
  });
  clickInActiveTab(QStringLiteral("get"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return completed(downloads().state(), QStringLiteral("report (1).txt")); }, test::kEventWaitMs));
  EXPECT_TRUE(cardShowedItDone);
  const DownloadItem second = downloads().state().first();
  EXPECT_NE(second.id, first);
  ASSERT_TRUE(downloads().itemFor(first).has_value());
  EXPECT_EQ(downloads().itemFor(first)->fileName, QStringLiteral("report.txt"));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const QList<DownloadItem> stored = storedDownloads();
        return stored.size() == 2 && completed(stored, QStringLiteral("report.txt")) &&
               completed(stored, QStringLiteral("report (1).txt"));
      },
      test::kEventWaitMs));
}

TEST_F(DownloadScenarioTest, ASlowDownloadIsPausedResumedAndCancelledFromTheCard) {
  QList<QByteArray> chunks;
  for (int i = 0; i < 300; ++i) chunks.append(QByteArray(2048, 'd'));
  server_.route("GET", "/slow.bin", FakeReply::chunkedBody(chunks, 40ms));
  open();
  varnel::DownloadRequest request;
  request.url = server_.url(QStringLiteral("/slow.bin")).toString();
  const QString id = test::runTask(downloads().startDownload(downloadsFolder(), request));
  ASSERT_TRUE(QTest::qWaitFor([&] { return cardState().contains(QStringLiteral("Downloading")); },
                              test::kEventWaitMs));
  EXPECT_EQ(cardRow()->item().id, id);

  press("download-toggle");
  ASSERT_TRUE(downloads().itemFor(id)->isPaused);
  EXPECT_TRUE(cardState().endsWith(QStringLiteral("Paused")));
  const qint64 held = downloads().itemFor(id)->bytesReceived;
  QTest::qWait(400);
  EXPECT_EQ(downloads().itemFor(id)->bytesReceived, held);

  press("download-toggle");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return downloads().itemFor(id)->bytesReceived > held; }, test::kEventWaitMs));
  press("download-cancel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return downloads().itemFor(id)->status == DownloadStatus::cancelled; },
                              test::kEventWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return partFiles().isEmpty(); }, test::kEventWaitMs));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return live_.page().downloadIndicator()->isHidden(); }, test::kEventWaitMs));
}

TEST_F(DownloadScenarioTest, ATransferCutOffByTheEndOfTheProgramIsInterruptedAtTheNextStart) {
  QList<QByteArray> chunks;
  for (int i = 0; i < 300; ++i) chunks.append(QByteArray(2048, 'e'));
  server_.route("GET", "/slow.bin", FakeReply::chunkedBody(chunks, 40ms));
  open();
  varnel::DownloadRequest request;
  request.url = server_.url(QStringLiteral("/slow.bin")).toString();
  const QString id = test::runTask(downloads().startDownload(downloadsFolder(), request));
  ASSERT_TRUE(QTest::qWaitFor([&] { return cardState().contains(QStringLiteral("Downloading")); },
                              test::kEventWaitMs));
  QTest::qWait(200);

  // The program ends: the page and every holder go at once.
  live_.close();
  open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return downloads().itemFor(id).has_value(); }, test::kEventWaitMs));
  const DownloadItem item = *downloads().itemFor(id);
  EXPECT_EQ(item.status, DownloadStatus::failed);
  EXPECT_EQ(item.errorMessage, QStringLiteral("Interrupted by app restart"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return partFiles().isEmpty(); }, test::kEventWaitMs));
  // Finished before this card appeared: it is not shown.
  EXPECT_TRUE(live_.page().downloadIndicator()->isHidden());
}

// A link to a file sent slowly, with no size announced, on a page of the local server.
class EngineDownloadPastItsTabTest : public DownloadScenarioTest {
 protected:
  static constexpr int kChunks = 200;

  void SetUp() override {
    DownloadScenarioTest::SetUp();
    QList<QByteArray> chunks;
    for (int i = 0; i < kChunks; ++i) chunks.append(QByteArray(2048, 'f'));
    FakeReply slow = FakeReply::chunkedBody(chunks, 25ms);
    slow.headers.append({QByteArray("Content-Type"), QByteArray("application/octet-stream")});
    slow.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"slow.bin\"")});
    server_.route("GET", "/slow.bin", slow);
    // Announces a size, then sends nothing: it runs until someone ends it.
    FakeReply held = FakeReply::text({}, 200, "application/octet-stream");
    held.declaredLength = 1 << 20;
    held.stallAfterHead = true;
    held.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"held.bin\"")});
    // Nothing to sniff is coming: the engine takes the type as it is given.
    held.headers.append({QByteArray("X-Content-Type-Options"), QByteArray("nosniff")});
    server_.route("GET", "/held.bin", held);
    server_.route("GET", "/",
                  FakeReply::text("<html><body><a id=\"get\" href=\"/slow.bin\">Get it</a>"
                                  "<a id=\"held\" href=\"/held.bin\">Hold it</a></body></html>",
                                  200, "text/html"));
  }

  // Opens the page in a second tab, clicks the link and waits until the card shows the transfer.
  void startInSecondTab(const QString& link = QStringLiteral("get")) {
    open();
    test::runTask(live_.tabs().createTab({}));
    test::runTask(live_.page().submit(server_.url(QStringLiteral("/")).toString()));
    tabId_ = live_.active().tabId;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return live_.page().controllerFor(tabId_) != nullptr; }, test::kEventWaitMs));
    const QString click = QStringLiteral(
                              "(() => { const link = document.getElementById('%1'); if (!link) return false; "
                              "link.click(); return true; })()")
                              .arg(link);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::runTask(live_.page().controllerFor(tabId_)->executeScript(click)) == true; },
        test::kEventWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardState().contains(QStringLiteral("Downloading")); },
                                test::kEventWaitMs));
    // The card's row is shown with the next turn of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardRow() && cardRow()->isVisible(); }, test::kEventWaitMs));
  }

  // The record of the download the tab started, once it has one. The engine's downloads of earlier
  // tests in this process may still be listed beside it.
  std::optional<DownloadItem> mine() {
    for (const DownloadItem& item : downloads().state()) {
      if (item.id.startsWith(tabId_ + u':')) return item;
    }
    return std::nullopt;
  }
  bool mineIs(DownloadStatus status) { return mine() && mine()->status == status; }

  QString tabId_;
};

TEST_F(EngineDownloadPastItsTabTest, ClosingTheTabLetsTheFileArriveWhole) {
  startInSecondTab();
  // Its size is not known: the card does not make one up.
  EXPECT_FALSE(cardState().contains(QStringLiteral(" of "))) << cardState().toStdString();
  test::runTask(live_.tabs().closeTab(tabId_));

  ASSERT_TRUE(QTest::qWaitFor([&] { return mineIs(DownloadStatus::completed); }, test::kEventWaitMs));
  EXPECT_EQ(mine()->localPath, downloadsFolder() + QStringLiteral("/slow.bin"));
  EXPECT_EQ(QFileInfo(*mine()->localPath).size(), kChunks * 2048);
  EXPECT_EQ(mine()->bytesReceived, kChunks * 2048);
  EXPECT_TRUE(cardState().endsWith(QStringLiteral("Complete")));
}

TEST_F(EngineDownloadPastItsTabTest, GoingHomeLetsTheFileArriveWhole) {
  startInSecondTab();
  live_.page().goHome();

  ASSERT_TRUE(QTest::qWaitFor([&] { return mineIs(DownloadStatus::completed); }, test::kEventWaitMs));
  EXPECT_EQ(QFileInfo(*mine()->localPath).size(), kChunks * 2048);
  EXPECT_TRUE(cardState().endsWith(QStringLiteral("Complete")));
}

TEST_F(EngineDownloadPastItsTabTest, TheCardStillCancelsAfterTheTabClosed) {
  startInSecondTab(QStringLiteral("held"));
  test::runTask(live_.tabs().closeTab(tabId_));
  QTest::qWait(test::kQuietWaitMs);
  ASSERT_TRUE(mineIs(DownloadStatus::active));

  press("download-cancel");
  // The user's own cancel, not a failure of the engine's.
  ASSERT_TRUE(QTest::qWaitFor([&] { return mineIs(DownloadStatus::cancelled); }, test::kEventWaitMs));
  EXPECT_EQ(DownloadRowLook::of(*mine(), false).stateText, QStringLiteral("Cancelled"));
  EXPECT_EQ(DownloadRowLook::of(*mine(), false).error, std::nullopt);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return QDir(downloadsFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty(); },
                      test::kEventWaitMs))
      << QDir(downloadsFolder()).entryList(QDir::Files | QDir::Hidden).join(u',').toStdString();
}

// The page's download is stored from its start: a program stopped mid-transfer lists it at its next start
// as interrupted, ready to retry, and leaves no partial file behind.
TEST_F(EngineDownloadPastItsTabTest, ADownloadCutOffByTheEndOfTheProgramReadsInterruptedAtTheNextStart) {
  startInSecondTab(QStringLiteral("held"));
  ASSERT_TRUE(mineIs(DownloadStatus::active));

  live_.stop();
  open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return mine().has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(mine()->status, DownloadStatus::failed);
  EXPECT_EQ(mine()->errorMessage, QStringLiteral("Interrupted by app restart"));
  EXPECT_EQ(mine()->fileName, QStringLiteral("held.bin"));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return QDir(downloadsFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty(); },
                      test::kEventWaitMs))
      << QDir(downloadsFolder()).entryList(QDir::Files | QDir::Hidden).join(u',').toStdString();
}

// A page's download can be held from its start, as a transfer of the browser's own can.
TEST_F(EngineDownloadPastItsTabTest, ThePageDownloadPausesAndResumesFromTheCardFromItsStart) {
  startInSecondTab();
  press("download-toggle");
  ASSERT_TRUE(mine()->isPaused);
  EXPECT_TRUE(cardState().endsWith(QStringLiteral("Paused"))) << cardState().toStdString();
  // What was already on its way is counted; then nothing more comes.
  QTest::qWait(1500);
  const qint64 held = mine()->bytesReceived;
  QTest::qWait(1500);
  EXPECT_EQ(mine()->bytesReceived, held);
  EXPECT_LT(held, kChunks * 2048);
  EXPECT_TRUE(mine()->isPaused);

  press("download-toggle");
  ASSERT_TRUE(QTest::qWaitFor([&] { return mineIs(DownloadStatus::completed); }, test::kEventWaitMs));
  EXPECT_EQ(QFileInfo(*mine()->localPath).size(), kChunks * 2048);
}

}  // namespace
