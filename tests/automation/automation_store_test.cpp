/*
 * Exercises BrowserAutomationStore against in-memory preferences, an in-memory keyring and a fake
 * clock. Records go in through the store's asynchronous edits, which runTask drives to their end,
 * and the outcome is read back from the store's lists, from the raw text under the public key and
 * from a count of change notifications. Stores made within one test share the same backing
 * storage, so a second store stands for a restart of the application. Refusals are checked by
 * their exact user-facing message, with a fixed text standing for success.
 */
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "varnel/services/browser_automation_store.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

using foundation::Json;
using foundation::Time;
using test::runTask;
using namespace varnel::services;

// Both keys come from the store's own constants, so a test that plants or inspects raw data uses
// the very entry the store reads and writes.
const QString kPublicKey = QString::fromLatin1(BrowserAutomationStore::kPublicKey);
const QString kPrivateKey = QString::fromLatin1(SecureAutomationPrivateStorage::kKey);
const QString kUnreadable =
    QStringLiteral("Saved automation records could not be read. The original data was retained.");

// Sets only the ID, name and URL and leaves the rest at its defaults. The result must pass the
// store's checks as it stands, because several tests save it unchanged and then break a single
// field.
AutomationWatch watchNamed(const QString& id, const QString& name = QStringLiteral("Shoes")) {
  AutomationWatch watch;
  watch.id = id;
  watch.name = name;
  watch.url = QStringLiteral("https://shop.test/shoes");
  return watch;
}

// The due time lies 23 hours after the fixture's clock, which stands at 10:00 UTC on 1 May, so the
// scheduled task is still in the future when it is saved.
AutomationResearchTask task(const QString& id) {
  AutomationResearchTask task;
  task.id = id;
  task.title = QStringLiteral("Phones");
  task.request = QStringLiteral("Compare two phones");
  task.dueAt = Time::fromUtc({2024, 5, 2, 9, 0, 0, 0});
  task.status = AutomationStatus::scheduled;
  return task;
}

// Steps get the IDs s0, s1 and so on, so they stay distinct within the workflow. A count of 0
// gives a workflow without steps, which the limit test uses as an invalid record.
AutomationWorkflow workflow(const QString& id, int steps = 1) {
  AutomationWorkflow workflow;
  workflow.id = id;
  workflow.name = QStringLiteral("Weekly order");
  for (int i = 0; i < steps; ++i) {
    AutomationWorkflowStep step;
    step.id = QStringLiteral("s%1").arg(i);
    step.label = QStringLiteral("Open");
    step.url = QStringLiteral("https://shop.test/");
    workflow.steps.append(step);
  }
  return workflow;
}

// The value is built from the name, so a field called city holds "value of city". That lets a test
// search raw storage for the value and tell where it ended up.
AutomationFormField field(const QString& name, const QString& type = QStringLiteral("text")) {
  AutomationFormField field;
  field.name = name;
  field.value = QStringLiteral("value of ") + name;
  field.type = type;
  return field;
}

// Turns a refusal into text that can be compared. Only UserError is caught; another exception type
// leaves this function and fails the test, so a programming error can't pass for a refusal. The
// closing text marks success and must differ from every real message.
QString message(const std::function<void()>& run) {
  try {
    run();
  } catch (const foundation::UserError& error) {
    return error.message();
  }
  return QStringLiteral("(no failure)");
}

// Fixture that owns the storage, the clock and the notification count. Members are built in
// declaration order, so clock_ has to stay above clockOverride_, which is constructed from it.
class AutomationStore : public ::testing::Test {
 protected:
  // Each call gives a new store over the same prefs_ and secure_, with empty memory but shared
  // data. All stores add to the one notifications_ counter, so tests compare it with an earlier
  // reading rather than with a fixed number.
  std::shared_ptr<BrowserAutomationStore> makeStore() {
    auto store = std::make_shared<BrowserAutomationStore>(
        [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs_; }, secure_);
    subscriptions_.push_back(store->listen([this] { ++notifications_; }));
    return store;
  }
  // A key that was never written reads as an empty string, so callers needn't handle a missing
  // value.
  QString stored() const { return prefs_.getString(kPublicKey).value_or(QString()); }

  foundation::FakeClock clock_{Time::fromUtc({2024, 5, 1, 10, 0, 0, 0}), QTimeZone(QByteArrayLiteral("UTC"))};
  foundation::ClockOverride clockOverride_{clock_};
  foundation::MemoryPreferenceStore prefs_;
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  std::vector<foundation::Subscription> subscriptions_;
  int notifications_ = 0;
};

// All three saves are requested before the first is awaited, so the order of the calls must decide
// the result. Saving a, b and then a again gives b followed by a: the second save of a drops the
// old record and appends the new one.
TEST_F(AutomationStore, EditsRunInCallOrderAndASaveReplacesAndMovesToTheEnd) {
  auto store = makeStore();
  auto first = store->saveWatch(watchNamed(QStringLiteral("a")));
  auto second = store->saveWatch(watchNamed(QStringLiteral("b")));
  auto third = store->saveWatch(watchNamed(QStringLiteral("a"), QStringLiteral("Boots")));
  runTask(std::move(first));
  runTask(std::move(second));
  runTask(std::move(third));

  ASSERT_EQ(store->watches().size(), 2);
  EXPECT_EQ(store->watches()[0]->id, QStringLiteral("b"));
  EXPECT_EQ(store->watches()[1]->name, QStringLiteral("Boots"));
  const Json document = foundation::parseJson(stored());
  // The expected order isn't alphabetical, so this also relies on the JSON type keeping the order
  // in which members were written. Lists without records are still written out.
  QStringList keys;
  for (const auto& [key, value] : document.items()) keys << QString::fromStdString(key);
  EXPECT_EQ(keys, QStringList({"version", "watches", "reminders", "researchTasks", "workflows", "collections",
                               "snippets", "handoffs"}));
  EXPECT_FALSE(stored().contains(QLatin1Char('\n')));

  // A new store knows nothing until it loads, so what it lists here came from the saved text,
  // including the order b, a.
  auto reopened = makeStore();
  runTask(reopened->load());
  ASSERT_EQ(reopened->watches().size(), 2);
  EXPECT_EQ(reopened->watches()[1]->id, QStringLiteral("a"));
}

// An array, a null and an empty object count as no data, and a later save may replace them. An
// object that has content but a version other than 1, or none at all, is refused, so that records
// in an unknown layout aren't overwritten.
TEST_F(AutomationStore, StoredTextThatIsNotADocumentReadsAsEmptyButAnotherVersionIsKept) {
  const struct {
    Json stored;
    bool readable;
  } cases[] = {
      {Json::array(), true},
      {Json(nullptr), true},
      {Json::object(), true},
      {Json{{"version", 2}, {"watches", Json::array()}}, false},
      {Json{{"watches", Json::array()}}, false},
  };
  for (const auto& c : cases) {
    // The preference holds text, so the document is first dumped and then wrapped as a JSON
    // string. Storing the document itself would test a wrong value type instead.
    prefs_.setRaw(kPublicKey, Json(foundation::dumpJson(c.stored).toStdString()));
    auto store = makeStore();
    runTask(store->load());
    EXPECT_EQ(store->publicLoadError().has_value(), !c.readable)
        << foundation::dumpJson(c.stored).toStdString();
    // The save shows whether the load error also blocks writing; reporting the error alone
    // wouldn't protect the stored data.
    const QString failure = message([&] { runTask(store->saveWatch(watchNamed(QStringLiteral("w")))); });
    EXPECT_EQ(failure, c.readable ? QStringLiteral("(no failure)") : kUnreadable);
  }
}

TEST_F(AutomationStore, ARecordThatFailsItsChecksKeepsTheStoredTextAndStopsPublicEditsOnly) {
  AutomationResearchTask tooLong = task(QStringLiteral("t1"));
  // One character above the limit of 160 for a title, while the rest of the task stays valid.
  tooLong.title = QString(161, QLatin1Char('x'));
  // The damaged task sits between a good watch and a good workflow, so the lists after loading
  // show how far reading got.
  Json document{{"version", 1},
                {"watches", Json::array({watchNamed(QStringLiteral("w")).toJson()})},
                {"reminders", Json::array()},
                {"researchTasks", Json::array({tooLong.toJson()})},
                {"workflows", Json::array({workflow(QStringLiteral("f")).toJson()})}};
  const QString original = foundation::dumpJson(document);
  prefs_.setRaw(kPublicKey, Json(original.toStdString()));
  // A number where text belongs is damaged too.
  auto store = makeStore();
  runTask(store->load());

  EXPECT_EQ(store->publicLoadError(), kUnreadable);
  // Reading stops at the first record that fails. The watch before it and the failing task itself
  // are listed, but the workflow after it is not, so the lists may be incomplete while
  // publicLoadError is set.
  EXPECT_EQ(store->watches().size(), 1);
  EXPECT_EQ(store->researchTasks().size(), 1);
  EXPECT_TRUE(store->workflows().isEmpty());
  // The new task is valid and has another ID, yet it is refused: writing the partly read lists
  // back would lose the workflow. The stored text must stay identical, character for character.
  EXPECT_EQ(message([&] { runTask(store->saveResearchTask(task(QStringLiteral("t2")))); }), kUnreadable);
  EXPECT_EQ(stored(), original);

  // Profiles live in the keyring and not in the damaged preference, so saving one still works on
  // the same store.
  AutomationProfile profile{QStringLiteral("p"), QStringLiteral("Home"), {field(QStringLiteral("city"))}};
  runTask(store->saveProfile(profile));
  EXPECT_EQ(store->profiles().size(), 1);

  // Here the preference value is itself a number and not a string, so there is no text to parse.
  // It must give the load error and not be taken for an empty store.
  prefs_.setRaw(kPublicKey, Json(42));
  auto damagedType = makeStore();
  runTask(damagedType->load());
  EXPECT_EQ(damagedType->publicLoadError(), kUnreadable);
}

// An edit can fail in its checks or in the write. Either way the lists, the stored text and the
// notification count must look as they did before.
TEST_F(AutomationStore, AFailedEditRollsBackToNewRecordsAndNotifiesNoOne) {
  auto store = makeStore();
  runTask(store->saveResearchTask(task(QStringLiteral("t"))));
  runTask(store->saveWatch(watchNamed(QStringLiteral("w"))));
  // Taken directly before the failing edit, so nothing but the rollback can explain why this
  // record is no longer current further down.
  const auto before = store->researchTask(QStringLiteral("t"));
  const QString storedBefore = stored();
  const int notified = notifications_;

  AutomationWatch broken = watchNamed(QStringLiteral("w"), QStringLiteral("Changed"));
  // An interval of 0 is just below the minimum of 1 minute. The name is changed as well, so a
  // partly applied edit would show in the list.
  broken.intervalMinutes = 0;
  EXPECT_EQ(message([&] { runTask(store->saveWatch(broken)); }),
            QStringLiteral("Check interval must be between 1 minute and 1 year."));
  EXPECT_EQ(store->watches()[0]->name, QStringLiteral("Shoes"));
  EXPECT_EQ(notifications_, notified);
  EXPECT_EQ(stored(), storedBefore);

  // The task's contents never changed, but the rollback rebuilt the records as new objects. An
  // update that expects the earlier object is therefore turned down, and a caller has to read the
  // record again after a failed edit.
  AutomationResearchTask next = before->copyWith(AutomationStatus::paused);
  EXPECT_FALSE(runTask(store->updateResearchTaskIfCurrent(before, next)));

  // This watch is valid, so the edit gets as far as the write and fails there. The new record must
  // then be taken out of memory again, leaving one watch.
  prefs_.setFailWrites(true);
  EXPECT_EQ(message([&] { runTask(store->saveWatch(watchNamed(QStringLiteral("x")))); }),
            QStringLiteral("The automation records could not be saved."));
  EXPECT_EQ(store->watches().size(), 1);
  EXPECT_EQ(notifications_, notified);
}

// A conditional update compares the expected record by identity and not by content. It returns
// false when another record has taken its place, and that outcome neither writes nor notifies.
TEST_F(AutomationStore, CompareAndSetWritesOnlyOverTheVeryRecordItExpects) {
  auto store = makeStore();
  runTask(store->saveWorkflow(workflow(QStringLiteral("f"), 2)));
  const auto read = store->workflow(QStringLiteral("f"));
  AutomationWorkflowChanges advance;
  advance.nextStep = 1;
  EXPECT_TRUE(runTask(store->updateWorkflowIfCurrent(read, read->copyWith(advance))));
  const QString afterFirst = stored();
  const int notified = notifications_;

  // The same call succeeded a moment ago, but that success put a new object in the store. The
  // variable read now points to a replaced record, so the repeat has no effect and the step isn't
  // advanced twice.
  EXPECT_FALSE(runTask(store->updateWorkflowIfCurrent(read, read->copyWith(advance))));
  EXPECT_EQ(stored(), afterFirst);
  EXPECT_EQ(notifications_, notified);
  EXPECT_EQ(store->workflow(QStringLiteral("f"))->nextStep, 1);

  // A replacement with another ID, g for f, is a caller's mistake and not a lost race, so it
  // throws instead of returning false.
  AutomationWorkflow other = workflow(QStringLiteral("g"));
  EXPECT_THROW(runTask(store->updateWorkflowIfCurrent(store->workflow(QStringLiteral("f")), other)),
               std::invalid_argument);

  // Decided when its turn comes: an earlier queued save replaces the expected record first.
  const auto current = store->workflow(QStringLiteral("f"));
  auto save = store->saveWorkflow(workflow(QStringLiteral("f"), 3));
  auto update = store->updateWorkflowIfCurrent(current, current->copyWith(advance));
  runTask(std::move(save));
  EXPECT_FALSE(runTask(std::move(update)));
  EXPECT_EQ(store->workflow(QStringLiteral("f"))->steps.size(), 3);
}

// Limits are tried on both sides where possible: the last accepted value and the first refused
// one. Accepted cases overwrite the record with the same ID, so one store serves the whole table.
TEST_F(AutomationStore, ResearchTasksWorkflowsAndHandoffsAreCheckedAtTheirLimits) {
  auto store = makeStore();
  // Starts from a valid task and changes only what the case is about, so the expected message can
  // be traced to that change.
  const auto withTask = [](const std::function<void(AutomationResearchTask&)>& edit) {
    AutomationResearchTask t = task(QStringLiteral("t"));
    edit(t);
    return t;
  };
  const QString ok = QStringLiteral("(no failure)");
  const QString sources = QStringLiteral("Research sources must be HTTP or HTTPS page URLs.");
  const struct {
    AutomationResearchTask task;
    QString expected;
  } tasks[] = {
      {withTask([](auto& t) { t.output = QString(16000, QLatin1Char('a')); }), ok},
      {withTask([](auto& t) { t.output = QString(16001, QLatin1Char('a')); }),
       QStringLiteral("Research output must contain 1–16000 characters.")},
      {withTask(
           [](auto& t) { t.url = QStringLiteral("https://a.test/") + QString(2048 - 15, QLatin1Char('p')); }),
       ok},
      {withTask(
           [](auto& t) { t.url = QStringLiteral("https://a.test/") + QString(2049 - 15, QLatin1Char('p')); }),
       QStringLiteral("The research URL is too long.")},
      {withTask([](auto& t) { t.url = QStringLiteral("https://user:pw@a.test/"); }),
       QStringLiteral("Use an HTTP or HTTPS page URL without credentials.")},
      {withTask([](auto& t) {
         for (int i = 0; i < 50; ++i) t.sources << QStringLiteral("https://a.test/%1").arg(i);
       }),
       ok},
      {withTask([](auto& t) {
         for (int i = 0; i < 51; ++i) t.sources << QStringLiteral("https://a.test/%1").arg(i);
       }),
       sources},
      {withTask([](auto& t) { t.sources << QStringLiteral("ftp://a.test/"); }), sources},
      {withTask([](auto& t) {
         // The answer is present but the completion time is not; a complete task needs both.
         t.status = AutomationStatus::complete;
         t.output = QStringLiteral("Answer");
       }),
       QStringLiteral("Completed research needs a saved answer and completion time.")},
      {withTask([](auto& t) {
         // A start time alone isn't enough for a task in the checking state, because the execution
         // claim is still unset.
         t.status = AutomationStatus::checking;
         t.startedAt = Time::now();
       }),
       QStringLiteral("Running research needs a saved execution claim.")},
      {withTask([](auto& t) { t.status = AutomationStatus::notified; }),
       QStringLiteral("Invalid research task status.")},
      {withTask([](auto& t) { t.request = QStringLiteral("  "); }),
       QStringLiteral(
           "Use a title of up to 160 characters and a research request of up to 2000 characters.")},
      {withTask([](auto& t) { t.title = QStringLiteral(" "); }),
       QStringLiteral("A saved item needs an ID and a name.")},
  };
  for (const auto& c : tasks) {
    EXPECT_EQ(message([&] { runTask(store->saveResearchTask(c.task)); }), c.expected);
  }

  const QString badWorkflow = QStringLiteral("A workflow needs 1–100 steps and a valid checkpoint.");
  // nextStep counts finished steps, so with 2 steps the value 2 means that all are done and is
  // valid. The value 3 points past that and is refused.
  AutomationWorkflow atEnd = workflow(QStringLiteral("f"), 2);
  atEnd.nextStep = 2;
  AutomationWorkflow pastEnd = atEnd;
  pastEnd.nextStep = 3;
  // The action becomes an AI request while the step's request text is left unset, which is what
  // the check must catch.
  AutomationWorkflow aiStep = workflow(QStringLiteral("f"));
  aiStep.steps[0].action = AutomationWorkflowAction::aiRequest;
  const struct {
    AutomationWorkflow workflow;
    QString expected;
  } workflows[] = {
      {atEnd, ok},
      {pastEnd, badWorkflow},
      {workflow(QStringLiteral("f"), 0), badWorkflow},
      {workflow(QStringLiteral("f"), 101), badWorkflow},
      {aiStep, QStringLiteral("An AI workflow needs a request of up to 2000 characters.")},
  };
  for (const auto& c : workflows) {
    EXPECT_EQ(message([&] { runTask(store->saveWorkflow(c.workflow)); }), c.expected);
  }

  // Gives every tab the same scroll offset, so a case varies only the number of tabs or the
  // offset.
  const auto handoff = [](int tabs, double scrollY) {
    AutomationHandoff handoff{QStringLiteral("h"), QStringLiteral("Trip"), {}, Time::now()};
    for (int i = 0; i < tabs; ++i)
      handoff.tabs.append({QStringLiteral("https://a.test/"), QString(), scrollY});
    return handoff;
  };
  const QString tabCount = QStringLiteral("Save between 1 and 100 public tabs.");
  EXPECT_EQ(message([&] { runTask(store->saveHandoff(handoff(0, 0))); }), tabCount);
  EXPECT_EQ(message([&] { runTask(store->saveHandoff(handoff(101, 0))); }), tabCount);
  EXPECT_EQ(message([&] { runTask(store->saveHandoff(handoff(2, -1))); }),
            QStringLiteral("Invalid scroll position."));
  EXPECT_EQ(message([&] { runTask(store->saveHandoff(handoff(100, 12.5))); }), ok);

  AutomationWatch watch = watchNamed(QStringLiteral("w"));
  // 525600 minutes are 365 days of 24 hours, the longest interval accepted. A target price of
  // exactly 0 is valid too.
  watch.intervalMinutes = 525600;
  watch.targetPrice = 0.0;
  EXPECT_EQ(message([&] { runTask(store->saveWatch(watch)); }), ok);
  watch.intervalMinutes = 525601;
  EXPECT_EQ(message([&] { runTask(store->saveWatch(watch)); }),
            QStringLiteral("Check interval must be between 1 minute and 1 year."));
  // The interval goes back to a valid value first; otherwise its error could hide the price check.
  watch.intervalMinutes = 60;
  for (double price : {-1.0, std::numeric_limits<double>::infinity()}) {
    watch.targetPrice = price;
    EXPECT_EQ(message([&] { runTask(store->saveWatch(watch)); }),
              QStringLiteral("Enter a valid target price."));
  }
}

TEST_F(AutomationStore, CancelAndDeleteWriteAndNotifyEvenForAnUnknownId) {
  auto store = makeStore();
  runTask(store->load());
  runTask(store->saveResearchTask(task(QStringLiteral("t"))));
  runTask(store->cancelResearchTask(QStringLiteral("t")));
  EXPECT_EQ(store->researchTask(QStringLiteral("t"))->status, AutomationStatus::paused);
  EXPECT_EQ(store->researchTask(QStringLiteral("t"))->lastError,
            QStringLiteral("Cancelled. Choose a new time to run this task."));

  // Cancelling an unknown task still rewrites the preferences, while deleting a draft concerns the
  // private records and leaves this counter alone. That is why two notifications go with only one
  // more write.
  const int writes = prefs_.writeCount();
  const int notified = notifications_;
  runTask(store->cancelResearchTask(QStringLiteral("missing")));
  runTask(store->deleteDraft(QStringLiteral("missing")));
  EXPECT_EQ(prefs_.writeCount(), writes + 1);
  EXPECT_EQ(notifications_, notified + 2);
  runTask(store->deleteResearchTask(QStringLiteral("t")));
  EXPECT_TRUE(store->researchTasks().isEmpty());
}

// The existing workflow is found by name, ignoring case and outer spaces, so "  weekly ORDER "
// matches "Weekly order". Its ID is kept, but nothing else carries over from the old record.
TEST_F(AutomationStore, ARequestWorkflowReplacesTheOneOfTheSameNameWhole) {
  auto store = makeStore();
  AutomationWorkflow old = workflow(QStringLiteral("f"), 3);
  // The run count and status are set to values other than the defaults, so that their reset can be
  // seen.
  old.runCount = 4;
  old.status = AutomationStatus::invalidated;
  runTask(store->saveWorkflow(old));

  const auto saved = runTask(store->saveRequestWorkflow(
      QStringLiteral("  weekly ORDER "), QStringLiteral(" Buy milk "), QStringLiteral("https://shop.test/")));
  ASSERT_EQ(store->workflows().size(), 1);
  EXPECT_EQ(saved, store->workflow(QStringLiteral("f")));
  EXPECT_EQ(saved->name, QStringLiteral("weekly ORDER"));
  EXPECT_EQ(saved->runCount, 0);
  EXPECT_EQ(saved->status, AutomationStatus::idle);
  ASSERT_EQ(saved->steps.size(), 1);
  EXPECT_EQ(saved->steps[0].label, QStringLiteral("Run saved request"));
  EXPECT_EQ(saved->steps[0].request, QStringLiteral("Buy milk"));
}

TEST_F(AutomationStore, CollectionItemsAreUpsertedIntoAnExistingCollection) {
  auto store = makeStore();
  // Adding an item doesn't create the collection; an unknown ID is refused.
  EXPECT_EQ(message([&] {
              runTask(store->addCollectionItem(QStringLiteral("c"), {QStringLiteral("i"),
                                                                     QStringLiteral("https://a.test/"),
                                                                     QStringLiteral("A"),
                                                                     {},
                                                                     {},
                                                                     Time::now(),
                                                                     {}}));
            }),
            QStringLiteral("Collection no longer exists."));
  runTask(store->saveCollection({QStringLiteral("c"), QStringLiteral("Reading"), {}}));
  // Both rounds use the item ID i. The second must replace the first, leaving one item with the
  // later title.
  for (const QString& title : {QStringLiteral("First"), QStringLiteral("Again")}) {
    runTask(store->addCollectionItem(
        QStringLiteral("c"),
        {QStringLiteral("i"), QStringLiteral("https://a.test/"), title, {}, {}, Time::now(), {}}));
  }
  const auto collection = store->collection(QStringLiteral("c"));
  ASSERT_EQ(collection->items.size(), 1);
  EXPECT_EQ(collection->items[0].title, QStringLiteral("Again"));
}

TEST_F(AutomationStore, PrivateRecordsKeepOnlySafeFieldsAndLiveOnlyInTheKeyring) {
  auto store = makeStore();
  // With its only field of type password filtered out, the profile would be empty, so it is
  // refused rather than saved without fields.
  AutomationProfile onlyPassword{
      QStringLiteral("p"), QStringLiteral("Home"), {field(QStringLiteral("pw"), QStringLiteral("password"))}};
  EXPECT_EQ(message([&] { runTask(store->saveProfile(onlyPassword)); }),
            QStringLiteral("No safe profile fields to save."));
  // Once a harmless field is present the save succeeds, and the password field is dropped without
  // an error.
  AutomationProfile mixed = onlyPassword;
  mixed.fields.append(field(QStringLiteral("city")));
  runTask(store->saveProfile(mixed));
  ASSERT_EQ(store->profiles()[0]->fields.size(), 1);
  EXPECT_EQ(store->profiles()[0]->fields[0].name, QStringLiteral("city"));

  // This field has the plain type text, so it is its name, "card number", that gets it left out.
  // The filter can't rely on the type alone.
  AutomationFormDraft draft{QStringLiteral("d"),
                            QStringLiteral("Order form"),
                            QStringLiteral("https://shop.test/"),
                            Time::now(),
                            {field(QStringLiteral("card number"))}};
  EXPECT_EQ(message([&] { runTask(store->saveDraft(draft)); }),
            QStringLiteral("No safe form fields to save."));

  // The private value has to appear in the keyring entry and must not appear in the public
  // preference text, which isn't meant for such data.
  EXPECT_TRUE(secure_->entries().value(kPrivateKey).contains(QStringLiteral("value of city")));
  EXPECT_FALSE(stored().contains(QStringLiteral("value of city")));
}

// A failed keyring read is remembered for a minute, and private edits during that time get the
// same error without a new attempt. Public records don't depend on it, so the watch is saved
// meanwhile.
TEST_F(AutomationStore, AnUnavailableKeyringIsAskedAgainOnlyAfterAMinute) {
  secure_->setUnavailable(true);
  auto store = makeStore();
  runTask(store->load());
  const QString unreadable =
      QStringLiteral("Private profiles and drafts could not be read from secure storage.");
  EXPECT_EQ(store->privateLoadError(), unreadable);
  runTask(store->saveWatch(watchNamed(QStringLiteral("w"))));

  secure_->setUnavailable(false);
  AutomationProfile profile{QStringLiteral("p"), QStringLiteral("Home"), {field(QStringLiteral("city"))}};
  EXPECT_EQ(message([&] { runTask(store->saveProfile(profile)); }), unreadable);

  // Moves the fake clock to the end of the waiting time. The save then reads the keyring again by
  // itself, without another load, and clears the error.
  clock_.advance(std::chrono::minutes(1));
  runTask(store->saveProfile(profile));
  EXPECT_FALSE(store->privateLoadError().has_value());
  EXPECT_EQ(store->profiles().size(), 1);
}

}  // namespace
