/*
 * Pins down how automation records are read from JSON, written back and copied with changes. Most
 * tests feed a literal through a record's reader and compare single fields, or compare the dumped
 * text, where the order of keys counts as well. Together they mark which fields fall back when
 * missing or malformed and which make the reader throw FormatError. The fixture fixes the clock
 * and the time zone, so local times and generated ids can be predicted, while the form field and
 * address checks need neither.
 */
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "varnel/services/automation_collection.h"
#include "varnel/services/automation_form_draft.h"
#include "varnel/services/automation_handoff.h"
#include "varnel/services/automation_id.h"
#include "varnel/services/automation_profile.h"
#include "varnel/services/automation_reminder.h"
#include "varnel/services/automation_research_task.h"
#include "varnel/services/automation_snippet.h"
#include "varnel/services/automation_watch.h"
#include "varnel/services/automation_workflow.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using foundation::Time;
using namespace varnel::services;

Json json(const char* text) { return foundation::parseJson(QString::fromUtf8(text)); }
// Comparing dumped text instead of values also catches a key that moved, went missing or was
// added.
QString dump(const Json& value) { return foundation::dumpJson(value); }

class AutomationRecords : public ::testing::Test {
 protected:
  // The instant is 10:00:00.250 UTC and the zone is five and a half hours ahead, so the local time
  // is 15:30:00.250.
  foundation::FakeClock clock_{Time::fromUtc({2024, 5, 1, 10, 0, 0, 250000}),
                               QTimeZone(QByteArrayLiteral("Asia/Kolkata"))};
  // Built from clock_, so it must be declared after it; it is then also destroyed first.
  foundation::ClockOverride override_{clock_};
};

TEST_F(AutomationRecords, AMinimalWatchReadsWithItsFallbacksAndWritesEveryKeyInOrder) {
  const AutomationWatch watch =
      AutomationWatch::fromJson(json(R"({"id":"w1","name":"Shoes","url":"https://a.test/"})"));
  EXPECT_EQ(watch.kind, AutomationWatchKind::pageChange);
  EXPECT_EQ(watch.selector, QString());
  EXPECT_EQ(watch.intervalMinutes, 60);
  EXPECT_TRUE(watch.enabled);
  EXPECT_EQ(watch.status, AutomationStatus::scheduled);
  // Unset optional values are written as null instead of being left out, while an unset selector
  // is written as an empty string.
  EXPECT_EQ(
      dump(watch.toJson()),
      QStringLiteral(
          R"({"id":"w1","name":"Shoes","url":"https://a.test/","kind":"pageChange","selector":"",)"
          R"("intervalMinutes":60,"enabled":true,"targetPrice":null,"expectedText":null,"currency":null,)"
          R"("status":"scheduled","lastCheckedAt":null,"nextCheckAt":null,"lastValue":null,)"
          R"("lastFingerprint":null,"lastNotificationFingerprint":null,"lastError":null,)"
          R"("observedPrice":null,"observedAvailable":null})"));
}

// A stored watch object and what its reader makes of it.
struct WatchCase {
  // Becomes part of the test's name, so it has to be unique in the suite and free of spaces and
  // punctuation.
  const char* name;
  // Begins with a comma, because it is spliced in after the url of an otherwise complete object.
  const char* extra;
  // When true, the expectations below are not looked at; such rows fill them only because the
  // initializer lists every field.
  bool fails;
  AutomationWatchKind kind;
  AutomationStatus status;
  qint64 interval;
  bool hasLastChecked;
};

// Adds only the parameter interface, since AutomationRecords already derives from ::testing::Test
// and TestWithParam would bring in a second copy of that base.
class WatchRead : public AutomationRecords, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(WatchRead, FollowsTheReadingRules) {
  const WatchCase& c = GetParam();
  const Json stored =
      json((std::string(R"({"id":"w","name":"n","url":"https://a.test/")") + c.extra + "}").c_str());
  if (c.fails) {
    EXPECT_THROW(AutomationWatch::fromJson(stored), foundation::FormatError);
    return;
  }
  const AutomationWatch watch = AutomationWatch::fromJson(stored);
  EXPECT_EQ(watch.kind, c.kind);
  EXPECT_EQ(watch.status, c.status);
  EXPECT_EQ(watch.intervalMinutes, c.interval);
  EXPECT_EQ(watch.lastCheckedAt.has_value(), c.hasLastChecked);
}

using K = AutomationWatchKind;
using S = AutomationStatus;
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchRead,
    ::testing::Values(
        WatchCase{"kindInOtherCase", R"(,"kind":"Price")", false, K::pageChange, S::scheduled, 60, false},
        WatchCase{"kindKnown", R"(,"kind":"restock","status":"notified")", false, K::restock, S::notified, 60,
                  false},
        WatchCase{"statusAsNumber", R"(,"status":3)", false, K::pageChange, S::scheduled, 60, false},
        WatchCase{"fractionalInterval", R"(,"intervalMinutes":30.9)", false, K::pageChange, S::scheduled, 30,
                  false},
        WatchCase{"negativeFraction", R"(,"intervalMinutes":-2.7)", false, K::pageChange, S::scheduled, -2,
                  false},
        WatchCase{"intervalAsText", R"(,"intervalMinutes":"30")", true, K::pageChange, S::scheduled, 0,
                  false},
        WatchCase{"lastCheckedNotADate", R"(,"lastCheckedAt":"yesterday")", false, K::pageChange,
                  S::scheduled, 60, false},
        WatchCase{"lastCheckedAsNumber", R"(,"lastCheckedAt":12)", false, K::pageChange, S::scheduled, 60,
                  false},
        WatchCase{"lastChecked", R"(,"lastCheckedAt":"2024-05-01T10:00:00.000Z")", false, K::pageChange,
                  S::scheduled, 60, true},
        WatchCase{"enabledAsText", R"(,"enabled":"yes")", true, K::pageChange, S::scheduled, 0, false},
        WatchCase{"targetPriceAsText", R"(,"targetPrice":"12")", true, K::pageChange, S::scheduled, 0, false},
        WatchCase{"observedAvailableAsNumber", R"(,"observedAvailable":1)", true, K::pageChange, S::scheduled,
                  0, false},
        WatchCase{"selectorNull", R"(,"selector":null)", false, K::pageChange, S::scheduled, 60, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutomationRecords, AWatchWithoutItsRequiredTextFails) {
  // The rows leave out id, name and url in turn, then give url as null and name as a number. None
  // of them has a fallback, because a watch cannot be used without them.
  for (const char* stored :
       {R"({"name":"n","url":"u"})", R"({"id":"w","url":"u"})", R"({"id":"w","name":"n"})",
        R"({"id":"w","name":"n","url":null})", R"({"id":"w","name":5,"url":"u"})"}) {
    EXPECT_THROW(AutomationWatch::fromJson(json(stored)), foundation::FormatError) << stored;
  }
}

TEST_F(AutomationRecords, WatchCopyTellsAnAbsentResultFromAClearedOneAndKeepsTheSettings) {
  const AutomationWatch watch = AutomationWatch::fromJson(json(
      R"({"id":"w","name":"n","url":"https://a.test/","kind":"price","targetPrice":99.5,"currency":"INR",)"
      R"("lastValue":"old","lastError":"Timed out","observedPrice":120})"));
  // A result left out of the braces means keep the old one, so removing a value needs its own
  // flag: clearLastError drops "Timed out", while the price that is not mentioned stays 120.
  const AutomationWatch next =
      watch.copyWith(S::changed, {.lastValue = QStringLiteral("new"), .clearLastError = true});
  EXPECT_EQ(next.status, S::changed);
  EXPECT_EQ(next.lastValue, QStringLiteral("new"));
  EXPECT_FALSE(next.lastError.has_value());
  EXPECT_EQ(next.observedPrice, 120.0);
  EXPECT_EQ(next.kind, K::price);
  EXPECT_EQ(next.targetPrice, 99.5);
  EXPECT_EQ(next.currency, QStringLiteral("INR"));
  // The copy must not write through to the watch it came from.
  EXPECT_EQ(watch.lastError, QStringLiteral("Timed out"));
}

TEST_F(AutomationRecords, ResearchTaskFallsBackToErrorAndKeepsOnlyTextSources) {
  // No status is stored here, and a research task then reads as error, where a watch would read as
  // scheduled. Entries in sources that are not text are skipped one by one.
  const AutomationResearchTask task = AutomationResearchTask::fromJson(
      json(R"({"id":"r","title":"t","request":"q","dueAt":"2024-05-02T09:00:00.000Z",)"
           R"("sources":["https://a.test/",7,null]})"));
  EXPECT_EQ(task.status, S::error);
  EXPECT_EQ(task.sources, QStringList{QStringLiteral("https://a.test/")});
  // Skipping applies to entries only: when sources itself is not a list, the whole record is
  // rejected.
  EXPECT_THROW(AutomationResearchTask::fromJson(json(
                   R"({"id":"r","title":"t","request":"q","dueAt":"2024-05-02T09:00:00Z","sources":"x"})")),
               foundation::FormatError);
}

TEST_F(AutomationRecords, ResearchTimesAreWrittenInUtcWhileReminderTimesKeepTheirLocalZone) {
  // 09:30 in a zone five and a half hours ahead of UTC is 04:00 UTC, the value expected in the
  // research JSON below.
  const Time localDue = Time::fromLocal({2024, 5, 2, 9, 30, 0, 0});
  const AutomationResearchTask task{.id = QStringLiteral("r"),
                                    .title = QStringLiteral("t"),
                                    .request = QStringLiteral("q"),
                                    .dueAt = localDue,
                                    .status = S::scheduled,
                                    .startedAt = localDue};
  const Json taskJson = task.toJson();
  EXPECT_EQ(foundation::toQString(taskJson["dueAt"]), QStringLiteral("2024-05-02T04:00:00.000Z"));
  EXPECT_EQ(foundation::toQString(taskJson["startedAt"]), QStringLiteral("2024-05-02T04:00:00.000Z"));
  // Compares the instant, since the stored text is in UTC while localDue was made as local time.
  EXPECT_TRUE(AutomationResearchTask::fromJson(taskJson).dueAt.isAtSameMomentAs(localDue));

  const AutomationReminder reminder{
      .id = QStringLiteral("m"), .title = QStringLiteral("Call"), .dueAt = localDue};
  const Json reminderJson = reminder.toJson();
  // The text carries no "Z" or offset, so the instant it stands for depends on the local zone in
  // force when it is read. The fixed zone is what makes the round trip below exact.
  EXPECT_EQ(foundation::toQString(reminderJson["dueAt"]), QStringLiteral("2024-05-02T09:30:00.000"));
  const AutomationReminder back = AutomationReminder::fromJson(reminderJson);
  EXPECT_FALSE(back.dueAt.isUtc());
  EXPECT_TRUE(back.dueAt.isAtSameMomentAs(localDue));
  EXPECT_EQ(dump(reminderJson),
            QStringLiteral(R"({"id":"m","title":"Call","url":null,"dueAt":"2024-05-02T09:30:00.000",)"
                           R"("enabled":true,"status":"scheduled","lastFiredAt":null,"lastError":null})"));
}

TEST_F(AutomationRecords, AReminderWhoseDueTimeIsNotADateFails) {
  // A reminder cannot do without its due time, so bad text and a missing key both throw, unlike
  // lastCheckedAt of a watch, which is dropped when unreadable.
  EXPECT_THROW(AutomationReminder::fromJson(json(R"({"id":"m","title":"t","dueAt":"tomorrow"})")),
               foundation::FormatError);
  EXPECT_THROW(AutomationReminder::fromJson(json(R"({"id":"m","title":"t"})")), foundation::FormatError);
}

TEST_F(AutomationRecords, ResearchCopyChangesTheAttemptOnly) {
  const AutomationResearchTask task = AutomationResearchTask::fromJson(
      json(R"({"id":"r","title":"t","request":"q","dueAt":"2024-05-02T09:00:00Z","status":"checking",)"
           R"("executionToken":"tok","startedAt":"2024-05-02T09:00:01Z","sources":["https://a.test/"]})"));
  // Finishing sets the result and removes the claim in one step. The fields not named here, such
  // as startedAt and sources, have to carry over.
  const AutomationResearchTask done = task.copyWith(
      S::complete,
      {.completedAt = clock_.now(), .output = QStringLiteral("Answer"), .clearExecutionToken = true});
  EXPECT_EQ(done.status, S::complete);
  EXPECT_FALSE(done.executionToken.has_value());
  EXPECT_TRUE(done.startedAt.has_value());
  EXPECT_EQ(done.output, QStringLiteral("Answer"));
  EXPECT_EQ(done.sources, task.sources);
  // An empty list counts as a given value, so it clears the sources, whereas leaving the field out
  // keeps them.
  EXPECT_EQ(done.copyWith(S::complete, {.sources = QStringList{}}).sources, QStringList{});
}

TEST_F(AutomationRecords, WorkflowReadsLenientListsButAStepWithoutItsUrlFailsTheWhole) {
  // Text in place of the list gives a workflow without steps, not an error.
  const AutomationWorkflow textSteps =
      AutomationWorkflow::fromJson(json(R"({"id":"f","name":"Daily","steps":"open the page"})"));
  EXPECT_TRUE(textSteps.steps.isEmpty());
  EXPECT_EQ(textSteps.status, S::idle);
  EXPECT_EQ(textSteps.nextStep, 0);

  // The number and the null are skipped, so the object in the middle becomes steps[0]. A nextStep
  // of 1.5 is cut to 1.
  const AutomationWorkflow mixed = AutomationWorkflow::fromJson(json(
      R"({"id":"f","name":"Daily","steps":[1,{"id":"s","label":"Open","url":"https://a.test/","action":"capture"},null],)"
      R"("nextStep":1.5,"runCount":3})"));
  // Stops the test here if the size is wrong, because the next line indexes into the list.
  ASSERT_EQ(mixed.steps.size(), 1);
  EXPECT_EQ(mixed.steps[0].action, AutomationWorkflowAction::capture);
  EXPECT_EQ(mixed.nextStep, 1);
  EXPECT_EQ(mixed.runCount, 3);

  // An entry that is an object is not skipped: without its url it makes the whole workflow
  // unreadable, which keeps a step from vanishing unnoticed.
  EXPECT_THROW(
      AutomationWorkflow::fromJson(json(R"({"id":"f","name":"n","steps":[{"id":"s","label":"Open"}]})")),
      foundation::FormatError);
}

TEST_F(AutomationRecords, WorkflowCopyKeepsWhatIsNotGivenAndClearsOnlyOnRequest) {
  AutomationWorkflow workflow{.id = QStringLiteral("f"),
                              .name = QStringLiteral("Daily"),
                              .lastRunAt = clock_.now(),
                              .lastError = QStringLiteral("Stopped"),
                              .request = QStringLiteral("q")};
  // Here the status is one of the optional changes, while the watch and research copies take it as
  // a separate first argument.
  const AutomationWorkflow next =
      workflow.copyWith({.nextStep = 2, .status = S::complete, .clearLastError = true});
  EXPECT_EQ(next.nextStep, 2);
  EXPECT_EQ(next.status, S::complete);
  EXPECT_EQ(next.lastRunAt, workflow.lastRunAt);
  EXPECT_FALSE(next.lastError.has_value());
  EXPECT_EQ(next.request, QStringLiteral("q"));
}

TEST_F(AutomationRecords, AStepKeepsItsClaimWhenStartedAgainAndGetsOneOnlyWhenItHasNone) {
  const AutomationWorkflowStep step{.id = QStringLiteral("s"), .label = QStringLiteral("Open")};
  // The first start creates the token. The fake clock does not move by itself, so startedAt can be
  // compared exactly.
  const AutomationWorkflowStep first = step.started(clock_.now());
  ASSERT_TRUE(first.executionToken.has_value());
  EXPECT_EQ(first.startedAt, clock_.now());
  const Time later = clock_.now() + std::chrono::minutes(5);
  // Starting again moves startedAt five minutes on but keeps the token, so the step is still
  // recognized as the same claim.
  const AutomationWorkflowStep again = first.started(later);
  EXPECT_EQ(again.executionToken, first.executionToken);
  EXPECT_EQ(again.startedAt, later);
  EXPECT_FALSE(again.completedAt.has_value());
}

TEST_F(AutomationRecords, CollectionHandoffAndSnippetRoundTripInTheirKeyOrder) {
  // The literals list the keys in the order they are written and hold values in their written
  // form, such as milliseconds with three digits, because the output must match them character for
  // character. The saved times have no zone and stay local.
  const char* collection =
      R"({"id":"c","name":"Reading","items":[{"id":"i","url":"https://a.test/","title":"A","note":"",)"
      R"("selectedText":"","savedAt":"2024-05-01T15:30:00.250","tags":["x"]}]})";
  EXPECT_EQ(dump(AutomationCollection::fromJson(json(collection)).toJson()), QString::fromUtf8(collection));
  const char* handoff =
      R"({"id":"h","name":"Desk","tabs":[{"url":"https://a.test/","title":"","scrollY":120.5}],)"
      R"("createdAt":"2024-05-01T15:30:00.250","workflowId":null,"collectionId":"c"})";
  EXPECT_EQ(dump(AutomationHandoff::fromJson(json(handoff)).toJson()), QString::fromUtf8(handoff));
  const char* snippet = R"({"id":"n","name":"Address","text":"1 Main St","sourceUrl":null})";
  EXPECT_EQ(dump(AutomationSnippet::fromJson(json(snippet)).toJson()), QString::fromUtf8(snippet));

  // A null title reads as empty and a null scroll position as 0, and a date without a time is
  // enough for createdAt.
  const AutomationHandoff bare = AutomationHandoff::fromJson(json(
      R"({"id":"h","name":"n","createdAt":"2024-05-01","tabs":[{"url":"u","title":null,"scrollY":null}]})"));
  EXPECT_EQ(bare.tabs[0].title, QString());
  EXPECT_EQ(bare.tabs[0].scrollY, 0.0);
  // Tags given as text make the collection fail, unlike a workflow's steps, which then read as an
  // empty list.
  EXPECT_THROW(AutomationCollection::fromJson(json(R"({"id":"c","name":"n","items":[{"id":"i","url":"u",)"
                                                   R"("title":"t","savedAt":"2024-05-01","tags":"x"}]})")),
               foundation::FormatError);
}

struct FieldCase {
  const char* name;
  AutomationFormField field;
  // The expected answer of isSafe for the field in this row.
  bool safe;
};

class FormFieldSafety : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FormFieldSafety, FollowsTypeNameAndSensitiveWords) {
  EXPECT_EQ(GetParam().field.isSafe(), GetParam().safe);
}

// Defaults to a plain text field, so a row states only what it varies. The order of the arguments
// is not that of the struct: label and selector come before autocomplete here, so count them when
// adding a row.
AutomationFormField field(const char* name, const char* type = "text", const char* label = "",
                          const char* selector = "", const char* autocomplete = "") {
  return AutomationFormField{.name = QString::fromUtf8(name),
                             .value = QStringLiteral("v"),
                             .type = QString::fromUtf8(type),
                             .autocomplete = QString::fromUtf8(autocomplete),
                             .selector = QString::fromUtf8(selector),
                             .label = QString::fromUtf8(label)};
}

// Sensitive words are looked for in the label, selector and autocomplete as well as in the name.
// Several rows check that a short word inside a longer one does not count: "pin" in opinion,
// "file" in profile, "cc" in accent. An underscore does end a word, so pin_code is refused. The
// type is compared without regard to case and only known types pass: select does, select-one does
// not. A name made of spaces counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormFieldSafety,
    ::testing::Values(FieldCase{"plainName", field("fullName"), true},
                      FieldCase{"typeInCapitals", field("email", "EMAIL"), true},
                      FieldCase{"passwordType", field("secretless", "password"), false},
                      FieldCase{"emptyName", field("  "), false},
                      FieldCase{"selectOne", field("country", "select-one"), false},
                      FieldCase{"select", field("country", "select"), true},
                      FieldCase{"discardReason", field("reason", "text", "Discard reason"), false},
                      FieldCase{"hiddenSelector", field("note", "text", "", "#hidden"), false},
                      FieldCase{"hiddenInsideWord", field("unhiddenNote"), true},
                      FieldCase{"fileWord", field("upload", "text", "File name"), false},
                      FieldCase{"profileWord", field("profile"), true},
                      FieldCase{"opinion", field("opinion"), true}, FieldCase{"pinWord", field("pin"), false},
                      FieldCase{"pinUnderscore", field("pin_code"), false},
                      FieldCase{"ccAutocomplete", field("x", "tel", "", "", "cc-number"), false},
                      FieldCase{"ccInsideWord", field("accent"), true},
                      FieldCase{"oneTimeCode", field("code", "text", "One-time code"), false},
                      FieldCase{"expiry", field("exp", "text", "Expiry month"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutomationRecords, AProfileDropsUnsafeFieldsOnReadingAndItsTextFormShowsOnlyTheCount) {
  // The password field is dropped for its type and the 7 because it is not an object. City, which
  // has no type, and zip remain, so zip ends up at index 1.
  const AutomationProfile profile = AutomationProfile::fromJson(json(
      R"({"id":"p1","name":"Home","fields":[{"name":"city","value":"Pune"},)"
      R"({"name":"password","value":"hunter2","type":"password"},{"name":"zip","value":"411001","type":"number"},7]})"));
  ASSERT_EQ(profile.fields.size(), 2);
  EXPECT_EQ(profile.fields[1].name, QStringLiteral("zip"));
  EXPECT_EQ(profile.toString(), QStringLiteral("AutomationProfile(p1, 2 private fields)"));
  // The text form gives the id and the number of fields, and must not reveal a stored value.
  EXPECT_FALSE(profile.toString().contains(QStringLiteral("Pune")));
  EXPECT_TRUE(AutomationProfile::fromJson(json(R"({"id":"p","name":"n","fields":"x"})")).fields.isEmpty());
  // A field object without a value is an error for the whole profile, although a bare number in
  // the same list is skipped.
  EXPECT_THROW(AutomationProfile::fromJson(json(R"({"id":"p","name":"n","fields":[{"name":"city"}]})")),
               foundation::FormatError);
}

TEST_F(AutomationRecords, ADraftWritesOnlySafeFieldsInItsKeyOrder) {
  // Filled in directly and not read from JSON, so the unsafe cvv field is really held in memory
  // and the writer has to leave it out.
  const AutomationFormDraft draft{
      .id = QStringLiteral("d"),
      .name = QStringLiteral("Signup"),
      .url = QStringLiteral("https://a.test/form"),
      .updatedAt = Time::fromUtc({2024, 5, 1, 10, 0, 0, 0}),
      .fields = {field("city"), field("cvv")},
  };
  EXPECT_EQ(dump(draft.toJson()),
            QStringLiteral(R"({"id":"d","name":"Signup","url":"https://a.test/form",)"
                           R"("updatedAt":"2024-05-01T10:00:00.000Z","fields":[{"name":"city","value":"v",)"
                           R"("type":"text","autocomplete":"","selector":"","label":""}]})"));
  // Counts the fields the draft holds, including cvv, so it says 2 although only one was written.
  EXPECT_EQ(draft.toString(), QStringLiteral("AutomationFormDraft(d, 2 private fields)"));
}

TEST(AutomationUrl, AcceptsOnlyWebPagesWithAHostAndNoCredentials) {
  // The scheme is matched without regard to case.
  EXPECT_TRUE(isAutomationUrl(QStringLiteral("HTTP://EXAMPLE.COM/Path")));
  EXPECT_TRUE(isAutomationUrl(QStringLiteral("https://a.test:8443/x?q=1")));
  EXPECT_FALSE(isAutomationUrl(QStringLiteral("https://user:pw@a.test/")));
  EXPECT_FALSE(isAutomationUrl(QStringLiteral("ftp://a.test/file")));
  // The third slash starts the path, so the host is empty.
  EXPECT_FALSE(isAutomationUrl(QStringLiteral("https:///path")));
  EXPECT_FALSE(isAutomationUrl(QStringLiteral("a.test/path")));
  EXPECT_FALSE(isAutomationUrl(QStringLiteral("javascript:alert(1)")));
}

TEST_F(AutomationRecords, IdsAreTheTimeAndASecureRandomNumberInBase36) {
  const QString id = newAutomationId();
  const QStringList parts = id.split(QLatin1Char('-'));
  ASSERT_EQ(parts.size(), 2);
  // Works only because the clock stands still between making the id and reading the time here.
  EXPECT_EQ(parts[0], QString::number(clock_.now().microsecondsSinceEpoch(), 36));
  bool ok = false;
  const qint64 random = parts[1].toLongLong(&ok, 36);
  EXPECT_TRUE(ok);
  EXPECT_GE(random, 0);
  // The random part stays below 2 to the power of 30, which is 1073741824.
  EXPECT_LT(random, qint64{1} << 30);
  // Needed as a separate check, because toLongLong reads capital letters in base 36 too.
  EXPECT_EQ(parts[1], parts[1].toLower());
  // Both ids carry the same time part under the fixed clock, so only the random part can tell them
  // apart.
  EXPECT_NE(newAutomationId(), newAutomationId());
}

}  // namespace
