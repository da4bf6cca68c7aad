/*
 * Runs whole agent tasks against a scripted planner and a fake page, and checks what a planning
 * step waits for, sends, rejects and finally reports. A task either is recognised from its words
 * and goes straight to a browser tool, or waits for the page, observes it and asks the planner,
 * repeating until a done reply is accepted. Tests set the page and the replies before start(), run
 * until the task ends or stops for the user, and then compare the number of planning requests, the
 * tools used and the agent's final state. The tests at the end follow the same path for a guest
 * with a limited number of messages.
 */
#include "agent_runtime_fixture.h"

#include "fake_backend.h"
#include "varnel/browser/assistant/ai_failure_text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using test::FakeAgentPage;
using test::tab;

// Builds the reply that ends a task. It always claims success, so a test that expects the task to
// fail shows the runtime's own check overruling the model.
QString done(const QString& summary) {
  return foundation::dumpJson(foundation::Json{{"action", "done"},
                                               {"success", true},
                                               {"summary", foundation::jsonString(summary)},
                                               {"evidence", "What the page says."}});
}

class PlanningStepTest : public test::AgentRuntimeFixture {
 public:
  PlanningStepTest() {
    // No "url" is given, so the fake page fills in the address of the observed tab. With
    // videoPlaying false, a claim that something is playing has nothing on the page to support it.
    page_.observation = foundation::Json{{"title", "Start"},
                                         {"text", "Welcome to the start page."},
                                         {"elements", foundation::Json::array()},
                                         {"videoPlaying", false}};
  }

  // The observation the n-th planning request carried, as the model sees it.
  QString observationText(qsizetype index = 0) const {
    // The index counts from 0. The whole context is dumped as JSON text, so contains() finds a
    // phrase wherever in the request it was placed.
    return QString::fromStdString(planningContext(index).dump());
  }
};

TEST_F(PlanningStepTest, AHomePageTaskSkipsTheWaitAndShowsTheNewTabPlaceholder) {
  // Replaces the tab list rather than adding to it, leaving the home page as the sole tab.
  page_.tabs_.tabs = {tab(u"a"_s, u"varnel://home"_s)};
  cloud_.setChatEvents(test::plannerReply(done(u"Nothing to do."_s)));
  start(u"tell me about this page"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_TRUE(page_.scripts.isEmpty()) << "no page script runs on the home page";
  EXPECT_TRUE(observationText().contains(u"New tab"_s));
  EXPECT_EQ(agent_->state().completionSummary, u"Nothing to do."_s);
}

TEST_F(PlanningStepTest, APageThatNeverSettlesEndsTheWaitAtEighteenSecondsAndAllowsOnlySearchOrNavigation) {
  // The readiness probe for tab a never answers, so the wait can end only by its time limit.
  page_.silentPages.insert(u"a"_s);
  cloud_.setChatEvents(test::plannerReply(u"{\"action\":\"readPage\",\"description\":\"Read it\"}"_s));
  start(u"summarize this page"_s);
  // The host's observation is read right after the page wait, so the elapsed time taken here is
  // the length of that wait and leaves out the planner's answer.
  ASSERT_TRUE(runUntil([this] { return page_.hostObservations > 0; }));
  EXPECT_GE(timers_.elapsed(), std::chrono::seconds(18));
  EXPECT_LT(timers_.elapsed(), std::chrono::seconds(19));
  ASSERT_TRUE(runUntil([this] { return planningRequests() > 0; }));
  EXPECT_TRUE(observationText().contains(u"Page unavailable"_s));
  EXPECT_TRUE(observationText().contains(u"pageLoadUnavailable: no page content was verified."_s));
  // The readPage plan is turned down because nothing on the page was verified, and the planner is
  // asked again. Waiting for that second request makes sure the rejection is already in the log.
  ASSERT_TRUE(runUntil([this] { return planningRequests() > 1; }));
  EXPECT_TRUE(agent_->state().activityLog.contains(
      u"Plan rejected: The current page has no verified content or controls."_s))
      << log().toStdString();
}

TEST_F(PlanningStepTest, AReadyPageIsObservedAsSoonAsItHasStayedUnchangedFor400Ms) {
  cloud_.setChatEvents(test::plannerReply(done(u"Read."_s)));
  start(u"summarize this page"_s);
  // The fake answers readiness probes without recording them, so the first entry in scripts means
  // that the wait is over and the page itself is being looked at.
  ASSERT_TRUE(runUntil([this] { return !page_.scripts.isEmpty(); }));
  EXPECT_GE(timers_.elapsed(), std::chrono::milliseconds(400));
  // Checks made at 250 ms steps alone would fall at 250 and 500, and the page would be taken at
  // 500. The upper bound therefore proves that the wait ends on its own 400 ms mark.
  EXPECT_LT(timers_.elapsed(), std::chrono::milliseconds(500)) << "held to the next 250 ms poll";
}

TEST_F(PlanningStepTest, AClosedTaskTabEndsTheWaitWithItsSentence) {
  page_.silentPages.insert(u"a"_s);
  page_.tabs_.tabs.append(tab(u"b"_s, u"https://site.test/b"_s));
  start(u"summarize this page"_s);
  // Lets the wait run for a second first, so that the tab disappears in the middle of it and not
  // before the task has begun.
  ASSERT_TRUE(runUntil([this] { return timers_.elapsed() > std::chrono::seconds(1); }));
  // Nothing calls tabsChanged() here: the running wait has to notice by itself that its tab is
  // gone, well before the eighteen-second limit would end it.
  page_.tabs_.tabs.removeFirst();
  page_.tabs_.activeTabId = u"b"_s;
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(planningRequests(), 0);
}

TEST_F(PlanningStepTest, ARepliesOf24000CharactersIsDecodedAndOneMoreIsOversize) {
  for (const qsizetype length : {24000, 24001}) {
    SCOPED_TRACE(length);
    test::Fresh<PlanningStepTest> t;
    const QString base = done(u"x"_s);
    // Trailing spaces bring the reply to the exact length and leave it valid JSON, so the two runs
    // differ by one character and in nothing else. At 24000 it is decoded; at 24001 it is turned
    // down for its size.
    const QString reply = base + QString(length - base.size(), u' ');
    t.cloud_.setChatEvents(test::plannerReply(reply));
    t.start(u"summarize this page"_s);
    // A decoded reply ends the task, while an oversize one leads to a second request. Either is
    // enough to go on.
    ASSERT_TRUE(t.runUntil([&t] { return t.planningRequests() > 1 || !t.agent_->state().isRunning; }));
    EXPECT_EQ(t.agent_->state().completionSummary.has_value() && t.agent_->state().completedSuccessfully,
              length == 24000);
    if (length == 24001) {
      // The second request carries the limit, so the planner is told what its first reply
      // exceeded.
      EXPECT_TRUE(t.observationText(1).contains(u"24000"_s));
    }
  }
}

TEST_F(PlanningStepTest, OtherTabsReachThePlannerOnlyWithBrowsingContextSharingOn) {
  page_.tabs_.tabs.append(tab(u"b"_s, u"https://other.test/b"_s));
  page_.tabs_.tabs.append(tab(u"c"_s, u"https://other.test/c"_s));
  // Both extra tabs are selected as context in either run, so the sharing setting is the one thing
  // that decides whether they are used.
  page_.tabs_.contextSelectedTabIds = {u"b"_s, u"c"_s};
  page_.texts[u"b"_s] = u"Secret text of b."_s;
  page_.texts[u"c"_s] = u"Secret text of c."_s;
  for (const bool sharing : {false, true}) {
    SCOPED_TRACE(sharing);
    test::Fresh<PlanningStepTest> t;
    // The outer fixture serves as a template: its tabs and texts are copied into a fresh one for
    // each setting, so nothing read in the first run is left for the second.
    t.page_.tabs_ = page_.tabs_;
    t.page_.texts = page_.texts;
    t.page_.setUrl(u"a"_s, u"https://site.test/start"_s);
    t.settings_.shareBrowsingContext = sharing;
    // The switch is set in the runtime's settings and in the stored privacy settings, so that the
    // two agree whichever of them is consulted.
    t.changeSettings([sharing](varnel::PrivacySettings& stored) { stored.shareBrowsingContext = sharing; });
    t.cloud_.setChatEvents(test::plannerReply(done(u"Done."_s)));
    t.start(u"compare these pages"_s);
    ASSERT_TRUE(t.runUntilEnded());
    // Looks at the raw body of the request, not just the planning context, so a tab's address or
    // text is found in whatever part of the message it appears.
    const QString sent = QString::fromUtf8(t.cloud_.requestsTo(test::FakeOlvekCloud::kChatPath).first().body);
    EXPECT_EQ(sent.contains(u"other.test"_s), sharing);
    EXPECT_EQ(sent.contains(u"Secret text of b."_s), sharing);
    // With sharing off the tab is not even read; leaving its text out of the request would not be
    // enough.
    EXPECT_EQ(t.page_.read.contains(u"b"_s), sharing);
  }
}

TEST_F(PlanningStepTest, NineSelectedTabsAreReadAsTheFirstEightInStripOrder) {
  settings_.shareBrowsingContext = true;
  for (int i = 1; i <= 9; ++i) {
    const QString id = u"t%1"_s.arg(i);
    page_.tabs_.tabs.append(tab(id, u"https://other.test/%1"_s.arg(i)));
    // Tabs are added to the strip and to the selection in the same order, t1 to t9, so the
    // expected list is simply the first eight.
    page_.tabs_.contextSelectedTabIds.append(id);
    page_.texts[id] = u"Text %1"_s.arg(i);
  }
  cloud_.setChatEvents(test::plannerReply(done(u"Done."_s)));
  start(u"compare these pages"_s);
  ASSERT_TRUE(runUntilEnded());
  // Compares the complete list: t9 must be missing, and the task's own tab a must not have used up
  // one of the eight places.
  EXPECT_EQ(page_.read,
            (QStringList{u"t1"_s, u"t2"_s, u"t3"_s, u"t4"_s, u"t5"_s, u"t6"_s, u"t7"_s, u"t8"_s}));
}

TEST_F(PlanningStepTest, ALocalCommandRunsWithoutAnyAiServiceAndFinishesWithItsResult) {
  start(u"save this page as pdf"_s);
  ASSERT_TRUE(runUntilEnded());
  // No planner reply is set up for this task. The words are matched locally, and the tool's own
  // answer becomes the summary, here the fake's default sentence.
  EXPECT_EQ(planningRequests(), 0);
  EXPECT_EQ(page_.tools, QStringList{u"savePdf|a"_s});
  EXPECT_TRUE(agent_->state().completedSuccessfully);
  EXPECT_EQ(agent_->state().completionSummary, u"Saved the page as PDF."_s);
}

TEST_F(PlanningStepTest, ATypedWorkflowRunSucceedsOnlyWhenTheStoreHoldsItCompleted) {
  const struct {
    const char* name;
    // Without a value nothing is saved, and the run is asked for by a name the store does not
    // know.
    std::optional<varnel::services::AutomationStatus> stored;
    bool success;
  } rows[] = {
      {"completed", varnel::services::AutomationStatus::complete, true},
      {"paused for the user", varnel::services::AutomationStatus::paused, false},
      {"not saved", std::nullopt, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::Fresh<PlanningStepTest> t;
    if (row.stored) {
      varnel::services::AutomationWorkflowStep step;
      step.id = u"s1"_s;
      step.label = u"Open"_s;
      step.action = varnel::services::AutomationWorkflowAction::navigate;
      step.url = u"https://site.test/"_s;
      varnel::services::AutomationWorkflow workflow;
      workflow.id = u"w1"_s;
      workflow.name = u"Morning Pages"_s;
      workflow.steps = {step};
      // The single step counts as done in both saved rows, so the stored status alone separates
      // success from failure.
      workflow.nextStep = 1;
      workflow.status = *row.stored;
      // The save is finished before the task starts; otherwise the store could still be empty when
      // it is asked for the workflow.
      test::runTask(t.automation_->saveWorkflow(workflow));
    }
    // The typed name differs from the saved "Morning Pages" in case and in spaces around it, and
    // the completed row succeeds only if it is still found.
    t.start(u"run workflow \"  morning pages \""_s);
    ASSERT_TRUE(t.runUntil([&t] {
      // Before the task exists isRunning is false as well, so currentTask is checked too; without
      // it the wait could end before anything has happened.
      return t.agent_->state().pendingPermissionActionId ||
             (t.agent_->state().currentTask && !t.agent_->state().isRunning);
    }));
    if (t.agent_->state().pendingPermissionActionId) {
      t.approvePending();
      ASSERT_TRUE(t.runUntilEnded());
    }
    EXPECT_EQ(t.planningRequests(), 0);
    // The tool is called in all three rows and gives the same answer each time, so the different
    // outcomes cannot come from what the tool said.
    EXPECT_EQ(t.page_.tools, QStringList{u"runWorkflow|a"_s});
    EXPECT_EQ(t.agent_->state().completedSuccessfully, row.success);
  }
}

TEST_F(PlanningStepTest, APageReadInOneStepIsTheSourceTheNextStepMayCite) {
  page_.texts[u"a"_s] = u"The museum opens at nine."_s;
  // The address in brackets is that of tab a, the page read in the first step. The answer has to
  // come through unchanged with this citation in it.
  const QString answer = u"It opens at nine (https://site.test/start)."_s;
  // Replies are handed out in order, one per planning request: first the read, then the answer
  // that relies on it.
  cloud_.setChatReplies({test::plannerReply(u"{\"action\":\"readPage\",\"description\":\"Read it\"}"_s),
                         test::plannerReply(done(answer))});
  start(u"when does the museum open?"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_TRUE(agent_->state().completedSuccessfully) << log().toStdString();
  EXPECT_EQ(agent_->state().completionSummary, answer);
  ASSERT_EQ(planningRequests(), 2);
  const QString second = QString::fromStdString(planningContext(1).dump());
  EXPECT_TRUE(second.contains(u"The museum opens at nine."_s)) << "the step's result reached the planner";
}

// A reminder saved while a page was open is told without that page as its source: no "Sources" list.
TEST_F(PlanningStepTest, AnAnswerAfterSavingAReminderListsNoSource) {
  cloud_.setChatReplies(
      {test::plannerReply(
           u"{\"action\":\"createReminder\",\"description\":\"Remind you\",\"title\":\"Water the plants\","
           u"\"when\":\"2030-01-01T10:00:00Z\"}"_s),
       test::plannerReply(done(u"Saved."_s))});
  start(u"remind me to water the plants"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(page_.tools, QStringList{u"createReminder|a"_s});
  EXPECT_TRUE(agent_->state().completedSuccessfully) << log().toStdString();
  // Compares the whole summary, so a source list added after "Saved." would fail here where a
  // check of its beginning would not.
  EXPECT_EQ(agent_->state().completionSummary, u"Saved."_s);
}

// A request to be reminded, asked on a product page, names no price, restock or change to watch: the
// planner makes it a reminder, and no watch is saved for the page.
class ReminderRequestTest : public PlanningStepTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReminderRequestTest, IsPlannedAsAReminderNotAWatch) {
  cloud_.setChatReplies(
      {test::plannerReply(
           u"{\"action\":\"createReminder\",\"description\":\"Remind you\",\"title\":\"The reminder\","
           u"\"when\":\"2030-01-01T10:00:00Z\"}"_s),
       test::plannerReply(done(u"Saved."_s))});
  start(QString::fromUtf8(GetParam()));
  ASSERT_TRUE(runUntilEnded());
  // The list is exact: a watch saved beside the reminder would show up as a second entry.
  EXPECT_EQ(page_.tools, QStringList{u"createReminder|a"_s});
  // One request plans the reminder and one ends the task. A request recognised as a watch would
  // have reached the tool with no request at all.
  EXPECT_EQ(planningRequests(), 2);
  EXPECT_TRUE(agent_->state().completedSuccessfully) << log().toStdString();
}

// The rows mix English, romanised Hindi and Hindi, so the text is read as UTF-8. Many put a watch
// word such as price, restock or update next to a time, and several carry a number that is no
// price to compare with: 500 is a rent, a deposit or a bottle size, and 1730 is a time of day.
INSTANTIATE_TEST_SUITE_P(
    Requests, ReminderRequestTest,
    ::testing::Values(
        "remind me to stretch in 2 hours", "remind me to call the doctors at 5",
        "remind me about the costume deposit in 3 days", "remind me at 5.30 to check the price",
        "remind me to check the price on 25 december", "remind me in 2h to check the price",
        "remind me in 30m to check the price", "remind me 10 a.m. tomorrow about the price",
        "5 baje price batana", "price 2 ghante baad batana", "remind me to pay rs 500 rent at 5",
        "remind me about the ₹500 deposit in 3 days", "remind me by 5 if the price drops",
        "6 baj ke 30 minute pe price batana", "जब 6 बजकर 30 मिनट हों तो कीमत बताना",
        "notify me at half past 5 about the price", "notify me at 1730 about the price",
        "alert me on 25 about the price", "notify me at 5 about the price of the 500 ml bottle",
        "remind me to restock the fridge on friday", "notify me in 2 hours to restock the printer paper",
        "remind me to check the page for updates at 5 pm", "notify me about the price at 10 past 5",
        "notify me about the price in 3d", "notify me to restock the printer paper on friday",
        "notify me friday to restock the fridge", "remind me once a week to restock the fridge",
        "remind me on friday if i need to restock the fridge",
        "notify me later to check the page for updates",
        "notify me in 2 hours about the restock of this filter",
        "alert me tomorrow at 9 am about the homepage update", "notify me about the price at ten past 5"));

// An event clause asks for the watch it names without the planner, whatever verb comes first.
class EventWatchTest : public PlanningStepTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EventWatchTest, IsWatchedWithoutThePlanner) {
  start(QString::fromUtf8(GetParam()));
  ASSERT_TRUE(runUntilEnded());
  // No planner reply is set up; the request has to be understood from its words alone.
  EXPECT_EQ(planningRequests(), 0);
  EXPECT_EQ(page_.tools, QStringList{u"createWatch|a"_s});
}

// The second row also names a time, yet "if it is back in stock" is a condition and makes it a
// watch. Compare "notify me in 2 hours about the restock of this filter" above, which has no such
// clause and stays a reminder.
INSTANTIATE_TEST_SUITE_P(Requests, EventWatchTest,
                         ::testing::Values("remind me to buy it when it's back in stock",
                                           "notify me in 2 hours if it is back in stock"));

// A change of a page named as a compound ("homepage") is watched without the planner.
TEST_F(PlanningStepTest, AChangeOfTheHomepageIsWatchedWithoutThePlanner) {
  start(u"notify me when the homepage changes"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(planningRequests(), 0);
  EXPECT_EQ(page_.tools, QStringList{u"createWatch|a"_s});
}

// "The price is at 15" is watched here, without the planner, though "at 15" alone could tell a time.
TEST_F(PlanningStepTest, APriceThatIsAtAnAmountIsWatchedWithoutThePlanner) {
  start(u"notify me when the price is at 15"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(planningRequests(), 0);
  EXPECT_EQ(page_.tools, QStringList{u"createWatch|a"_s});
}

// "1 lakh" is not read here: the planner gets the request, and no watch on a price of 1 is saved.
TEST_F(PlanningStepTest, APriceInLakhsGoesToThePlannerInsteadOfAWatchOnItsBareNumber) {
  cloud_.setChatReplies({test::plannerReply(done(u"Asked."_s))});
  // A lakh is 100,000, so a watch on the bare 1 would be wrong by that factor. The request says to
  // tell the user when the price falls below 1 lakh.
  start(u"jab price 1 lakh se kam ho to batana"_s);
  ASSERT_TRUE(runUntilEnded());
  // The done reply ends the task after one request, and the empty tool list shows that no watch
  // was saved on the way there.
  EXPECT_EQ(planningRequests(), 1);
  EXPECT_TRUE(page_.tools.isEmpty()) << page_.tools.join(u' ').toStdString();
}

// The amount "below" governs is the price though the request names a model number too.
TEST_F(PlanningStepTest, APriceBelowAnAmountBesideAModelNumberIsWatchedWithoutThePlanner) {
  // Two numbers stand in the request and 15 comes first, so taking the first number found would
  // mistake the model for the price.
  start(u"alert me when iphone 15 price drops below 60000"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(planningRequests(), 0);
  EXPECT_EQ(page_.tools, QStringList{u"createWatch|a"_s});
}

// "/-" after a rupee amount leaves "se kam" its comparison: the amount is watched without the planner.
TEST_F(PlanningStepTest, ARupeeAmountEndedBySlashDashIsWatchedWithoutThePlanner) {
  // Here "se kam" means "less than" and follows the amount, so "/-" stands between the number and
  // the words that compare it.
  start(u"jab iphone 15 ki keemat 60000/- se kam ho to batana"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(planningRequests(), 0);
  EXPECT_EQ(page_.tools, QStringList{u"createWatch|a"_s});
}

// "1.499" may be 1.499 or 1499: the planner gets the request, and no watch on 1.49 is saved.
TEST_F(PlanningStepTest, AnAmountWithAThousandsDotAloneGoesToThePlannerInsteadOfAWatch) {
  cloud_.setChatReplies({test::plannerReply(done(u"Asked."_s))});
  start(u"notify me when the price drops below 1.499"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(planningRequests(), 1);
  EXPECT_TRUE(page_.tools.isEmpty()) << page_.tools.join(u' ').toStdString();
}

// A drop by a percentage is no price a watch can compare with: the planner gets the request.
TEST_F(PlanningStepTest, ADropByAPercentageGoesToThePlannerInsteadOfAWatch) {
  cloud_.setChatReplies({test::plannerReply(done(u"Asked."_s))});
  // The 10 follows "drops by", not "drops below", and says how far the price should fall, not
  // where it should end.
  start(u"notify me when the price drops by 10%"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(planningRequests(), 1);
  EXPECT_TRUE(page_.tools.isEmpty()) << page_.tools.join(u' ').toStdString();
}

// A watch whose first check failed is saved, but what it was to read was not read: the task ends with
// the line for a limitation, not as completed, whether the request was recognised here or planned and
// whatever steps follow the watch; the answer says what went wrong, and the step that saved the watch
// counts as done.
TEST_F(PlanningStepTest, AWatchWhoseFirstCheckFailedEndsTheTaskWithALimitation) {
  const QString watch =
      u"{\"action\":\"createWatch\",\"description\":\"Watch the price\",\"title\":"
      "\"Kettle\",\"url\":\"https://site.test/start\",\"condition\":\"under 300\"}"_s;
  const QString reminder =
      u"{\"action\":\"createReminder\",\"description\":\"Remind you\",\"title\":"
      "\"Check the kettle\",\"when\":\"2030-01-01T10:00:00Z\"}"_s;
  // This sentence is placed inside the tool's result below and looked for in the final answer,
  // which shows that the reason for the failed check reaches the user.
  const QString failure = u"No explicit price was found. Select the price on the open page."_s;
  const struct {
    const char* request;
    // The steps are the planner's replies in order, before the answer that ends the task. A row
    // with no steps and a null answer is one recognised without the planner.
    QStringList steps;
    const char* answer;
    QStringList tools;
  } rows[] = {
      {"notify me when the price drops below 300", {}, nullptr, {u"createWatch|a"_s}},
      {"notify me when the price drops below 1.499", {watch}, "The watch is saved.", {u"createWatch|a"_s}},
      {"notify me about the kettle price and remind me to check it",
       {watch, reminder},
       "The watch and the reminder are saved.",
       {u"createWatch|a"_s, u"createReminder|a"_s}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.request);
    test::Fresh<PlanningStepTest> t;
    // The result is set by action type, so the watch reports a failed first check while the
    // reminder in the third row reports plain success. The later success must not hide the earlier
    // failure.
    t.page_.toolResults[u"createWatch"_s] =
        u"Scheduled check saved for Start (site.test): a price of 300.00 or less. First check failed. "_s +
        failure + u" Checks run while Varnel is open and active."_s;
    t.page_.toolResults[u"createReminder"_s] =
        u"Reminder saved for Tue, Jan 1 at 10:00 AM. Reminders run while Varnel is open and active."_s;
    QList<QList<QByteArray>> replies;
    for (const QString& step : row.steps) replies.append(test::plannerReply(step));
    if (row.answer) replies.append(test::plannerReply(done(QString::fromUtf8(row.answer))));
    t.cloud_.setChatReplies(replies);
    t.start(QString::fromUtf8(row.request));
    ASSERT_TRUE(t.runUntilEnded());
    // Each planned step takes one request and the answer one more: 0 for the first row, 1 + 1 = 2
    // for the second and 2 + 1 = 3 for the third.
    EXPECT_EQ(t.planningRequests(), row.answer ? row.steps.size() + 1 : 0);
    EXPECT_EQ(t.page_.tools, row.tools);
    EXPECT_FALSE(t.agent_->state().completedSuccessfully) << t.log().toStdString();
    EXPECT_EQ(t.agent_->state().progressSummary,
              u"Task finished with a limitation. Review the answer below."_s);
    const QString answer = t.agent_->state().completionSummary.value_or(QString());
    EXPECT_TRUE(answer.contains(failure)) << answer.toStdString();
    if (row.answer) {
      // The model's own answer stays in front, and the reason the check failed is found in the
      // same text.
      EXPECT_TRUE(answer.startsWith(QString::fromUtf8(row.answer))) << answer.toStdString();
    }
    const varnel::AgentPlan& plan = t.agent_->state().visiblePlan;
    // first() needs a non-empty list, so an empty plan has to end the test here.
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_EQ(plan.first().status, varnel::AgentPlanStepStatus::completed);
    // Steps after the first must not be marked completed, since the task as a whole ended with a
    // limitation.
    for (qsizetype i = 1; i < plan.size(); ++i)
      EXPECT_NE(plan[i].status, varnel::AgentPlanStepStatus::completed) << plan[i].title.toStdString();
  }
}

TEST_F(PlanningStepTest, PlaybackTheModelCallsDoneIsCheckedAgainstThePage) {
  cloud_.setChatEvents(test::plannerReply(done(u"Playing now."_s)));
  start(u"play a song by the beatles on youtube"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_FALSE(agent_->state().completedSuccessfully);
  // The model claims success, but the observation has videoPlaying false, so its "Playing now." is
  // replaced by a sentence that tells the user what to do.
  EXPECT_EQ(agent_->state().completionSummary,
            u"Playback could not be verified. Check the player and press Play."_s);
}

TEST_F(PlanningStepTest, APageThatChangedWhileTheModelAnsweredIsObservedAgain) {
  // The fake hands this reply to the first script that is not an observation, and later scripts
  // get plain success. The first done is therefore found stale, and the same done passes after the
  // page has been observed again.
  page_.replies = {FakeAgentPage::wrap(foundation::Json{{"success", false}, {"stale", true}})};
  cloud_.setChatEvents(test::plannerReply(done(u"Done."_s)));
  start(u"summarize this page"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(planningRequests(), 2) << "the stale verification made the agent observe again";
  EXPECT_TRUE(agent_->state().completedSuccessfully);
}

TEST_F(PlanningStepTest, TheAnswerPreviewFollowsTheStreamAtMostEveryTenthOfASecond) {
  QList<QByteArray> pieces;
  const QString reply = done(u"The answer is forty-two."_s);
  // Sends the reply one character per event, so the stream has as many pieces as the reply has
  // characters and far more than the preview should show.
  for (const QChar c : reply) {
    pieces.append(test::sseEvent(
        foundation::dumpJsonUtf8(foundation::Json{{"content", foundation::jsonString(QString(c))}}),
        "token"));
  }
  cloud_.setChatEvents(pieces);
  cloud_.setChatDelay(std::chrono::milliseconds(1));
  QStringList previews;
  auto subscription = agent_->listen([&previews](const varnel::AgentState& state) {
    // The listener hears of other state changes too, so a preview equal to the last one is not
    // counted again.
    if (state.answerPreview && (previews.isEmpty() || previews.last() != *state.answerPreview)) {
      previews.append(*state.answerPreview);
    }
  });
  start(u"summarize this page"_s);
  ASSERT_TRUE(runUntilEnded());
  ASSERT_FALSE(previews.isEmpty());
  // With a 1 ms delay many pieces fall within one tenth of a second. An update for each piece
  // would bring the count near the reply's length; half of that leaves room for a slow run.
  EXPECT_LT(previews.size(), reply.size() / 2) << "pieces within 100 ms share one update";
  EXPECT_TRUE(
      agent_->state().completionSummary.value_or(QString()).startsWith(u"The answer is forty-two."_s));
}

// The cloud fails in both rows, so backendEnabled alone decides whether the backend may be asked.
struct FallbackRow {
  const char* name;
  bool backendEnabled;
  int cloudStatus;
  bool usesBackend;
};

TEST_F(PlanningStepTest, TheBackendTakesOverOnlyWhenTheCloudFailedBeforeAnyText) {
  const FallbackRow rows[] = {
      {"cloud fails, backend on", true, 500, true},
      {"cloud fails, backend off", false, 500, false},
  };
  for (const FallbackRow& row : rows) {
    SCOPED_TRACE(row.name);
    test::Fresh<PlanningStepTest> t;
    test::FakeBackend backend;
    t.settings_.backendEnabled = row.backendEnabled;
    int backendRequests = 0;
    // The runtime gets its backend through this factory, so counting the calls shows whether it
    // turned to the backend at all, whatever the backend then answers.
    t.backendFactory_ = [&]() -> QCoro::Task<std::shared_ptr<varnel::services::VarnelApi>> {
      ++backendRequests;
      co_return std::make_shared<varnel::services::VarnelApi>(backend.origin(), t.secure_, t.guard());
    };
    t.cloud_.failNext(test::FakeOlvekCloud::kChatPath, row.cloudStatus, 10);
    t.start(u"summarize this page"_s);
    // The task has to come to an end in both rows, also when there is no backend to take over from
    // the failed cloud.
    ASSERT_TRUE(t.runUntilEnded());
    EXPECT_EQ(backendRequests > 0, row.usesBackend);
  }
}

// With the planner on this machine and its port held by another user's program, nothing is sent, and the
// task ends saying so rather than pointing at the AI connection.
TEST_F(PlanningStepTest, APlannerOnThisMachineWhosePortIsAnotherUsersEndsTheTaskSayingSo) {
  // The callback answers false for whatever port it is asked about, which stands for a port held
  // by another user. The object is named so that it lasts until the test ends.
  const varnel::services::OlvekCloudOriginOverride taken(cloud_.origin(), [](quint16) { return false; });
  // A usable reply is ready, so the count of zero requests below means that the runtime held back,
  // not that the cloud had nothing to say.
  cloud_.setChatEvents(test::plannerReply(done(u"Read."_s)));
  start(u"summarize this page"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(agent_->state().activityLog.last(), varnel::services::kUntrustedCloudListener)
      << log().toStdString();
  EXPECT_EQ(agent_->state().progressSummary, varnel::services::kUntrustedCloudListener);
  EXPECT_EQ(planningRequests(), 0);
}

}  // namespace

// A guest's task is one message however many steps it plans: "Summarize this page" planned in three
// requests takes one of the five, and a guest with one left finishes the task it starts with it.
TEST_F(PlanningStepTest, AGuestsTaskIsOneMessageHoweverManyStepsItPlans) {
  const struct {
    const char* name;
    int usedBefore;
  } rows[] = {{"the first message", 0}, {"the fifth message", 4}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::Fresh<PlanningStepTest> t;
    // Signing out makes the user a guest, whose messages are counted; the loop below then uses up
    // some of them before the task starts.
    test::runTask(t.guests_->signOut());
    for (int used = 0; used < row.usedBefore; ++used) test::runTask(t.guests_->incrementGuestMessageCount());
    t.page_.texts[u"a"_s] = u"The museum opens at nine."_s;
    // Two reads and an answer make three planning requests. Counted one by one they would take a
    // guest with four used from 4 to 7, past the limit of five.
    t.cloud_.setChatReplies(
        {test::plannerReply(u"{\"action\":\"readPage\",\"description\":\"Read it\"}"_s),
         test::plannerReply(u"{\"action\":\"readPage\",\"description\":\"Read again\"}"_s),
         test::plannerReply(done(u"It opens at nine."_s))});
    t.start(u"Summarize this page"_s);
    ASSERT_TRUE(t.runUntilEnded());
    EXPECT_TRUE(t.agent_->state().completedSuccessfully) << t.log().toStdString();
    EXPECT_EQ(t.planningRequests(), 3);
    // The count rises by one in both rows, 0 to 1 and 4 to 5, although three requests went out.
    EXPECT_EQ(t.guests_->guestMessageCount(), row.usedBefore + 1);
  }
}

// A guest whose free messages are used up, by the count kept on this device or by the cloud's refusal in
// the middle of a task, is told so in the guest-limit words, not sent to check the AI connection.
TEST_F(PlanningStepTest, AGuestWhoseFreeMessagesAreUsedUpIsToldSo) {
  const struct {
    const char* name;
    bool cloudRefuses;
  } rows[] = {{"the five messages were used before the task", false}, {"the cloud refuses the guest", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::Fresh<PlanningStepTest> t;
    test::runTask(t.guests_->signOut());
    // With a limit of five, the first row uses all five, so the count on this device stops the
    // task. The second uses four, which lets the task start and leaves the refusal to the cloud.
    const int usedBefore = varnel::services::GuestManager::kGuestMessageLimit - (row.cloudRefuses ? 1 : 0);
    for (int used = 0; used < usedBefore; ++used) test::runTask(t.guests_->incrementGuestMessageCount());
    t.page_.texts[u"a"_s] = u"The museum opens at nine."_s;
    // These replies would complete the task, so its failure comes from the limit and not from a
    // planner with nothing to say.
    t.cloud_.setChatReplies({test::plannerReply(u"{\"action\":\"readPage\",\"description\":\"Read it\"}"_s),
                             test::plannerReply(done(u"It opens at nine."_s))});
    if (row.cloudRefuses) t.cloud_.failNext(test::FakeOlvekCloud::kChatPath, 403, 10);
    t.start(u"when does the museum open?"_s);
    ASSERT_TRUE(t.runUntilEnded());
    EXPECT_FALSE(t.agent_->state().completedSuccessfully);
    // Both rows expect the same sentence, in the log and in the summary, because the user should
    // not have to know which side did the counting.
    EXPECT_EQ(t.agent_->state().activityLog.last(), varnel::browser::AiFailureText::kGuestLimit)
        << t.log().toStdString();
    EXPECT_EQ(t.agent_->state().progressSummary, varnel::browser::AiFailureText::kGuestLimit);
  }
}

// Every reply a guest sends inside a task is one of the five messages, as the request was: with three
// used, the request takes the fourth and the first reply the fifth. At "0 free" the next reply is refused
// with the guest-limit sentence and stays with the user, nothing more reaches the cloud and the question
// still waits; so does the confirmation of a website sign-in.
TEST_F(PlanningStepTest, EveryReplyAGuestSendsInATaskIsAMessage) {
  const auto question = [](const char* kind, const char* text) {
    return test::plannerReply(QString::fromStdString(
        foundation::Json{{"action", "waitForUser"}, {"kind", kind}, {"question", text}}.dump()));
  };
  // Compares the question's text as well, so that an earlier question still pending is not taken
  // for the next one.
  const auto asked = [](PlanningStepTest& t, const char* text) {
    return t.runUntil([&t, text] {
      const varnel::AgentState& state = t.agent_->state();
      return state.pendingUserInput && state.pendingUserInput->question == QString::fromUtf8(text);
    });
  };
  {
    SCOPED_TRACE("a reply");
    test::Fresh<PlanningStepTest> t;
    test::runTask(t.guests_->signOut());
    // Three messages are used here; the request takes the fourth and the reply "Blue" the fifth,
    // so "Large" finds none left.
    for (int used = 0; used < 3; ++used) test::runTask(t.guests_->incrementGuestMessageCount());
    t.cloud_.setChatReplies({question("clarification", "Which colour?"),
                             question("clarification", "Which size?"),
                             test::plannerReply(done(u"Found."_s))});
    t.start(u"find a kettle on this page"_s);
    ASSERT_TRUE(asked(t, "Which colour?")) << t.log().toStdString();
    EXPECT_EQ(t.guests_->guestMessageCount(), 4);

    // The fake page cannot be looked into, so the reply waits for the user's choice to send it.
    EXPECT_TRUE(t.chat_.resumeWithReply(u"Blue"_s));
    ASSERT_EQ(t.chat_.heldReply(), u"Blue"_s);
    t.chat_.sendHeldReply();
    ASSERT_TRUE(asked(t, "Which size?")) << t.log().toStdString();
    EXPECT_EQ(t.guests_->guestMessageCount(), 5);
    // One request led to each question, and the accepted reply caused just the second of them.
    EXPECT_EQ(t.planningRequests(), 2);

    // False leaves the reply with the user. The checks below make sure that the refusal is shown
    // once, the task keeps running and the same question stays open.
    EXPECT_FALSE(t.chat_.resumeWithReply(u"Large"_s));
    EXPECT_EQ(t.snacks_, QStringList{varnel::browser::AiFailureText::kGuestLimit});
    // Runs for up to five seconds and expects the condition to stay false, so a request sent late
    // would be caught as well.
    EXPECT_FALSE(t.runUntil([&t] { return t.planningRequests() > 2; }, std::chrono::seconds(5)));
    EXPECT_TRUE(t.agent_->state().isRunning);
    EXPECT_EQ(t.agent_->state().pendingUserInput->question, u"Which size?"_s);
    EXPECT_EQ(t.guests_->guestMessageCount(), 5);
  }
  {
    SCOPED_TRACE("a website sign-in");
    test::Fresh<PlanningStepTest> t;
    test::runTask(t.guests_->signOut());
    // Four used and the request itself make five, so the confirmation after the sign-in has no
    // message left to take.
    for (int used = 0; used < 4; ++used) test::runTask(t.guests_->incrementGuestMessageCount());
    t.cloud_.setChatReplies({question("login", "Please sign in on the website, then continue."),
                             test::plannerReply(done(u"Signed in."_s))});
    t.start(u"find a kettle on this page"_s);
    ASSERT_TRUE(t.runUntil([&t] {
      const varnel::AgentState& state = t.agent_->state();
      // Waits for the kind of the question, not its text, since resumeAfterLogin() answers a login
      // question and not a clarification.
      return state.pendingUserInput && state.pendingUserInput->kind == varnel::AgentUserInputKind::login;
    })) << t.log().toStdString();
    t.chat_.resumeAfterLogin();
    EXPECT_EQ(t.snacks_, QStringList{varnel::browser::AiFailureText::kGuestLimit});
    EXPECT_FALSE(t.runUntil([&t] { return t.planningRequests() > 1; }, std::chrono::seconds(5)));
    // The sign-in question is still open after the refusal, so the task has not moved on without
    // the user's confirmation being counted.
    EXPECT_TRUE(t.agent_->state().pendingUserInput.has_value());
  }
}
