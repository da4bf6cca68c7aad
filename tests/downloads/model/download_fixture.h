/*
 * Supplies what download tests share: a folder, a store in memory, a web server and a manager made
 * on first use. A test routes a reply, starts a download, spins the event loop until a condition
 * holds, then looks at the manager, the store or the folder. Store and folder outlive the manager,
 * so resetting manager_ and calling manager() again plays a restart of the program.
 */
#pragma once

#include "event_wait.h"
#include "fake_http_server.h"
#include "foundation/preferences/memory_preference_store.h"
#include "held_store.h"
#include "run_task.h"
#include "temp_dir.h"
#include "varnel/services/download_manager.h"
#include "varnel/storage/local_store.h"
#include "varnel_platform/fake_known_folders.h"
#include "varnel_platform/fake_url_launcher.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace test {

// A download manager over a temporary folder, a store in memory, a fake launcher and a local web
// server. The desktop's Downloads folder is "root" inside the temporary folder.
class DownloadFixture : public TempDirTest {
 protected:
  using DownloadItem = varnel::DownloadItem;
  using DownloadManager = varnel::services::DownloadManager;
  using DownloadStatus = varnel::DownloadStatus;

  void SetUp() override {
    TempDirTest::SetUp();
    folder_ = path(QStringLiteral("dl"));
    ASSERT_TRUE(QDir().mkpath(folder_));
    folders_ =
        std::make_unique<varnel::platform::FakeKnownFolders>(path(QStringLiteral("root")), std::nullopt);
    foldersOverride_ = std::make_unique<varnel::platform::KnownFoldersOverride>(*folders_);
  }
  void TearDown() override {
    // The manager goes first, while the folder and the known folders its ending transfers may
    // still use are in place.
    manager_.reset();
    // Transfers that were cancelled end on the next turns of the event loop.
    QTest::qWait(50);
    foldersOverride_.reset();
    TempDirTest::TearDown();
  }

  // The settings count only when this call creates the manager; later calls ignore them. The
  // stored list is loaded before the manager is handed out.
  DownloadManager& manager(varnel::services::DownloadManagerSettings settings = {}) {
    if (!manager_) {
      manager_ = std::make_unique<DownloadManager>(
          store_, [this](const QList<DownloadItem>&) { ++publications_; }, launcher_, settings);
      runTask(manager_->loadPersisted());
    }
    return *manager_;
  }

  varnel::DownloadRequest request(const QString& path) const {
    varnel::DownloadRequest request;
    request.url = server_.url(path).toString();
    return request;
  }
  QString start(const QString& path) { return runTask(manager().start(folder_, request(path))); }

  // Spins the event loop until the download has left pending and active.
  DownloadItem finished(const QString& id) {
    // A download that has vanished also ends the wait, and gives a default item. A timeout fails
    // the test but still returns the item as it stands.
    const bool done = QTest::qWaitFor(
        [&] {
          const auto item = manager().itemFor(id);
          return !item || (item->status != DownloadStatus::pending && item->status != DownloadStatus::active);
        },
        test::kEventWaitMs);
    EXPECT_TRUE(done) << "the download did not finish";
    return manager().itemFor(id).value_or(DownloadItem{});
  }
  bool waitUntil(const std::function<bool()>& condition, int ms = test::kEventWaitMs) {
    return QTest::qWaitFor(condition, ms);
  }
  bool becomesActive(const QString& id) {
    return waitUntil([&] {
      const auto item = manager().itemFor(id);
      // Active alone is not enough: at least one byte must have arrived.
      return item && item->status == DownloadStatus::active && item->bytesReceived > 0;
    });
  }

  // Names in the download folder, temporary files included.
  QStringList filesIn(const QString& folder) const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
  QStringList partFiles(const QString& folder) const {
    return filesIn(folder).filter(QStringLiteral(".part"));
  }
  static QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so check existence separately where that
    // matters.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  QList<DownloadItem> stored() { return runTask(store_->loadDownloads()); }

  // A body sent in slow pieces, so a test can act while it runs.
  static FakeReply slowBody(int pieces = 40, std::chrono::milliseconds gap = std::chrono::milliseconds(40)) {
    // By default 40 pieces of 1024 bytes, 40960 in all, about 40 ms apart: some 1.6 seconds. The
    // letters start again at 'a' after 26 pieces.
    QList<QByteArray> chunks;
    for (int i = 0; i < pieces; ++i) chunks.append(QByteArray(1024, static_cast<char>('a' + i % 26)));
    return FakeReply::chunkedBody(chunks, gap);
  }

  // The order matters: held_ takes prefs_ and store_ takes held_'s source, and members are built
  // from top to bottom.
  foundation::MemoryPreferenceStore prefs_;
  HeldStore held_{&prefs_};
  std::shared_ptr<varnel::storage::LocalStore> store_ =
      std::make_shared<varnel::storage::LocalStore>(held_.source());
  std::shared_ptr<varnel::platform::FakeUrlLauncher> launcher_ =
      std::make_shared<varnel::platform::FakeUrlLauncher>();
  FakeHttpServer server_;
  QString folder_;
  // Grows by one each time the manager publishes its list.
  int publications_ = 0;
  std::unique_ptr<DownloadManager> manager_;

 private:
  // Declared before the override that refers to it, so it is destroyed after it.
  std::unique_ptr<varnel::platform::FakeKnownFolders> folders_;
  std::unique_ptr<varnel::platform::KnownFoldersOverride> foldersOverride_;
};

}  // namespace test
