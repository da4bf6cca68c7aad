#include "agent_tools_fixture.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/browser_automation_store.h"

#include <QMap>
#include <QSet>

namespace test {
namespace {

using varnel::AgentActionType;
using varnel::services::AutomationCollection;

// The research note over the task tab and a tab the user selected as context, both read by the page
// script the fake page answers with each tab's address, title and text.
class SaveResearchTest : public AgentToolsTest {
 protected:
  void SetUp() override {
    AgentToolsTest::SetUp();
    tabs_ = container_.read(varnel::browser::tabManagerProvider);
    task_ =
        open(QStringLiteral("https://hotels.test/a"), QStringLiteral("Hotel A"), QStringLiteral("Sea view."));
    const QString other = open(QStringLiteral("https://hotels.test/b"), QStringLiteral("Hotel B"),
                               QStringLiteral("Near the station."));
    tabs_->toggleContextTab(other, true);
    host_.evaluator = [this](const QString& tabId, const QString&) { return pages_.value(tabId); };
    store_ = container_.read(varnel::services::browserAutomationStoreProvider);
  }

  QString open(const QString& url, const QString& title, const QString& text) {
    const QString id = runTask(tabs_->createTab({url, title, false, false}));
    host_.liveViews.append(id);
    answer(id, url, title, text);
    return id;
  }
  // What the page script reads on the tab: the address as the page spells it, its title and text.
  void answer(const QString& tabId, const QString& url, const QString& title, const QString& text) {
    pages_.insert(tabId, QString::fromStdString(foundation::Json{{"url", foundation::jsonString(url)},
                                                                 {"title", foundation::jsonString(title)},
                                                                 {"text", foundation::jsonString(text)}}
                                                    .dump()));
  }

  BrowserTab taskTab() const { return tab(task_, QStringLiteral("https://hotels.test/a")); }

  varnel::browser::TabManagerPtr tabs_;
  std::shared_ptr<varnel::services::BrowserAutomationStore> store_;
  QString task_;
  QMap<QString, QString> pages_;
};

TEST_F(SaveResearchTest, EachPageJoinsTheCollectionOfTheSameNameAndTheNoteIsSaved) {
  AutomationCollection existing;
  existing.id = QStringLiteral("c1");
  existing.name = QStringLiteral("trip ideas");
  varnel::services::AutomationCollectionItem old;
  old.id = QStringLiteral("i0");
  old.url = QStringLiteral("https://old.test/");
  existing.items = {old};
  runTask(store_->saveCollection(existing));

  const QString result = run(AgentActionType::saveResearch,
                             {{QStringLiteral("title"), QStringLiteral("Trip Ideas")},
                              {QStringLiteral("content"), QStringLiteral("Compare the hotels.")}},
                             taskTab());
  EXPECT_TRUE(result.startsWith(QStringLiteral("Saved research.md ("))) << result.toStdString();
  EXPECT_EQ(host_.events.filter(QStringLiteral("save:")),
            QStringList{QStringLiteral("save:research.md:text/markdown")});

  ASSERT_EQ(store_->collections().size(), 1);
  const AutomationCollection& saved = *store_->collections().first();
  EXPECT_EQ(saved.id, QStringLiteral("c1"));
  EXPECT_EQ(saved.name, QStringLiteral("Trip Ideas"));
  ASSERT_EQ(saved.items.size(), 3);
  EXPECT_EQ(saved.items[1].url, QStringLiteral("https://hotels.test/a"));
  EXPECT_EQ(saved.items[1].selectedText, QStringLiteral("Sea view."));
  EXPECT_EQ(saved.items[2].url, QStringLiteral("https://hotels.test/b"));
  for (qsizetype i = 1; i < 3; ++i) {
    EXPECT_EQ(saved.items[i].note, QStringLiteral("Compare the hotels."));
    EXPECT_EQ(saved.items[i].savedAt, clock_.now());
  }
  EXPECT_NE(saved.items[1].id, saved.items[2].id);
}

TEST_F(SaveResearchTest, AMissingArgumentSavesNothing) {
  struct Row {
    varnel::AgentArguments arguments;
    QString expected;
  };
  const QList<Row> rows{
      {{{QStringLiteral("content"), QStringLiteral("Note")}},
       QStringLiteral("Missing tool argument: title.")},
      {{{QStringLiteral("title"), QStringLiteral("Trip")}},
       QStringLiteral("Missing tool argument: content.")},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(failure(AgentActionType::saveResearch, row.arguments, taskTab()), row.expected);
  }
  EXPECT_TRUE(store_->collections().isEmpty());
  EXPECT_TRUE(host_.events.filter(QStringLiteral("save:")).isEmpty());
}

// The same two tabs, read by the other report tools.
class ReportToolsTest : public SaveResearchTest {};

// The comparison reads the selected tabs too and hands the planner the very text it saved; the expense
// sheet and the safety check read the task tab only, and only the sheet is saved, its text kept out of
// the result.
TEST_F(ReportToolsTest, EachReadsItsPagesAndSavesItsOwnFile) {
  QStringList readTabs;
  host_.evaluator = [&](const QString& tabId, const QString&) {
    readTabs.append(tabId);
    return pages_.value(tabId);
  };

  const QString comparison = run(AgentActionType::compareShopping, {}, taskTab());
  const qsizetype split = comparison.indexOf(QStringLiteral("\n\nSaved shopping-comparison.md ("));
  ASSERT_GT(split, 0) << comparison.toStdString();
  EXPECT_EQ(
      comparison.mid(split + 2),
      QStringLiteral("Saved shopping-comparison.md (%1 bytes)").arg(comparison.left(split).toUtf8().size()));
  EXPECT_EQ(QSet<QString>(readTabs.begin(), readTabs.end()).size(), 2);

  readTabs.clear();
  EXPECT_TRUE(run(AgentActionType::extractExpenses, {}, taskTab())
                  .startsWith(QStringLiteral("Saved receipt-expenses.csv (")));
  EXPECT_FALSE(readTabs.isEmpty());
  EXPECT_EQ(readTabs.filter(task_).size(), readTabs.size());

  readTabs.clear();
  EXPECT_FALSE(run(AgentActionType::assessPage, {}, taskTab()).isEmpty());
  EXPECT_EQ(readTabs.filter(task_).size(), readTabs.size());
  EXPECT_EQ(host_.events.filter(QStringLiteral("save:")),
            (QStringList{QStringLiteral("save:shopping-comparison.md:text/markdown"),
                         QStringLiteral("save:receipt-expenses.csv:text/csv")}));
}

// The tab holds the address as the web engine reports it; the page spells it as its link wrote it. The
// same address is read; a page that has moved on is not.
TEST_F(ReportToolsTest, APageSpellingItsAddressOtherwiseThanTheEngineIsRead) {
  const std::pair<const char*, const char*> addresses[] = {
      {"https://hotels.test/caf%C3%A9", "https://hotels.test/caf%c3%a9"},
      {"https://hotels.test/75%25off", "https://hotels.test/75%off"},
  };
  for (const auto& [engine, page] : addresses) {
    const QString tabId =
        open(QString::fromUtf8(engine), QStringLiteral("Café"), QStringLiteral("Breakfast at eight."));
    answer(tabId, QString::fromUtf8(page), QStringLiteral("Café"), QStringLiteral("Breakfast at eight."));
    EXPECT_FALSE(run(AgentActionType::assessPage, {}, tab(tabId, QString::fromUtf8(engine))).isEmpty())
        << page;
    answer(tabId, QStringLiteral("https://hotels.test/login"), QStringLiteral("Sign in"), QString());
    EXPECT_EQ(failure(AgentActionType::assessPage, {}, tab(tabId, QString::fromUtf8(engine))),
              QStringLiteral("A selected page changed. Inspect it again."))
        << page;
  }
}

}  // namespace
}  // namespace test
