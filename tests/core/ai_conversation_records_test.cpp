/*
 * Checks how a tab's AI conversation and the progress of its tasks are turned into JSON and read
 * back. Reading is lenient: a damaged item is dropped or gets a default while its neighbours
 * survive, and a task stored as unfinished comes back cancelled. Writing is compared as exact
 * text, so key names and key order are part of the stored format. A table of rows covers progress
 * reading, and single tests cover settling a task, the round trip, damaged conversations and the
 * domain shown for a source.
 */
#include "record_test_support.h"

#include "varnel_core/tab_ai_state.h"

using foundation::dumpJson;
using varnel::AiSourceRef;
using varnel::AiTaskInputKind;
using varnel::AiTaskProgress;
using varnel::AiTaskStatus;
using varnel::AiTaskStepStatus;
using varnel::AiTurn;
using varnel::TabAiState;
using namespace Qt::StringLiterals;

namespace {

// Expected results are flattened to short strings so that a whole case fits in one row; planOf and
// inputOf bring the parsed record into the same form.
struct ProgressCase {
  const char* name;
  const char* json;
  // Empty: no progress is read at all.
  const char* status;
  const char* plan;  // titles and step statuses, "title=status;..."
  const char* updates;
  const char* input;  // "kind:question@site" or empty
  bool researchOnly;
};

// Gives for example "Open=active;Pay=pending", and an empty string for an empty plan, which is
// what rows without a plan expect.
QString planOf(const AiTaskProgress& progress) {
  QStringList steps;
  for (const auto& step : progress.plan)
    steps << step.title + u'=' + varnel::aiTaskStepStatusName(step.status);
  return steps.join(u';');
}

// A missing site becomes "-", and each secret field adds " field:" and its kind, as in
// "clarification:Which?@- field:password field:other site". No pending input gives an empty
// string.
QString inputOf(const AiTaskProgress& progress) {
  if (!progress.pendingInput) return {};
  const auto& input = *progress.pendingInput;
  QString fields;
  for (const varnel::AiSecretField& field : input.secretFields) fields += u" field:"_s + field.kind;
  return varnel::aiTaskInputKindName(input.kind) + u':' + input.question + u'@' +
         input.siteUrl.value_or(u"-"_s) + fields;
}

class TaskProgressReading : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(TaskProgressReading, ReadsWhatCanBeReadAndSettlesUnfinishedTasks) {
  const ProgressCase& c = GetParam();
  const auto progress = AiTaskProgress::fromMap(test::json(c.json));
  // Rows with an empty status expect no record: the task id is missing, empty or not text, or the
  // root is not an object. The return keeps the checks below from reading an absent value.
  if (QString::fromUtf8(c.status).isEmpty()) {
    EXPECT_FALSE(progress.has_value());
    return;
  }
  ASSERT_TRUE(progress.has_value());
  // "running" and "waitingForUser" become "cancelled", and so do an unknown word and the number 3.
  // "completed" and "failed" are kept as stored.
  EXPECT_EQ(varnel::aiTaskStatusName(progress->status), QString::fromUtf8(c.status));
  // In the "plan" row "  Open  " is trimmed, the blank title, the bare text and the item without a
  // title are dropped, and "Pay" with the unknown status "later" falls back to pending, as does
  // "Check" with no status.
  EXPECT_EQ(planOf(*progress), QString::fromUtf8(c.plan));
  // Entries that are not text are left out and the order is kept: "a", 2, null, "b" gives "a|b".
  EXPECT_EQ(progress->updates.join(u'|'), QString::fromUtf8(c.updates));
  // The question is trimmed, and a blank one removes the whole input. The unknown kind "voice"
  // turns into a clarification. Secret fields can come as one text or as a list, where entries
  // without a kind are skipped.
  EXPECT_EQ(inputOf(*progress), QString::fromUtf8(c.input));
  // Stored under the key "scheduled"; a real JSON true is needed, as the text "true" reads as
  // false.
  EXPECT_EQ(progress->researchOnly, c.researchOnly);
}

// Rows about plans, updates, input and the flag store "completed", so the settling of unfinished
// tasks does not affect them. The lambda names each test after its row, so row names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, TaskProgressReading,
    ::testing::Values(
        ProgressCase{"running", R"({"taskId":"t","status":"running"})", "cancelled", "", "", "", false},
        ProgressCase{"waiting", R"({"taskId":"t","status":"waitingForUser"})", "cancelled", "", "", "",
                     false},
        ProgressCase{"unknownStatus", R"({"taskId":"t","status":"exploded"})", "cancelled", "", "", "",
                     false},
        ProgressCase{"statusNotText", R"({"taskId":"t","status":3})", "cancelled", "", "", "", false},
        ProgressCase{"completed", R"({"taskId":"t","status":"completed"})", "completed", "", "", "", false},
        ProgressCase{"failed", R"({"taskId":"t","status":"failed"})", "failed", "", "", "", false},
        ProgressCase{"noTaskId", R"({"status":"completed"})", "", "", "", "", false},
        ProgressCase{"emptyTaskId", R"({"taskId":"","status":"completed"})", "", "", "", "", false},
        ProgressCase{"taskIdNotText", R"({"taskId":7,"status":"completed"})", "", "", "", "", false},
        ProgressCase{"notAnObject", R"(["t"])", "", "", "", "", false},
        ProgressCase{"plan",
                     R"({"taskId":"t","status":"completed","plan":[{"title":"  Open  ","status":"active"},
                        {"title":"   ","status":"completed"},{"title":"Pay","status":"later"},"text",
                        {"status":"blocked"},{"title":"Check"}]})",
                     "completed", "Open=active;Pay=pending;Check=pending", "", "", false},
        ProgressCase{"planNotAList", R"({"taskId":"t","status":"completed","plan":{"title":"x"}})",
                     "completed", "", "", "", false},
        ProgressCase{"updates", R"({"taskId":"t","status":"completed","updates":["a",2,null,"b"]})",
                     "completed", "", "a|b", "", false},
        ProgressCase{
            "login",
            R"({"taskId":"t","status":"completed","pendingInput":{"kind":"login","question":" Sign in ",
                        "siteUrl":"https://a.example"}})",
            "completed", "", "", "login:Sign in@https://a.example", false},
        ProgressCase{
            "pageField",
            R"({"taskId":"t","status":"completed","pendingInput":{"kind":"clarification","question":"Which?",
                        "secretField":"one-time code"}})",
            "completed", "", "", "clarification:Which?@- field:one-time code", false},
        ProgressCase{
            "pageFields",
            R"({"taskId":"t","status":"completed","pendingInput":{"kind":"clarification","question":"Which?",
                        "secretFields":[{"kind":"password","label":"Password"},{"label":"x"},7,
                        {"kind":"other site"}]}})",
            "completed", "", "", "clarification:Which?@- field:password field:other site", false},
        ProgressCase{
            "unknownKind",
            R"({"taskId":"t","status":"completed","pendingInput":{"kind":"voice","question":"Which?"}})",
            "completed", "", "", "clarification:Which?@-", false},
        ProgressCase{"blankQuestion",
                     R"({"taskId":"t","status":"completed","pendingInput":{"kind":"login","question":"  "}})",
                     "completed", "", "", "", false},
        ProgressCase{"scheduled", R"({"taskId":"t","status":"completed","scheduled":true})", "completed", "",
                     "", "", true},
        ProgressCase{"scheduledAsText", R"({"taskId":"t","status":"completed","scheduled":"true"})",
                     "completed", "", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaskProgress, SettlingAWaitingTaskDropsItsQuestion) {
  AiTaskProgress waiting;
  waiting.taskId = u"t"_s;
  waiting.status = AiTaskStatus::waitingForUser;
  // Set so that its disappearance after the copy can be seen.
  waiting.pendingInput =
      varnel::AiTaskInput{AiTaskInputKind::login, u"Sign in to the shop"_s, u"https://s"_s};
  // Only the status is passed; the question goes along with it, so a cancelled task cannot keep
  // asking the user for something.
  const AiTaskProgress settled = waiting.copyWith(AiTaskStatus::cancelled);
  EXPECT_EQ(settled.status, AiTaskStatus::cancelled);
  EXPECT_FALSE(settled.pendingInput.has_value());
}

TEST(TabAiStateJson, WritesTheStoredKeysInOrderAndReadsThemBack) {
  AiTaskProgress progress;
  progress.taskId = u"task-1"_s;
  progress.plan = {{u"Open the shop"_s, AiTaskStepStatus::completed}};
  progress.updates = {u"Opened"_s};
  progress.status = AiTaskStatus::completed;
  // Written as "scheduled" in the expected text. Renaming the key along with the field would make
  // stored conversations lose the flag.
  progress.researchOnly = true;
  progress.savedOnly = true;
  TabAiState state;
  // The user turn sets its last field to false, which appears as "carriesPage":false. The
  // assistant turn leaves that field at its default, and the expected text has no such key for it.
  state.turns = {AiTurn{AiTurn::kUser, u"Find a kettle"_s, {}, std::nullopt, false},
                 AiTurn{AiTurn::kAssistant,
                        u"Here **it** is"_s,
                        {AiSourceRef{u"Kettle"_s, u"https://shop.example/k"_s, u"shop.example"_s}},
                        progress}};
  // The empty domain is left out of the output, while the source inside the assistant turn has one
  // and writes it.
  state.sources = {AiSourceRef{u"Kettle"_s, u"https://shop.example/k"_s, QString()}};
  state.pageUrl = u"https://shop.example/"_s;
  state.pageTitle = u"Shop"_s;
  // Phase and error are set here but missing from the expected text: they describe the moment and
  // are not stored.
  state.phase = varnel::AiPhase::answering;
  state.error = u"Network down"_s;

  const QString expected = QString::fromUtf8(
      R"({"turns":[{"role":"user","content":"Find a kettle","carriesPage":false},)"
      R"({"role":"assistant","content":"Here **it** is",)"
      R"("sources":[{"title":"Kettle","url":"https://shop.example/k","domain":"shop.example"}],"taskProgress":)"
      R"({"taskId":"task-1","plan":[{"title":"Open the shop","status":"completed"}],"updates":["Opened"],)"
      R"("status":"completed","scheduled":true,"savedOnly":true}}],"sources":[{"title":"Kettle","url":"https://shop.example/k"}],)"
      R"("pageUrl":"https://shop.example/","pageTitle":"Shop"})");
  EXPECT_EQ(dumpJson(state.toMap()), expected);

  const TabAiState back = TabAiState::fromMap(state.toMap());
  // Writing the reread state again and comparing the text checks the stored fields in one go,
  // without comparing the records member by member.
  EXPECT_EQ(dumpJson(back.toMap()), expected);
  EXPECT_EQ(back.phase, varnel::AiPhase::idle);
  EXPECT_FALSE(back.error.has_value());
}

TEST(TabAiStateJson, AnEmptyConversationWritesNoSources) {
  // The turns and page keys are written even when empty; "sources" is left out when there are
  // none.
  EXPECT_EQ(dumpJson(TabAiState().toMap()), R"({"turns":[],"pageUrl":"","pageTitle":""})");
}

TEST(TabAiStateJson, OddItemsAreSkippedOneByOne) {
  const TabAiState state = TabAiState::fromMap(test::json(R"({
    "turns": [
      "hello",
      {"content": "no role"},
      {"role": 5, "content": "role not text"},
      {"role": "system"},
      {"role": "user", "content": 12, "sources": "none"},
      {"role": "assistant", "content": "kept", "taskProgress": {"status": "running"},
       "sources": [{"title": "", "url": "https://a.example"}, {"title": "No url"}, {"url": ""}, 3]}
    ],
    "sources": [{"title": "B", "url": "https://b.example", "domain": 4}],
    "pageUrl": 9
  })"));
  // Of the six items the bare text, the one without a role and the one with a numeric role are
  // dropped, leaving three. The assert also guards the indexing below.
  ASSERT_EQ(state.turns.size(), 3);
  // Any text is accepted as a role here, so "system" survives, with its missing content read as
  // empty.
  EXPECT_EQ(state.turns[0].role, u"system"_s);
  EXPECT_EQ(state.turns[0].content, QString());
  EXPECT_TRUE(state.turns[1].isUser());
  // Content of the wrong type becomes empty and does not cost the turn its place.
  EXPECT_EQ(state.turns[1].content, QString());
  EXPECT_EQ(state.turns[2].content, u"kept"_s);
  // The stored progress has no task id, so it is dropped alone and the turn stays.
  EXPECT_FALSE(state.turns[2].taskProgress.has_value());
  // One of four sources is left: those with no address or an empty one, and the number, are
  // skipped. The empty title is replaced by the address.
  ASSERT_EQ(state.turns[2].sources.size(), 1);
  EXPECT_EQ(state.turns[2].sources[0].title, u"https://a.example"_s);
  ASSERT_EQ(state.sources.size(), 1);
  EXPECT_EQ(state.sources[0].domain, QString());
  EXPECT_EQ(state.pageUrl, QString());
}

TEST(TabAiStateJson, AnythingButAnObjectIsTheEmptyConversation) {
  // The last text is an object, but its "turns" is not a list, which also reads as no turns.
  for (const char* text : {"[]", "\"turns\"", "null", R"({"turns":{"role":"user"}})"}) {
    EXPECT_TRUE(TabAiState::fromMap(test::json(text)).turns.isEmpty()) << text;
  }
}

TEST(AiSourceRef, DisplayDomainPrefersTheStoredDomain) {
  // An empty stored domain means that the name has to be worked out from the address.
  const auto domain = [](const char* url, const char* stored = "") {
    return AiSourceRef{u"t"_s, QString::fromUtf8(url), QString::fromUtf8(stored)}.displayDomain();
  };
  EXPECT_EQ(domain("https://www.news.example/a"), u"news.example"_s);
  EXPECT_EQ(domain("https://WWW.Shop.Example"), u"shop.example"_s);
  EXPECT_EQ(domain("https://cdn.www.example"), u"cdn.www.example"_s);
  EXPECT_EQ(domain("https://paypal.www.com/login"), u"paypal.www.com"_s);
  // A stored domain is returned as it is, capital letter included, whereas a host taken from the
  // address is lowercased.
  EXPECT_EQ(domain("https://a.example", "Stored"), u"Stored"_s);
  EXPECT_EQ(domain("not a url at all"), QString());
}

}  // namespace
