/*
 * Checks the agent's audit log as it lies in the preferences: a JSON list under one key and the
 * retention in days under another. Tests often plant the log text directly, call the audit store
 * and then read the text again, so they see what was really written and not only what events()
 * returns. A fake clock decides the age of each record. The later tests cover the limit of 500
 * records, corrupt text, refused writes and operations that are started together.
 */
#include "agent_test_support.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/preferences/memory_preference_store.h"
#include "held_store.h"
#include "run_task.h"
#include "varnel/security/agent_audit_store.h"

#include <chrono>

using foundation::Json;
using test::q;
using varnel::security::AgentAuditStore;

namespace {

const QString kLog = QString::fromLatin1(AgentAuditStore::kLogKey);
const QString kRetention = QString::fromLatin1(AgentAuditStore::kRetentionKey);

class AuditStore : public ::testing::Test {
 protected:
  foundation::Time now() const { return clock_.now(); }
  // Writes past the audit store, so a test can plant records of any age or shape without having
  // them pruned on the way in.
  void storeLog(const Json& records) {
    ASSERT_TRUE(test::runTask(prefs_.setString(kLog, foundation::dumpJson(records))));
  }
  // Parses the stored text without pruning it. A log that has been removed reads as JSON null.
  Json storedLog() const { return foundation::parseJson(prefs_.getString(kLog).value_or(q("null"))); }
  // Builds a record dated `age` before the fake clock's present time. It has only a time and a
  // tool, which is enough for the pruning tests.
  Json recordAgo(std::chrono::hours age, const QString& tool) const {
    Json record = Json::object();
    record["at"] = foundation::jsonString((now() - age).toUtc().toIso8601());
    record["tool"] = foundation::jsonString(tool);
    return record;
  }
  void record(const char* tool) {
    test::runTask(store_.record(q(tool), q("allow"), q("started"), false, std::nullopt));
  }

  foundation::MemoryPreferenceStore prefs_;
  foundation::FakeClock clock_{foundation::Time::fromUtc({2024, 5, 20, 12, 0, 0, 0})};
  // Gets its preferences from a coroutine that hands out prefs_. Both prefs_ and clock_ are
  // declared above it, so they are still there when it is destroyed.
  AgentAuditStore store_{[this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs_; },
                         clock_};
};

TEST_F(AuditStore, WritesOneRecordWithItsKeysInOrder) {
  test::runTask(store_.record(q("click"), q("confirm"), q("review_required"), true, false));
  test::runTask(store_.record(q("page_context"), q("untrusted"), q("injection_signal"), false, std::nullopt));
  // Compared as raw text because the order of the keys is part of what is expected. An unknown
  // success is written as null, not left out.
  EXPECT_EQ(
      prefs_.getString(kLog),
      q(R"([{"at":"2024-05-20T12:00:00.000Z","tool":"click","decision":"confirm","category":"review_required",)"
        R"("confirmed":true,"success":false},{"at":"2024-05-20T12:00:00.000Z","tool":"page_context",)"
        R"("decision":"untrusted","category":"injection_signal","confirmed":false,"success":null}])"));
}

TEST_F(AuditStore, TextsOutsideTheWordPatternAreStoredAsUnknown) {
  struct Case {
    QString text;
    // Null means that the text must come back unchanged.
    const char* stored;
  };
  // The rows mark the edges of the pattern: ASCII letters of either case and the underscore pass,
  // up to 64 characters. A hyphen, a digit, a blank, an accented letter, an empty text or a 65th
  // character turns the whole text into "unknown".
  const Case cases[] = {{q("fill-form"), "unknown"},
                        {q("step2"), "unknown"},
                        {QString(65, QLatin1Char('a')), "unknown"},
                        {QString(), "unknown"},
                        {q("klick "), "unknown"},
                        {q("é"), "unknown"},
                        {q("a_B"), "a_B"},
                        {QString(64, QLatin1Char('z')), nullptr}};
  for (const Case& c : cases) {
    // The same text goes into all three fields, so each row checks the rule for every one of them.
    test::runTask(store_.record(c.text, c.text, c.text, false, true));
    const Json last = storedLog().back();
    const QString expected = c.stored ? q(c.stored) : c.text;
    EXPECT_EQ(foundation::toQString(last["tool"]), expected) << c.text.toStdString();
    EXPECT_EQ(foundation::toQString(last["decision"]), expected);
    EXPECT_EQ(foundation::toQString(last["category"]), expected);
  }
}

TEST_F(AuditStore, RetentionDropsRecordsOlderThanItsDaysOnEveryTouch) {
  struct Case {
    std::optional<int> retention;
    int kept;
  };
  // Ages: 1 day, 8 days, 29 days, 31 days.
  for (const Case c : {Case{std::nullopt, 1}, Case{7, 1}, Case{30, 3}, Case{0, 0}}) {
    // Cleared so that no case inherits the retention of the one before. Unset counts as 7 days and
    // keeps only d1; 30 days keep d8 and d29 as well, and 0 keeps nothing.
    test::runTask(prefs_.remove(kRetention));
    if (c.retention) {
      ASSERT_TRUE(test::runTask(prefs_.setInt(kRetention, *c.retention)));
    }
    storeLog(Json::array(
        {recordAgo(std::chrono::hours(24 * 31), q("d31")), recordAgo(std::chrono::hours(24 * 29), q("d29")),
         recordAgo(std::chrono::hours(24 * 8), q("d8")), recordAgo(std::chrono::hours(24), q("d1"))}));
    const QList<Json> events = test::runTask(store_.events());
    EXPECT_EQ(events.size(), c.kept) << c.retention.value_or(-1);
    if (c.kept > 0) {
      EXPECT_EQ(foundation::toQString(events.back()["tool"]), q("d1"));
      // Reading also writes the pruned list back, so old records do not stay on disk until the
      // next record comes.
      EXPECT_EQ(storedLog().size(), static_cast<std::size_t>(c.kept));
    } else {
      // With retention 0 the key itself goes away; no empty list is left behind.
      EXPECT_FALSE(prefs_.contains(kLog));
    }
  }
}

TEST_F(AuditStore, RecordAndSetRetentionPruneTooAndUnreadableEntriesAreDropped) {
  // Only "new" survives the next record: "old" is 8 days old against the default of 7, two entries
  // have no readable time, and the last bad one is not even an object.
  storeLog(Json::array({recordAgo(std::chrono::hours(24 * 8), q("old")),
                        test::json(R"({"at":5,"tool":"number"})"), test::json(R"({"tool":"no_time"})"),
                        test::json("\"text\""), recordAgo(std::chrono::hours(2), q("new"))}));
  record("latest");
  Json log = storedLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["tool"], "new");
  EXPECT_EQ(log[1]["tool"], "latest");

  // Moves on by 7 * 24 - 1 = 167 hours, which makes "new" 169 hours old and "latest" 167, on
  // either side of the 168 hours in 7 days. setRetention(30) must prune by the value it is given:
  // by the 7 days in force until then, "new" would already be lost.
  clock_.advance(std::chrono::hours(24 * 7 - 1));
  test::runTask(store_.setRetention(30));
  EXPECT_EQ(storedLog().size(), 2u);
  test::runTask(store_.setRetention(7));
  log = storedLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["tool"], "latest");
}

TEST_F(AuditStore, ZeroRetentionRecordsNothingAndRemovesTheLogUntilSwitchedBack) {
  record("before");
  test::runTask(store_.setRetention(0));
  EXPECT_FALSE(prefs_.contains(kLog));
  EXPECT_EQ(test::runTask(store_.retentionDays()), 0);
  // The count shows that an ignored record does not write at all, which the missing log alone
  // would not prove.
  const int writes = prefs_.writeCount();
  record("ignored");
  EXPECT_EQ(prefs_.writeCount(), writes);
  EXPECT_TRUE(test::runTask(store_.events()).isEmpty());
  EXPECT_FALSE(prefs_.contains(kLog));

  test::runTask(store_.setRetention(7));
  record("after");
  const QList<Json> events = test::runTask(store_.events());
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0]["tool"], "after");
}

TEST_F(AuditStore, TheFiveHundredAndFirstRecordDropsTheOldest) {
  Json full = Json::array();
  // All 500 have the same age, well within the retention, so only their position decides: the
  // 501st record pushes out r0 and r1 becomes the first.
  for (int i = 0; i < 500; ++i)
    full.push_back(recordAgo(std::chrono::hours(1), QStringLiteral("r%1").arg(i)));
  storeLog(full);
  record("last");
  const Json log = storedLog();
  ASSERT_EQ(log.size(), 500u);
  EXPECT_EQ(log.front()["tool"], "r1");
  EXPECT_EQ(log.back()["tool"], "last");
}

TEST_F(AuditStore, UnsupportedRetentionFailsAndChangesNothing) {
  const int writes = prefs_.writeCount();
  try {
    test::runTask(store_.setRetention(14));
    ADD_FAILURE() << "14 days was accepted";
  } catch (const foundation::FormatError& error) {
    EXPECT_EQ(error.message(), q("Supported retention: 0, 7, 30 days."));
  }
  EXPECT_EQ(prefs_.writeCount(), writes);
  // Still the default, as nothing was stored for the refused value.
  EXPECT_EQ(test::runTask(store_.retentionDays()), 7);
}

TEST_F(AuditStore, ACorruptLogReadsAsEmptyAndIsOverwritten) {
  ASSERT_TRUE(test::runTask(prefs_.setString(kLog, q("[{\"at\":"))));
  EXPECT_TRUE(test::runTask(store_.events()).isEmpty());
  // Valid JSON that is not a list is treated like broken text: the next record starts a new log
  // over it.
  ASSERT_TRUE(test::runTask(prefs_.setString(kLog, q("{\"not\":\"a list\"}"))));
  record("fresh");
  ASSERT_EQ(storedLog().size(), 1u);
  EXPECT_EQ(storedLog()[0]["tool"], "fresh");
}

TEST_F(AuditStore, RefusedWritesReachTheirCallerWithTheirSentence) {
  record("kept");
  prefs_.setFailWrites(true);
  // Takes a task of any type, because events() returns a list and the others return nothing. The
  // operation has already started when it is passed in, but a coroutine keeps its exception until
  // it is awaited, so the try block here catches it.
  const auto expectState = [](auto task, const char* sentence) {
    try {
      test::runTask(std::move(task));
      ADD_FAILURE() << "a refused write reported success: " << sentence;
    } catch (const foundation::StateError& error) {
      EXPECT_EQ(error.message(), q(sentence));
    }
  };
  expectState(store_.record(q("click"), q("allow"), q("started"), false, std::nullopt),
              "The agent safety record could not be saved.");
  // The one record is fresh and nothing has to be dropped, yet the read fails, since events()
  // writes here as well.
  expectState(store_.events(), "Audit retention could not be applied.");
  expectState(store_.setRetention(30), "Audit retention could not be applied.");
  expectState(store_.clear(), "The agent safety records could not be cleared.");
}

TEST_F(AuditStore, OperationsStartedInOneTurnRunInCallOrder) {
  // Makes each write last beyond the start of the next operation. Without a queue they would
  // overlap and overwrite each other's log.
  prefs_.setWriteDelay(std::chrono::milliseconds(5));
  // The coroutine uses the captured this after it has been suspended. That works because `run` is
  // a named local that outlives the task.
  const auto run = [this]() -> QCoro::Task<QList<QList<Json>>> {
    // All ten operations are started before the first await, as a QCoro task runs from its
    // creation. The first read must see "first" and "second". "third" is then lost to retention 0,
    // so the second read is empty, and after the switch back to 7 days only "fourth" is left for
    // the last one.
    QCoro::Task<> first = store_.record(q("first"), q("allow"), q("started"), false, std::nullopt);
    QCoro::Task<> second = store_.record(q("second"), q("allow"), q("executed"), false, true);
    QCoro::Task<QList<Json>> both = store_.events();
    QCoro::Task<> cleared = store_.clear();
    QCoro::Task<> third = store_.record(q("third"), q("allow"), q("started"), false, std::nullopt);
    QCoro::Task<> none = store_.setRetention(0);
    QCoro::Task<QList<Json>> empty = store_.events();
    QCoro::Task<> back = store_.setRetention(7);
    QCoro::Task<> fourth = store_.record(q("fourth"), q("allow"), q("started"), false, std::nullopt);
    QCoro::Task<QList<Json>> last = store_.events();
    co_await std::move(first);
    co_await std::move(second);
    QList<QList<Json>> seen;
    seen.append(co_await std::move(both));
    co_await std::move(cleared);
    co_await std::move(third);
    co_await std::move(none);
    seen.append(co_await std::move(empty));
    co_await std::move(back);
    co_await std::move(fourth);
    seen.append(co_await std::move(last));
    co_return seen;
  };
  const QList<QList<Json>> seen = test::runTask(run());
  ASSERT_EQ(seen.size(), 3);
  ASSERT_EQ(seen[0].size(), 2);
  EXPECT_EQ(seen[0][0]["tool"], "first");
  EXPECT_EQ(seen[0][1]["tool"], "second");
  EXPECT_TRUE(seen[1].isEmpty());
  ASSERT_EQ(seen[2].size(), 1);
  EXPECT_EQ(seen[2][0]["tool"], "fourth");
}

}  // namespace
