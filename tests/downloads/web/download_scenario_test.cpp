#include "engine/method_channel.h"
#include "engine/view_registry.h"
#include "fake_http_server.h"
#include "plugins/webview/webview_plugin.h"
#include "run_task.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/download_indicator.h"
#include "varnel/browser/widgets/download_row.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/news_feed_providers.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_platform/fake_known_folders.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using varnel::DownloadItem;
using varnel::DownloadStatus;
using varnel::browser::VarnelBrowser;

// The browser page over real web views, the real preference file and a Downloads folder in a
// temporary folder, and a local web server. "Restarting" builds a new container and page over the
// same files.
class DownloadScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
    auto [app, host] = engine::Messenger::createPair();
    app_ = std::move(app);
    host_ = std::move(host);
    plugin_ = std::make_unique<plugins::webview::WebviewPlugin>(host_.get(), views_, home_.filePath("data"));
    engine::MethodChannel(QStringLiteral("varnel/browser_links"), host_.get())
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          if (call.method == u"setReady")
            readiness_.push_back(call.arguments == engine::EncodableValue(true));
          result.success();
        });
  }

  void TearDown() override {
    page_.reset();
    container_.reset();
    plugin_.reset();
  }

  VarnelBrowser& open(std::optional<QString> launchUrl = std::nullopt) {
    page_.reset();
    container_ = std::make_unique<foundation::ProviderContainer>();
    container_->overrideWith(varnel::services::newsFeedSettingsProvider, [this](foundation::Ref&) {
      varnel::services::NewsFeedSettings settings = varnel::services::NewsFeedSettings::standard();
      settings.feedUrl = server_.url(QStringLiteral("/feed"));
      return settings;
    });
    readiness_.clear();
    varnel::browser::BrowserPageEnvironment env;
    env.messenger = app_.get();
    env.views = &views_;
    env.frame = &frame_;
    page_ = std::make_unique<VarnelBrowser>(*container_, env, std::move(launchUrl));
    page_->setExitHandler([] {});
    page_->resize(1100, 760);
    page_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !readiness_.empty() && readiness_.back(); }, 15000));
    return *page_;
  }

  varnel::services::DownloadNotifier& downloads() {
    return *container_->read(varnel::services::downloadProvider);
  }
  varnel::browser::DownloadRow* cardRow() { return page_->downloadIndicator()->row(); }
  QString cardState() {
    auto* row = cardRow();
    return row ? row->findChild<QLabel*>(QStringLiteral("download-meta"))->text() : QString();
  }
  void press(const char* key) {
    auto* button = cardRow()->findChild<varnel::design::IconButton*>(QLatin1String(key));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << key;
    button->click();
  }
  QString downloadsFolder() const { return root_.path() + QStringLiteral("/Downloads"); }
  QStringList partFiles() const {
    return QDir(downloadsFolder()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
  }

  QTemporaryDir home_;
  QTemporaryDir root_;
  varnel::platform::FakeKnownFolders folders_{root_.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders_{folders_};
  test::FakeHttpServer server_;
  engine::ViewRegistry views_;
  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::unique_ptr<plugins::webview::WebviewPlugin> plugin_;
  varnel::app::WindowFrameController frame_;
  std::vector<bool> readiness_;
  std::unique_ptr<foundation::ProviderContainer> container_;
  std::unique_ptr<VarnelBrowser> page_;
};

TEST_F(DownloadScenarioTest, AnAttachmentLinkDownloadsThroughTheEngineIntoTheDownloadFolder) {
  FakeReply attachment = FakeReply::text("quarterly numbers", 200, "text/plain");
  attachment.headers.append(
      {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"report.txt\"")});
  server_.route("GET", "/report", attachment);
  server_.route("GET", "/",
                FakeReply::text("<html><body><a id=\"get\" href=\"/report\">Get the report</a></body></html>",
                                200, "text/html"));
  open(server_.url(QStringLiteral("/")).toString());
  const auto controller = [this] {
    const auto active = container_->read(varnel::browser::tabManagerProvider)->state().activeTab();
    return active ? page_->controllerFor(active->tabId) : nullptr;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller() != nullptr; }, 15000));
  // The link is clicked once the page has it.
  const QString click = QStringLiteral(
      "(() => { const link = document.getElementById('get'); if (!link) return false; link.click(); return "
      "true; })()");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return test::runTask(controller()->executeScript(click)) == true; }, 15000));

  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return !downloads().state().isEmpty() &&
               downloads().state().first().status == DownloadStatus::completed;
      },
      20000));
  const DownloadItem done = downloads().state().first();
  EXPECT_EQ(done.fileName, QStringLiteral("report.txt"));
  EXPECT_EQ(done.localPath, downloadsFolder() + QStringLiteral("/report.txt"));
  QFile file(*done.localPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("quarterly numbers"));
  EXPECT_TRUE(cardState().endsWith(QStringLiteral("Complete")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return page_->downloadIndicator()->isHidden(); }, 8000));
}

TEST_F(DownloadScenarioTest, ASlowDownloadIsPausedResumedAndCancelledFromTheCard) {
  QList<QByteArray> chunks;
  for (int i = 0; i < 300; ++i) chunks.append(QByteArray(2048, 'd'));
  server_.route("GET", "/slow.bin", FakeReply::chunkedBody(chunks, 40ms));
  open();
  varnel::DownloadRequest request;
  request.url = server_.url(QStringLiteral("/slow.bin")).toString();
  const QString id = test::runTask(downloads().startDownload(downloadsFolder(), request));
  ASSERT_TRUE(QTest::qWaitFor([&] { return cardState().contains(QStringLiteral("Downloading")); }, 10000));
  EXPECT_EQ(cardRow()->item().id, id);

  press("download-toggle");
  ASSERT_TRUE(downloads().itemFor(id)->isPaused);
  EXPECT_TRUE(cardState().endsWith(QStringLiteral("Paused")));
  const qint64 held = downloads().itemFor(id)->bytesReceived;
  QTest::qWait(400);
  EXPECT_EQ(downloads().itemFor(id)->bytesReceived, held);

  press("download-toggle");
  ASSERT_TRUE(QTest::qWaitFor([&] { return downloads().itemFor(id)->bytesReceived > held; }, 5000));
  press("download-cancel");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return downloads().itemFor(id)->status == DownloadStatus::cancelled; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return partFiles().isEmpty(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return page_->downloadIndicator()->isHidden(); }, 2000));
}

TEST_F(DownloadScenarioTest, ATransferCutOffByTheEndOfTheProgramIsInterruptedAtTheNextStart) {
  QList<QByteArray> chunks;
  for (int i = 0; i < 300; ++i) chunks.append(QByteArray(2048, 'e'));
  server_.route("GET", "/slow.bin", FakeReply::chunkedBody(chunks, 40ms));
  open();
  varnel::DownloadRequest request;
  request.url = server_.url(QStringLiteral("/slow.bin")).toString();
  const QString id = test::runTask(downloads().startDownload(downloadsFolder(), request));
  ASSERT_TRUE(QTest::qWaitFor([&] { return cardState().contains(QStringLiteral("Downloading")); }, 10000));
  QTest::qWait(200);

  // The program ends: the page and every holder go at once.
  page_.reset();
  container_.reset();
  open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return downloads().itemFor(id).has_value(); }, 5000));
  const DownloadItem item = *downloads().itemFor(id);
  EXPECT_EQ(item.status, DownloadStatus::failed);
  EXPECT_EQ(item.errorMessage, QStringLiteral("Interrupted by app restart"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return partFiles().isEmpty(); }, 5000));
  // Finished before this card appeared: it is not shown.
  EXPECT_TRUE(page_->downloadIndicator()->isHidden());
}

}  // namespace
