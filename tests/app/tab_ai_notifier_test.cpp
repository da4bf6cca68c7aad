/*
 * Covers the per-tab AI conversation holder: how requests begin, stream, end and replace one
 * another, and when conversations are saved. A request id from beginRequest or beginTaskRequest
 * accompanies later updates, and updates whose id is no longer current are dropped. Saves go to a
 * callback that appends each snapshot to a vector, and a fake timer source moves time forward, so
 * save delays are checked to the millisecond without waiting. Saving starts only after restore has
 * been called, which the fixture does in its constructor.
 */
#include "varnel/app/tab_ai_notifier.h"
#include "foundation/async/timer_source.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using varnel::AiPhase;
using varnel::AiSourceRef;
using varnel::AiTaskProgress;
using varnel::AiTaskStatus;
using varnel::AiTurn;
using varnel::TabAiState;
using varnel::app::TabAiNotifier;
using varnel::app::TabAiSessions;

const QString kTab = QStringLiteral("tab-1");

// QCoro tasks start running when called, so the snapshot is in the vector by the time this returns
// and tests can check the count straight away.
QCoro::Task<void> recordInto(std::vector<TabAiSessions>* saves, TabAiSessions sessions) {
  saves->push_back(std::move(sessions));
  co_return;
}

AiTaskProgress running(const QString& taskId) {
  AiTaskProgress progress;
  progress.taskId = taskId;
  progress.status = AiTaskStatus::running;
  return progress;
}

// Flattens turns to "role:content" so that a whole conversation fits in one comparison; an answer
// not yet begun reads "assistant:".
QStringList contents(const TabAiState& state) {
  QStringList list;
  for (const AiTurn& turn : state.turns) list << turn.role + u':' + turn.content;
  return list;
}

class TabAiNotifierTest : public ::testing::Test {
 protected:
  // An empty restore opens the way for saving. Without it saves_ would stay empty in all tests
  // that use ai_.
  TabAiNotifierTest() { ai_.restore({}); }

  TabAiState conversation() const { return ai_.stateFor(kTab); }

  // The timers and the save list come before ai_, which keeps a reference to the first and writes
  // to the second through its callback. Being declared last, ai_ is destroyed first.
  foundation::async::FakeTimerSource timers_;
  std::vector<TabAiSessions> saves_;
  TabAiNotifier ai_{[this](TabAiSessions sessions) { return recordInto(&saves_, std::move(sessions)); },
                    timers_};
};

TEST_F(TabAiNotifierTest, ASecondRequestStopsTheFirstAndItsLateUpdatesChangeNothing) {
  int firstAborted = 0;
  const int first = ai_.beginRequest(kTab, QStringLiteral("First?"));
  ai_.setAbortHandler(
      kTab, [&] { ++firstAborted; }, first);
  ai_.appendAnswer(kTab, QStringLiteral("Partial one"), first);

  // Starting a request on a busy tab runs the abort handler of the one it replaces.
  const int second = ai_.beginRequest(kTab, QStringLiteral("Second?"));
  EXPECT_EQ(firstAborted, 1);
  EXPECT_FALSE(ai_.isRequestCurrent(kTab, first));
  // These four calls carry the replaced id. Accepted, they would alter the second answer, its
  // sources, its phase or its error.
  ai_.appendAnswer(kTab, QStringLiteral("late"), first);
  ai_.setSources(kTab, {AiSourceRef{QStringLiteral("S"), QStringLiteral("https://s.example"), {}}}, first);
  ai_.setPhase(kTab, AiPhase::failed, first);
  ai_.finish(kTab, {.error = QStringLiteral("late failure"), .requestId = first});
  // The partial first answer is kept, and the new request adds a question and an empty answer
  // below it.
  EXPECT_EQ(contents(conversation()),
            QStringList({"user:First?", "assistant:Partial one", "user:Second?", "assistant:"}));
  EXPECT_EQ(conversation().phase, AiPhase::readingPage);
  EXPECT_TRUE(conversation().sources.isEmpty());

  ai_.appendAnswer(kTab, QStringLiteral("Answer two"), second);
  ai_.finish(kTab, {.requestId = second});
  EXPECT_EQ(contents(conversation()).last(), QStringLiteral("assistant:Answer two"));
  EXPECT_EQ(conversation().phase, AiPhase::done);
  // Finishing normally doesn't call an abort handler.
  EXPECT_EQ(firstAborted, 1);
}

TEST_F(TabAiNotifierTest, AHandlerForARequestAlreadyReplacedRunsAtOnce) {
  const int first = ai_.beginRequest(kTab, QStringLiteral("a"));
  ai_.beginRequest(kTab, QStringLiteral("b"));
  int ran = 0;
  // The request was replaced before its handler was registered, so nothing would call it later; it
  // runs inside this call and the work still gets stopped.
  ai_.setAbortHandler(
      kTab, [&] { ++ran; }, first);
  EXPECT_EQ(ran, 1);
}

TEST_F(TabAiNotifierTest, CancelStopsOnlyABusyConversationAndDropsWhatTheRequestStillDelivers) {
  // Cancelling a tab without a conversation must not create an entry for it.
  ai_.cancel(kTab);
  EXPECT_TRUE(ai_.state().isEmpty());

  int aborted = 0;
  const int request = ai_.beginRequest(kTab, QStringLiteral("Q"));
  ai_.setAbortHandler(
      kTab, [&] { ++aborted; }, request);
  ai_.setPhase(kTab, AiPhase::searching, request);
  ai_.cancel(kTab);
  EXPECT_EQ(aborted, 1);
  EXPECT_EQ(conversation().phase, AiPhase::idle);
  // The flag outlives the cancelled request, so its work can still ask; only the next beginRequest
  // clears it, as checked at the end.
  EXPECT_TRUE(ai_.isCancelRequested(kTab));
  EXPECT_FALSE(ai_.isRequestCurrent(kTab, request));
  ai_.finish(kTab, {.requestId = request});
  ai_.appendAnswer(kTab, QStringLiteral("too late"), request);
  EXPECT_EQ(conversation().phase, AiPhase::idle);
  EXPECT_EQ(contents(conversation()).last(), QStringLiteral("assistant:"));

  // The conversation is idle by now, so a second cancel leaves the handler alone.
  ai_.cancel(kTab);
  EXPECT_EQ(aborted, 1);
  ai_.beginRequest(kTab, QStringLiteral("Again"));
  EXPECT_FALSE(ai_.isCancelRequested(kTab));
}

TEST_F(TabAiNotifierTest, FinishKeepsTheRequestCurrentSoLateSourcesStillLand) {
  const int request = ai_.beginRequest(kTab, QStringLiteral("Song lyrics?"));
  int aborted = 0;
  ai_.setAbortHandler(
      kTab, [&] { ++aborted; }, request);
  ai_.finish(kTab, {.error = QStringLiteral("I can't share that."), .requestId = request});
  // An error passed to finish ends the request as failed but isn't an abort, and the id stays
  // current, unlike after cancel.
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(conversation().phase, AiPhase::failed);
  EXPECT_EQ(conversation().error, QStringLiteral("I can't share that."));
  EXPECT_TRUE(ai_.isRequestCurrent(kTab, request));

  const QList<AiSourceRef> legal{{QStringLiteral("Store"), QStringLiteral("https://store.example"), {}}};
  ai_.setSources(kTab, legal, request);
  // Sources are kept twice: on the conversation and on the answer turn they belong to.
  EXPECT_EQ(conversation().sources.size(), 1);
  EXPECT_EQ(conversation().turns.last().sources.size(), 1);

  // Since the id is still current, a second finish counts: it turns the failed phase into done and
  // clears the error.
  ai_.finish(kTab, {.requestId = request});
  EXPECT_EQ(conversation().phase, AiPhase::done);
  EXPECT_FALSE(conversation().error.has_value());
}

TEST_F(TabAiNotifierTest, UnfinishedTaskTurnsSettleWithTheWayTheirRequestEnds) {
  // One way for a task request to end, with the status and draft text its turn must have
  // afterwards.
  struct Row {
    const char* name;
    std::function<void(TabAiNotifier&, int)> end;
    AiTaskStatus status;
    QString content;
  };
  // Only cancelled drafts get this prefix, whether by finish, cancel or replacement; completed and
  // failed ones keep their text unchanged.
  const QString prefixed = TabAiNotifier::kPartialDraftPrefix + QStringLiteral("\n\nDraft");
  const std::vector<Row> rows{
      {"finished", [](TabAiNotifier& ai, int id) { ai.finish(kTab, {.requestId = id}); },
       AiTaskStatus::completed, QStringLiteral("Draft")},
      {"failed",
       [](TabAiNotifier& ai, int id) { ai.finish(kTab, {.error = QStringLiteral("x"), .requestId = id}); },
       AiTaskStatus::failed, QStringLiteral("Draft")},
      {"finishedCancelled",
       [](TabAiNotifier& ai, int id) { ai.finish(kTab, {.cancelled = true, .requestId = id}); },
       AiTaskStatus::cancelled, prefixed},
      {"cancelled", [](TabAiNotifier& ai, int) { ai.cancel(kTab); }, AiTaskStatus::cancelled, prefixed},
      {"replaced", [](TabAiNotifier& ai, int) { ai.beginRequest(kTab, QStringLiteral("next")); },
       AiTaskStatus::cancelled, prefixed},
  };
  for (const Row& row : rows) {
    // A new notifier for each row, so that no row starts with the previous one's turns. It is
    // never restored, so it saves nothing.
    TabAiNotifier ai([](TabAiSessions) -> QCoro::Task<void> { co_return; }, timers_);
    const int id = ai.beginTaskRequest(kTab, QStringLiteral("Book it"), false, QStringLiteral("task-1"));
    EXPECT_EQ(ai.stateFor(kTab).phase, AiPhase::thinking);
    ai.updateTaskProgress(kTab, running(QStringLiteral("task-1")), id);
    ai.appendAnswer(kTab, QStringLiteral("Draft"), id);
    row.end(ai, id);
    const QList<AiTurn>& turns = ai.stateFor(kTab).turns;
    // Index 1 is the task's answer in all rows. The last turn wouldn't do: in the "replaced" row
    // it belongs to the next request.
    const AiTurn& taskTurn = turns.at(1);
    ASSERT_TRUE(taskTurn.taskProgress.has_value()) << row.name;
    EXPECT_EQ(taskTurn.taskProgress->status, row.status) << row.name;
    EXPECT_EQ(taskTurn.content, row.content) << row.name;
  }
}

TEST_F(TabAiNotifierTest, SettlingAddsThePrefixOnceAndNeverToAnEmptyDraft) {
  const int id = ai_.beginTaskRequest(kTab, QStringLiteral("t"), false, QStringLiteral("task-1"));
  ai_.cancel(kTab);
  // There is no text to mark as partial, so the prefix isn't added either.
  EXPECT_EQ(conversation().turns.at(1).content, QString());

  AiTaskProgress stale = running(QStringLiteral("task-2"));
  const int next = ai_.beginTaskRequest(kTab, QStringLiteral("t2"), false, QStringLiteral("task-2"));
  // The draft already begins with the prefix, so settling it as cancelled must leave it as it is.
  ai_.appendAnswer(kTab, TabAiNotifier::kPartialDraftPrefix + QStringLiteral("\n\nAlready"), next);
  ai_.updateTaskProgress(kTab, stale, next);
  ai_.beginRequest(kTab, QStringLiteral("t3"));
  // Turns 0 and 1 belong to the first task and 2 is the second question, so 3 is the answer being
  // settled.
  EXPECT_EQ(conversation().turns.at(3).content,
            TabAiNotifier::kPartialDraftPrefix + QStringLiteral("\n\nAlready"));
  EXPECT_NE(id, next);
}

TEST_F(TabAiNotifierTest, UpdatesGoOnlyOntoTheirOwnAnswerTurn) {
  const int id = ai_.beginTaskRequest(kTab, QStringLiteral("t"), true, QStringLiteral("task-1"));
  // The request id is current but the task id isn't this turn's, so the progress is dropped and
  // the turn keeps the planning status it began with.
  ai_.updateTaskProgress(kTab, running(QStringLiteral("other-task")), id);
  EXPECT_EQ(conversation().turns.last().taskProgress->taskId, QStringLiteral("task-1"));
  EXPECT_EQ(conversation().turns.last().taskProgress->status, AiTaskStatus::planning);
  EXPECT_TRUE(conversation().turns.last().taskProgress->researchOnly);

  ai_.clearTab(kTab);
  // Given without a request id. With no answer turn the text has nowhere to go and is dropped,
  // while sources are still accepted on the conversation itself.
  ai_.appendAnswer(kTab, QStringLiteral("nothing to answer"));
  ai_.setSources(kTab, {AiSourceRef{QStringLiteral("S"), QStringLiteral("https://s.example"), {}}});
  EXPECT_TRUE(conversation().turns.isEmpty());
  EXPECT_EQ(conversation().sources.size(), 1);
}

// A program killed while an answer streams keeps what the last save held: the question from the moment
// it is asked, and the answer as it stood at most a few seconds before.
TEST_F(TabAiNotifierTest, AQuestionIsSavedAsItIsAskedAndItsAnswerEveryFewSecondsWhileItStreams) {
  const QString note = TabAiNotifier::kInterruptedNote;
  const int id = ai_.beginRequest(kTab, QStringLiteral("Q"));
  // The save happens during beginRequest, with no time advanced, and puts the interruption note
  // where the answer is still empty.
  ASSERT_EQ(saves_.size(), 1u);
  EXPECT_EQ(contents(saves_[0].value(kTab)), QStringList({"user:Q", "assistant:" + note}));
  QString answer;
  // Fifty pieces, 100 ms apart, cover 5 s. The first is added at 0 ms and starts the 3 s wait; the
  // thirtieth is added at 2900 ms, just before the save. The wait begun by the next piece would
  // end at 6 s, after the loop.
  for (int piece = 0; piece < 50; ++piece) {
    answer += QStringLiteral("word ");
    // The text passed is the whole answer so far and replaces the previous one; it isn't added to
    // it.
    ai_.appendAnswer(kTab, answer, id);
    timers_.advance(100ms);
  }
  // One save 3 s after the first piece, with the 30 pieces that had come by then; the next one is not due.
  ASSERT_EQ(saves_.size(), 2u);
  EXPECT_EQ(contents(saves_[1].value(kTab)),
            QStringList({"user:Q", "assistant:" + QStringLiteral("word ").repeated(30) + "\n\n" + note}));
  ai_.finish(kTab, {.requestId = id});
  // Finishing brings the save forward to 800 ms later: nothing at 799 ms, one save at 800.
  timers_.advance(799ms);
  EXPECT_EQ(saves_.size(), 2u);
  timers_.advance(1ms);
  ASSERT_EQ(saves_.size(), 3u);
  EXPECT_EQ(saves_[2].value(kTab).turns.last().content, answer);
  // Passes the 6 s mark at which the streaming save was due; the save after finishing has taken
  // its place.
  timers_.advance(5s);
  EXPECT_EQ(saves_.size(), 3u);
}

TEST_F(TabAiNotifierTest, FlushSavesAtOnceInsteadOfAfterTheDelay) {
  ai_.setPageContext(kTab, QStringLiteral("Title"), QStringLiteral("https://a.example"));
  // Writes the pending change now and cancels its delayed save, so the two seconds below bring no
  // second one.
  ai_.flushPersist();
  ASSERT_EQ(saves_.size(), 1u);
  timers_.advance(2s);
  EXPECT_EQ(saves_.size(), 1u);
  // The same title and address again are no change, so no save is scheduled.
  ai_.setPageContext(kTab, QStringLiteral("Title"), QStringLiteral("https://a.example"));
  timers_.advance(2s);
  EXPECT_EQ(saves_.size(), 1u);
}

TEST_F(TabAiNotifierTest, SavesHoldTheLastFortyTurnsAndARequestInFlightMarkedAsCutOff) {
  // Twenty-two rounds of question and answer make 44 turns. Keeping the last 40 drops q0, a0, q1
  // and a1, so the stored conversation starts at q2.
  for (int turn = 0; turn < 22; ++turn) {
    const int id = ai_.beginRequest(kTab, QStringLiteral("q%1").arg(turn));
    ai_.appendAnswer(kTab, QStringLiteral("a%1").arg(turn), id);
    ai_.finish(kTab, {.requestId = id});
  }
  ai_.setSources(kTab, {AiSourceRef{QStringLiteral("S"), QStringLiteral("https://s.example"), {}}});
  const QString other = QStringLiteral("tab-2");
  const int streaming = ai_.beginRequest(other, QStringLiteral("earlier"));
  ai_.finish(other, {.requestId = streaming});
  const int inFlight = ai_.beginRequest(other, QStringLiteral("in flight"));
  ai_.setSources(other, {AiSourceRef{QStringLiteral("S"), QStringLiteral("https://s.example"), {}}},
                 inFlight);
  ai_.appendAnswer(other, QStringLiteral("half an ans"), inFlight);

  const TabAiSessions stored = TabAiNotifier::storable(ai_.state());
  EXPECT_EQ(stored.value(kTab).turns.size(), 40);
  EXPECT_EQ(stored.value(kTab).turns.first().content, QStringLiteral("q2"));
  EXPECT_EQ(stored.value(kTab).sources.size(), 1);
  const QString note = TabAiNotifier::kInterruptedNote;
  // The earlier answer is empty too but its request finished, so it gets no note; only the answer
  // still in flight does.
  EXPECT_EQ(contents(stored.value(other)), QStringList({"user:earlier", "assistant:", "user:in flight",
                                                        "assistant:half an ans\n\n" + note}));
  EXPECT_EQ(stored.value(other).sources.size(), 1);
  // The limit and the note apply to the stored copy alone: the live conversations keep 44 turns
  // and the unmarked answer.
  EXPECT_EQ(ai_.stateFor(kTab).turns.size(), 44);
  EXPECT_EQ(contents(ai_.stateFor(other)).last(), QStringLiteral("assistant:half an ans"));
}

// A question whose answer has not begun, and an agent task still running, are kept as they stand.
TEST_F(TabAiNotifierTest, ASavedRequestThatHadNoAnswerYetOrRanATaskIsKeptAsCutOff) {
  const QString note = TabAiNotifier::kInterruptedNote;
  ai_.beginRequest(kTab, QStringLiteral("Not yet answered?"));
  const QString taskTab = QStringLiteral("tab-2");
  const int task = ai_.beginTaskRequest(taskTab, QStringLiteral("Book a table"), false, QStringLiteral("t1"));
  ai_.updateTaskProgress(taskTab, running(QStringLiteral("t1")), task);
  ai_.appendAnswer(taskTab, QStringLiteral("Opening the site"), task);

  const TabAiSessions stored = TabAiNotifier::storable(ai_.state());
  EXPECT_EQ(contents(stored.value(kTab)), QStringList({"user:Not yet answered?", "assistant:" + note}));
  const TabAiState taskConversation = stored.value(taskTab);
  EXPECT_EQ(contents(taskConversation).last(), "assistant:Opening the site\n\n" + note);
  ASSERT_TRUE(taskConversation.turns.last().taskProgress);
  // After a restart nothing would carry on the task, so its stored status is failed, not running.
  EXPECT_EQ(taskConversation.turns.last().taskProgress->status, AiTaskStatus::failed);
}

TEST_F(TabAiNotifierTest, NothingIsSavedBeforeTheStoredConversationsAreRestored) {
  std::vector<TabAiSessions> saves;
  TabAiNotifier ai([&saves](TabAiSessions sessions) { return recordInto(&saves, std::move(sessions)); },
                   timers_);
  ai.beginRequest(kTab, QStringLiteral("Early question"));
  timers_.advance(2s);
  // Even an explicit flush is held back before restore; a save now could replace stored
  // conversations that haven't been read yet.
  ai.flushPersist();
  EXPECT_TRUE(saves.empty());
  ai.restore({});
  // Restoring doesn't schedule a save for the early question either; it is written with the next
  // save, here the flush.
  timers_.advance(2s);
  EXPECT_TRUE(saves.empty());
  ai.flushPersist();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(contents(saves[0].value(kTab)),
            QStringList({"user:Early question", "assistant:" + TabAiNotifier::kInterruptedNote}));
}

TEST_F(TabAiNotifierTest, RestoreAddsOnlyConversationsOfTabsWithoutOneAndDoesNotSave) {
  ai_.beginRequest(kTab, QStringLiteral("live"));
  TabAiState stored;
  stored.turns = {AiTurn{AiTurn::kUser, QStringLiteral("stored"), {}, std::nullopt}};
  // The first entry meets a live conversation and is ignored; the second goes to a tab without one
  // and is added.
  ai_.restore({{kTab, stored}, {QStringLiteral("tab-2"), stored}});
  EXPECT_EQ(contents(conversation()).first(), QStringLiteral("user:live"));
  EXPECT_EQ(contents(ai_.stateFor(QStringLiteral("tab-2"))), QStringList({"user:stored"}));
  timers_.advance(2s);
  EXPECT_EQ(saves_.size(), 1u);  // the live question's, saved as it was asked, not the restore's
  ai_.restore({{QStringLiteral("tab-3"), stored}});
  timers_.advance(2s);
  EXPECT_EQ(saves_.size(), 1u);
}

TEST_F(TabAiNotifierTest, ClosedTabsLoseTheirConversationAndTheirWorkStops) {
  int aborted = 0;
  const int id = ai_.beginRequest(kTab, QStringLiteral("Q"));
  ai_.setAbortHandler(
      kTab, [&] { ++aborted; }, id);
  ai_.beginRequest(QStringLiteral("tab-2"), QStringLiteral("Keep"));
  // Lets any save still due happen before the list is cleared, so that what is counted below comes
  // from the removal.
  timers_.advance(800ms);
  saves_.clear();

  // The second tab never had a conversation, and naming it must do no harm.
  ai_.removeClosed({kTab, QStringLiteral("never-had-one")});
  EXPECT_EQ(aborted, 1);
  EXPECT_FALSE(ai_.state().contains(kTab));
  EXPECT_FALSE(ai_.isRequestCurrent(kTab, id));
  // The removal is saved after the usual 800 ms delay, and the snapshot no longer has the closed
  // tab.
  timers_.advance(800ms);
  ASSERT_EQ(saves_.size(), 1u);
  EXPECT_EQ(saves_[0].keys(), QStringList({"tab-2"}));
}

TEST_F(TabAiNotifierTest, DisposeStopsAllWorkSavesOnceAndIgnoresLaterChanges) {
  int aborted = 0;
  const int one = ai_.beginRequest(kTab, QStringLiteral("Q1"));
  ai_.setAbortHandler(
      kTab, [&] { ++aborted; }, one);
  const int two = ai_.beginRequest(QStringLiteral("tab-2"), QStringLiteral("Q2"));
  ai_.setAbortHandler(
      QStringLiteral("tab-2"), [&] { ++aborted; }, two);
  // Taken after both questions were saved, so that dispose can be shown to add exactly one save.
  const std::size_t asked = saves_.size();
  ai_.dispose();
  EXPECT_EQ(aborted, 2);
  ASSERT_EQ(saves_.size(), asked + 1);
  EXPECT_FALSE(ai_.isRequestCurrent(kTab, one));

  // After dispose a new request adds no turns: the conversation keeps its two, and neither the
  // flush nor the passing time saves again.
  ai_.beginRequest(kTab, QStringLiteral("after"));
  ai_.flushPersist();
  timers_.advance(2s);
  EXPECT_EQ(saves_.size(), asked + 1);
  EXPECT_EQ(contents(conversation()).last(), QStringLiteral("assistant:"));
  EXPECT_EQ(conversation().turns.size(), 2);
}

}  // namespace
