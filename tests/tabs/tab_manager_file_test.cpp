#include "event_wait.h"
#include "foundation/json.h"
#include "foundation/preferences/file_preference_store.h"
#include "process_end.h"
#include "run_task.h"
#include "temp_dir.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using foundation::FilePreferenceStore;
using varnel::BrowserTab;
using varnel::browser::NewTab;
using varnel::browser::TabManager;
using varnel::storage::LocalStore;

constexpr char kStripWriterPathVariable[] = "VARNEL_TAB_STRIP_WRITER_PATH";

std::shared_ptr<LocalStore> localStoreOn(FilePreferenceStore* prefs) {
  return std::make_shared<LocalStore>(
      [prefs]() -> QCoro::Task<foundation::PreferenceStore*> { co_return prefs; });
}

// Tab ids count up from the highest stored one, so a reopened strip goes on where it was.
TabManager::IdGenerator countingIds(std::shared_ptr<int> last) {
  return [last] { return QStringLiteral("t%1").arg(++*last); };
}

QString stripText(const QList<BrowserTab>& tabs) {
  foundation::Json list = foundation::Json::array();
  for (const auto& tab : tabs) list.push_back(tab.toJson());
  return foundation::dumpJson(list);
}

// The tab manager over a real preference file in a fresh folder.
class TabManagerFile : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    prefs_ = std::make_unique<FilePreferenceStore>(file());
    tabs_ = std::make_unique<TabManager>(localStoreOn(prefs_.get()), countingIds(std::make_shared<int>(0)));
    test::runTask(tabs_->restoreSession());
  }

  QString file() const { return path(QStringLiteral("prefs.json")); }

  // The stored strip as a fresh store reads it from disk.
  QString textOnDisk() const {
    FilePreferenceStore reopened(file());
    return reopened.getString(QString::fromLatin1(LocalStore::kTabsKey)).value_or(QString());
  }

  std::unique_ptr<FilePreferenceStore> prefs_;
  std::unique_ptr<TabManager> tabs_;
};

TEST_F(TabManagerFile, AfterABurstTheFileHoldsTheLastStrip) {
  std::vector<QCoro::Task<QString>> created;
  std::vector<QCoro::Task<void>> closed;
  for (int i = 0; i < 60; ++i) {
    created.push_back(tabs_->createTab({.url = QStringLiteral("https://e.example/%1").arg(i)}));
    if (i % 7 == 3) tabs_->reorder(0, tabs_->state().tabs.size());
    if (i % 11 == 5) closed.push_back(tabs_->closeTab(tabs_->state().tabs[1].tabId));
    // Some changes find a disk write on its way, others start one.
    if (i % 9 == 0) QCoreApplication::processEvents();
  }
  for (auto& task : created) test::runTask(std::move(task));
  for (auto& task : closed) test::runTask(std::move(task));
  QTest::qWait(test::kQuietWaitMs);

  EXPECT_EQ(textOnDisk(), stripText(tabs_->state().tabs));
}

// The program ends right after a burst: the write on its way is finished, and the strip stored at the
// end reaches the disk although the event loop never turns again.
TEST_F(TabManagerFile, AWriteOnItsWayAtTheEndIsFinishedAndTheLastStripStored) {
  for (int i = 0; i < 200; ++i) test::runTask(tabs_->createTab());
  std::vector<QCoro::Task<QString>> created;
  for (int i = 0; i < 5; ++i) created.push_back(tabs_->createTab());
  QCoreApplication::processEvents();
  for (int i = 0; i < 5; ++i) created.push_back(tabs_->createTab());
  tabs_->reorder(0, 3);
  const QString expected = stripText(tabs_->state().tabs);

  tabs_->persistNow();
  tabs_.reset();
  prefs_.reset();

  EXPECT_EQ(textOnDisk(), expected);
  for (auto& task : created) test::runTask(std::move(task));
}

// Run only as the child of the crash test: opens tabs in bursts until it is killed, telling after each
// burst how many tabs are stored.
TEST(TabStripCrashChild, OpensTabsUntilKilled) {
  const QString target = qEnvironmentVariable(kStripWriterPathVariable);
  if (target.isEmpty()) {
    GTEST_SKIP() << "runs only as the writer process of the crash test";
  }
  FilePreferenceStore prefs(target);
  const auto last = std::make_shared<int>(0);
  TabManager tabs(localStoreOn(&prefs), countingIds(last));
  test::runTask(tabs.restoreSession());
  for (const auto& tab : tabs.state().tabs) *last = std::max(*last, tab.tabId.mid(1).toInt());
  for (;;) {
    std::vector<QCoro::Task<QString>> burst;
    for (int i = 0; i < 8; ++i)
      burst.push_back(tabs.createTab({.url = QStringLiteral("https://e.example/")}));
    tabs.reorder(0, tabs.state().tabs.size());
    for (auto& task : burst) test::runTask(std::move(task));
    std::printf("stored %d\n", *last);
    std::fflush(stdout);
  }
}

// Killed at any moment, the writer leaves a strip that reads back whole and holds every tab it had
// reported stored.
TEST_F(TabManagerFile, AKilledWriterLeavesAWholeStripWithEveryTabItReportedStored) {
  tabs_.reset();
  prefs_.reset();
  for (int round = 0; round < 5; ++round) {
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kStripWriterPathVariable), file());
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=TabStripCrashChild.OpensTabsUntilKilled")});
    ASSERT_TRUE(writer.waitForStarted());
    QByteArray output;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          output += writer.readAllStandardOutput();
          return output.contains("stored");
        },
        test::kEventWaitMs));
    QTest::qWait(int(QRandomGenerator::global()->bounded(5, 120)));
    writer.kill();
    ASSERT_TRUE(test::waitForEnd(writer));
    output += writer.readAllStandardOutput();
    const QList<QByteArray> reports = output.trimmed().split('\n');
    const int reported = reports.last().startsWith("stored ") ? reports.last().mid(7).toInt() : 0;

    FilePreferenceStore reopened(file());
    EXPECT_TRUE(QDir(path()).entryList({QStringLiteral("prefs.json.corrupt-*")}, QDir::Files).isEmpty());
    const auto stored = test::runTask(localStoreOn(&reopened)->loadTabs());
    QSet<QString> ids;
    for (const auto& tab : stored) ids.insert(tab.tabId);
    EXPECT_EQ(ids.size(), stored.size()) << "round " << round;
    for (int id = 1; id <= reported; ++id) {
      ASSERT_TRUE(ids.contains(QStringLiteral("t%1").arg(id))) << "round " << round << ", tab " << id;
    }
  }
}

}  // namespace
