/*
 * Checks which per-tab AI conversations reach the preferences and what comes back from them. The
 * tests open tabs or plant raw JSON under the sessions key, run save or load to its end with
 * runTask, then compare the stored text or the loaded map. Saving goes through the fixture's
 * store, which is built with the tabs and the privacy settings, while loading takes just the local
 * store. The fixture lets settings and tabs finish starting up before a test body runs.
 */
#include "app_container.h"
#include "run_task.h"

#include "foundation/json.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/tab_ai_store.h"
#include "varnel/services/answer_cap.h"

#include <gtest/gtest.h>

namespace {

using varnel::AiTurn;
using varnel::TabAiState;
using varnel::app::TabAiSessions;
using varnel::app::TabAiStore;
using varnel::storage::LocalStore;

TabAiState askedOnce(const QString& question) {
  TabAiState state;
  state.turns = {AiTurn{AiTurn::kUser, question, {}, std::nullopt}};
  return state;
}

class TabAiStoreTest : public ::testing::Test {
 protected:
  TabAiStoreTest() {
    app_.installOn(container_);
    privacy_ = container_.read(varnel::app::privacySettingsProvider);
    store_ = std::make_shared<TabAiStore>(app_.store, privacy_, app_.tabs);
    // The store has already been given both objects; waiting here means that no test saves while
    // the settings or the tab list are still loading.
    test::runTask(privacy_->ready());
    test::runTask(app_.tabs->restoreSession());
  }

  QString openTab(bool isPrivate) { return test::runTask(app_.tabs->createTab({.isPrivate = isPrivate})); }
  // The tab ids are the top-level keys of the stored JSON object. An absent value gives an empty
  // list, the same as an empty object would.
  QStringList storedTabIds() const {
    const auto text = app_.prefs.getString(QString::fromLatin1(LocalStore::kAiSessionsKey));
    if (!text) return {};
    QStringList ids;
    const foundation::Json stored = foundation::parseJson(*text);
    for (const auto& [id, value] : stored.items()) ids << QString::fromStdString(id);
    return ids;
  }

  test::AppContainer app_;
  foundation::ProviderContainer container_;
  std::shared_ptr<varnel::app::PrivacySettingsNotifier> privacy_;
  std::shared_ptr<TabAiStore> store_;
};

TEST_F(TabAiStoreTest, OnlyOpenRegularTabsAreStored) {
  const QString regular = openTab(false);
  const QString hidden = openTab(true);
  // One of the three may be stored: the second belongs to a private tab, the third to an id that
  // no open tab has.
  test::runTask(TabAiStore::save(store_, {{regular, askedOnce(QStringLiteral("a"))},
                                          {hidden, askedOnce(QStringLiteral("b"))},
                                          {QStringLiteral("closed-tab"), askedOnce(QStringLiteral("c"))}}));
  EXPECT_EQ(storedTabIds(), QStringList({regular}));
  const TabAiSessions back = test::runTask(TabAiStore::load(*app_.store));
  EXPECT_EQ(back.value(regular).turns.first().content, QStringLiteral("a"));
}

TEST_F(TabAiStoreTest, NothingIsStoredWhileChatsAreNotRemembered) {
  const QString regular = openTab(false);
  test::runTask(privacy_->update(varnel::PrivacySettingsChanges{.rememberAiChats = false}));
  test::runTask(TabAiStore::save(store_, {{regular, askedOnce(QStringLiteral("a"))}}));
  EXPECT_TRUE(storedTabIds().isEmpty());
}

TEST_F(TabAiStoreTest, AStoredValueThatCannotBeReadIsKeptAsideBeforeTheFirstSaveReplacesIt) {
  const QString key = QString::fromLatin1(LocalStore::kAiSessionsKey);
  // Valid JSON, but with a string where a conversation object belongs.
  app_.prefs.setRaw(key, R"({"t1":"not a conversation"})");
  EXPECT_TRUE(test::runTask(TabAiStore::load(*app_.store)).isEmpty());
  const QString regular = openTab(false);
  test::runTask(TabAiStore::save(store_, {{regular, askedOnce(QStringLiteral("a"))}}));
  QStringList backups;
  for (const QString& stored : app_.prefs.keys()) {
    // The dot keeps the sessions key itself out of the count, so just copies made under a longer
    // key are left.
    if (stored.startsWith(key + u'.')) backups << stored;
  }
  ASSERT_EQ(backups.size(), 1);
  EXPECT_EQ(app_.prefs.getString(backups.front()), QStringLiteral(R"({"t1":"not a conversation"})"));
  EXPECT_EQ(storedTabIds(), QStringList({regular}));
}

// A 9 MB answer stored whole before answers had a limit: it comes back cut at the limit with the
// sentence that says so, and the question stays as it was.
TEST_F(TabAiStoreTest, AnAnswerStoredBeyondTheLimitComesBackWithinIt) {
  using varnel::services::AnswerCap;
  // Five characters over the answer limit, to show that a user's turn is not cut.
  TabAiState conversation = askedOnce(QString(AnswerCap::kMaxLength + 5, u'q'));
  conversation.turns.append(AiTurn{AiTurn::kAssistant, QString(9 * 1024 * 1024, u'a'), {}, std::nullopt});
  app_.prefs.setRaw(
      QString::fromLatin1(LocalStore::kAiSessionsKey),
      foundation::jsonString(foundation::dumpJson(foundation::Json{{"t1", conversation.toMap()}})));

  const TabAiSessions loaded = test::runTask(TabAiStore::load(*app_.store));

  const QList<AiTurn> turns = loaded.value(QStringLiteral("t1")).turns;
  ASSERT_EQ(turns.size(), 2);
  EXPECT_EQ(turns.first().content.size(), AnswerCap::kMaxLength + 5);
  // The blank line and the sentence come on top of kMaxLength, so the whole turn is longer than
  // the limit.
  EXPECT_EQ(turns.last().content,
            QString(AnswerCap::kMaxLength, u'a') + QStringLiteral("\n\n") + AnswerCap::kLengthReached);
}

TEST_F(TabAiStoreTest, LoadingKeepsConversationsWithTurnsAndSkipsOddItems) {
  // In t1 the number 7 is skipped and the one object stays. t2 has no turns and t3 has a string in
  // their place, so both drop out, t3 in spite of its page address.
  app_.prefs.setRaw(QString::fromLatin1(LocalStore::kAiSessionsKey),
                    R"({"t1":{"turns":[7,{"role":"user","content":"kept"}]},)"
                    R"("t2":{"turns":[]},"t3":{"turns":"x","pageUrl":"https://a.example"}})");
  const TabAiSessions loaded = test::runTask(TabAiStore::load(*app_.store));
  EXPECT_EQ(loaded.keys(), QStringList({"t1"}));
  EXPECT_EQ(loaded.value(QStringLiteral("t1")).turns.size(), 1);
}

}  // namespace
