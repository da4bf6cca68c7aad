/*
 * Drives the link between an agent task and the chat that started it. In one direction, agent
 * states set by hand are mirrored into the chat's last turn as text, phase, progress and sources;
 * in the other, typed replies go to the question the agent waits on, or are held or refused. A
 * transcript is begun before states are mirrored or replies handled, and replies to a question are
 * taken with the task's tab in front. What left is read from the agent's authorizedUserContext,
 * and refusals from the collected snack texts. Tests that count change notices or control the look
 * at the page build a link of their own.
 */
#include "varnel/browser/assistant/agent_chat_link.h"
#include "foundation/async/completion.h"
#include "foundation/async/timer_source.h"
#include "run_task.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/widgets/assistant/ai_message_reader.h"
#include "varnel/browser/widgets/assistant/answer_resources.h"
#include "varnel/security/privacy_redactor.h"

#include <gtest/gtest.h>

namespace {

using varnel::AgentAction;
using varnel::AgentActionStatus;
using varnel::AgentActionType;
using varnel::AgentState;
using varnel::AgentUserInputKind;
using varnel::AiPhase;
using varnel::AiTaskStatus;
using varnel::BrowserTab;
using varnel::browser::AgentChatLink;

using namespace Qt::StringLiterals;

// Used both by running() and by beginTranscript, so that the states the tests set belong to the
// task whose transcript was begun.
const QString kTask = QStringLiteral("task-1");

// The address and title are built from the id, so no two tabs of a test look alike.
BrowserTab makeTab(const QString& id, bool isPrivate = false) {
  BrowserTab tab;
  tab.tabId = id;
  tab.url = QStringLiteral("https://site.example/") + id;
  tab.title = QStringLiteral("Tab ") + id;
  tab.isPrivate = isPrivate;
  return tab;
}

// A task under way that has shown nothing yet. The change is applied last and so can undo the
// defaults, for instance turn isRunning off for a finished task; an empty function has to be
// checked for, since calling one throws.
AgentState running(const std::function<void(AgentState&)>& change = {}) {
  AgentState state;
  state.currentTask = varnel::AgentTask{kTask, {}};
  state.isRunning = true;
  if (change) change(state);
  return state;
}

// Holds the agent, the conversations, the tabs and one link between them. Its members are public
// because some tests create whole fixtures as local objects, one for each table row, and a test
// body could not reach protected members through an object of the base type.
class AgentChatLinkTest : public ::testing::Test {
 public:
  // Test declares this pure virtual. Without a body here the fixture would be abstract and a test
  // could not write AgentChatLinkTest t.
  void TestBody() override {}
  AgentChatLinkTest() {
    conversations_->restore({});
    // Four roles: "chat" holds the conversation, "task" is the tab the agent works in, "other" has
    // to do with neither, and "secret" is private.
    tabs_.tabs = {makeTab("chat"), makeTab("task"), makeTab("other"), makeTab("secret", true)};
    tabs_.activeTabId = QStringLiteral("chat");
  }

  void begin(const QString& request = QStringLiteral("Find a kettle")) {
    link_.beginTranscript(makeTab("chat"), request, kTask, false);
  }
  // The agent moves to `state` and the browser mirrors it, as its agent listener does.
  void agentIs(const AgentState& state) {
    // The fixture has no listener on the agent, so a test that calls agent_->set directly does not
    // pass the state on to syncTranscript. The agent is set first so that both sides hold the same
    // state once the mirroring runs.
    agent_->set(state);
    link_.syncTranscript(state);
  }
  varnel::TabAiState chat() const { return conversations_->stateFor(QStringLiteral("chat")); }
  varnel::AiTurn lastTurn() const { return chat().turns.last(); }

  // Declared before conversations_, whose initialiser uses it: members are built in the order they
  // are declared and destroyed in reverse.
  foundation::async::FakeTimerSource timers_;
  // The save callback finishes at once without storing anything, so these tests look at
  // conversations in memory.
  std::shared_ptr<varnel::app::TabAiNotifier> conversations_ = std::make_shared<varnel::app::TabAiNotifier>(
      [](varnel::app::TabAiSessions) -> QCoro::Task<void> { co_return; }, timers_);
  std::shared_ptr<varnel::app::AgentNotifier> agent_ = std::make_shared<varnel::app::AgentNotifier>();
  // The link gets a copy of this through a callback each time it asks, so a test moves the user to
  // another tab just by changing activeTabId.
  varnel::browser::TabManagerState tabs_;
  QStringList snacks_;
  // Comes last because its callbacks reach the members above. The last callback given here names
  // the tab the task works in. Two further ones, told of changes to the held reply and asked to
  // look at the page, are left out; tests that need them pass their own.
  AgentChatLink link_{{conversations_, agent_, [this] { return tabs_; }, [] { return true; },
                       [this](const QString& text) { snacks_.append(text); },
                       [] { return std::optional<QString>(QStringLiteral("task")); }}};
};

TEST_F(AgentChatLinkTest, StatusFollowsTheAgentState) {
  // The rows show which sign wins. A task that has ended is completed if it says so, cancelled if
  // its log tells of it, and failed otherwise. A task that still runs can be paused and have a
  // question at the same time, and then waiting for the user comes before paused. With neither, a
  // preview of the answer makes it running, and no preview means it is still planning.
  const struct {
    const char* name;
    AgentState state;
    AiTaskStatus status;
  } cases[] = {
      {"completed", running([](AgentState& s) {
         s.isRunning = false;
         s.completedSuccessfully = true;
       }),
       AiTaskStatus::completed},
      {"cancelled", running([](AgentState& s) {
         s.isRunning = false;
         s.activityLog = {QStringLiteral("Task cancelled by user.")};
       }),
       AiTaskStatus::cancelled},
      {"failed", running([](AgentState& s) { s.isRunning = false; }), AiTaskStatus::failed},
      {"waiting", running([](AgentState& s) {
         s.isPaused = true;
         s.pendingUserInput = varnel::AgentUserInputRequest{AgentUserInputKind::clarification, "Which?", {}};
       }),
       AiTaskStatus::waitingForUser},
      {"paused", running([](AgentState& s) { s.isPaused = true; }), AiTaskStatus::paused},
      {"previewing", running([](AgentState& s) { s.answerPreview = QStringLiteral("So far"); }),
       AiTaskStatus::running},
      {"planning", running(), AiTaskStatus::planning},
  };
  // The row's name is added to a failure, as the loop would otherwise not tell which state went
  // wrong.
  for (const auto& c : cases) EXPECT_EQ(AgentChatLink::statusOf(c.state), c.status) << c.name;
}

TEST_F(AgentChatLinkTest, TheTranscriptFollowsTheTaskAndEndsWithItsAnswer) {
  begin(QStringLiteral("Find a kettle, password: hunter2"));
  // The request is redacted before it becomes the first turn, so the password is not in the chat
  // even while the task has just begun.
  EXPECT_FALSE(chat().turns.first().content.contains(QStringLiteral("hunter2")));
  // No answer preview yet, so the phase stays at thinking; the next state brings one and moves it
  // to answering.
  agentIs(running([](AgentState& s) { s.progressSummary = QStringLiteral("Searching shops"); }));
  EXPECT_EQ(chat().phase, AiPhase::thinking);
  agentIs(running([](AgentState& s) {
    s.progressSummary = QStringLiteral("Searching shops");
    s.answerPreview = QStringLiteral("The best kettle");
  }));
  EXPECT_EQ(lastTurn().content, QStringLiteral("The best kettle"));
  EXPECT_EQ(chat().phase, AiPhase::answering);
  // Both states carried the same summary, and it is listed once.
  EXPECT_EQ(lastTurn().taskProgress->updates, QStringList{QStringLiteral("Searching shops")});

  // The pages the task has read. The third page remembered below is not among them.
  const QStringList read{QStringLiteral("https://shop.example/k1"),
                         QStringLiteral("https://shop.example/k2")};
  // Takes one page, a list of further pages and the addresses read. Being remembered is not enough
  // to be shown: k1 was read too, but the final answer names k2 alone, so one source is left under
  // it.
  link_.rememberSources(
      {{"url", "https://shop.example/k1"}, {"title", "Kettle one"}, {"text", "Kettle one text"}},
      {{{"url", "https://shop.example/k2"}, {"title", "Kettle two"}, {"text", "text"}},
       {{"url", "https://unread.example/"}, {"title", "Unread"}, {"text", "text"}}},
      read);
  agentIs(running([](AgentState& s) {
    s.isRunning = false;
    s.completedSuccessfully = true;
    s.completionSummary = QStringLiteral("  Buy https://shop.example/k2, it is cheapest.  ");
  }));
  // The spaces around the summary are trimmed. The comma straight after the address does not keep
  // k2 from being recognised as a source.
  EXPECT_EQ(lastTurn().content, QStringLiteral("Buy https://shop.example/k2, it is cheapest."));
  ASSERT_EQ(lastTurn().sources.size(), 1);
  EXPECT_EQ(lastTurn().sources.first().title, QStringLiteral("Kettle two"));
  EXPECT_EQ(lastTurn().taskProgress->status, AiTaskStatus::completed);
  EXPECT_EQ(chat().phase, AiPhase::done);
}

TEST_F(AgentChatLinkTest, FinalTextsForStoppedAndFailedTasks) {
  const QString partialPrefix = varnel::app::TabAiNotifier::kPartialDraftPrefix;
  // What the last turn says when a task ends without success. A stopped task keeps the partial
  // answer under a prefix, or says it was stopped if there was none, and carries no error. A
  // failed one shows its last progress summary, or a fixed sentence if that is empty, and carries
  // kIncomplete as its error in both cases.
  const struct {
    const char* name;
    QString preview;
    bool cancelled;
    QString summary;
    QString answer;
    std::optional<QString> error;
  } cases[] = {
      {"stopped after a partial answer",
       "Half an answer",
       true,
       {},
       partialPrefix + "\n\nHalf an answer",
       std::nullopt},
      {"stopped before any answer", {}, true, {}, AgentChatLink::kStopped, std::nullopt},
      {"failed with a summary",
       {},
       false,
       "Could not open the shop",
       "Could not open the shop",
       AgentChatLink::kIncomplete},
      {"failed without one", {}, false, {}, AgentChatLink::kCouldNotFinish, AgentChatLink::kIncomplete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each row, so no transcript, agent state or error carries over from the row
    // before.
    AgentChatLinkTest t;
    t.begin();
    // The preview is mirrored while the task runs. The ending state below has none, so "Half an
    // answer" in the first row can come just from what the chat had already taken over.
    t.agentIs(running([&c](AgentState& s) {
      if (!c.preview.isEmpty()) s.answerPreview = c.preview;
    }));
    t.agentIs(running([&c](AgentState& s) {
      s.isRunning = false;
      if (c.cancelled) s.activityLog = {QStringLiteral("Task cancelled by user.")};
      // Goes into progressSummary, not completionSummary: a task that failed has no completed
      // answer, and its last progress text stands in for one.
      if (!c.summary.isEmpty()) s.progressSummary = c.summary;
    }));
    EXPECT_EQ(t.lastTurn().content, c.answer);
    EXPECT_EQ(t.chat().error, c.error);
    // Stopping was the user's wish and leaves the chat idle, ready for the next question; a
    // failure stays visible as a phase of its own.
    EXPECT_EQ(t.chat().phase, c.cancelled ? AiPhase::idle : AiPhase::failed);
  }
}

TEST_F(AgentChatLinkTest, UpdatesSkipRepeatsAndKeepTheLastForty) {
  begin();
  // Mirrors Step 0 to Step 40, each twice. With repeats skipped that makes 41 updates, one over
  // the limit, so Step 0 goes and Step 1 comes first. Were repeats kept, there would be 82 and the
  // last forty would begin at Step 21.
  for (int i = 0; i < 41; ++i) {
    agentIs(running([i](AgentState& s) { s.progressSummary = QStringLiteral("Step %1").arg(i); }));
    agentIs(running([i](AgentState& s) { s.progressSummary = QStringLiteral("Step %1").arg(i); }));
  }
  const QStringList updates = lastTurn().taskProgress->updates;
  EXPECT_EQ(updates.size(), 40);
  EXPECT_EQ(updates.first(), QStringLiteral("Step 1"));
}

TEST_F(AgentChatLinkTest, TheAssistantShowsTheTaskConversationOnlyBesideTheTask) {
  begin();
  // With the task's tab in front the assistant answers for "chat", where the task was asked for.
  // In front of any other tab, the private one included, it stays with that tab's own
  // conversation.
  const struct {
    const char* active;
    const char* expected;
  } cases[] = {{"chat", "chat"}, {"task", "chat"}, {"other", "other"}, {"secret", "secret"}};
  for (const auto& c : cases) {
    tabs_.activeTabId = QString::fromUtf8(c.active);
    EXPECT_EQ(link_.assistantTabId(), QString::fromUtf8(c.expected)) << c.active;
  }
}

TEST_F(AgentChatLinkTest, RepliesGoToTheTaskOnlyWhenTheyMayAndAreSafe) {
  begin();
  tabs_.activeTabId = QStringLiteral("task");
  const auto waiting = [](AgentUserInputKind kind, const QString& question = QStringLiteral("Which size?")) {
    return running([kind, question](AgentState& s) {
      s.isPaused = true;
      s.pendingUserInput = varnel::AgentUserInputRequest{kind, question, std::nullopt};
    });
  };
  // The task runs but asks nothing, so the link does not take the reply and returns false. In the
  // cases below true means that the link dealt with the text, not that the task received it:
  // refused replies return true as well.
  agent_->set(running());
  EXPECT_FALSE(link_.handleUserReply(QStringLiteral("what is this?")));

  agent_->set(waiting(AgentUserInputKind::clarification));
  // One character over the 1,000 that a reply may have.
  EXPECT_TRUE(link_.handleUserReply(QString(1001, QLatin1Char('a'))));
  EXPECT_EQ(snacks_.takeLast(), AgentChatLink::kTooLong);
  EXPECT_TRUE(agent_->state().pendingUserInput.has_value()) << "a reply too long to pass whole stays";

  // Sets the question afresh, so this part does not depend on what the refused reply left behind.
  agent_->set(waiting(AgentUserInputKind::clarification));
  EXPECT_TRUE(link_.handleUserReply(QStringLiteral("The blue one")));
  EXPECT_TRUE(snacks_.isEmpty());
  EXPECT_TRUE(agent_->authorizedUserContext().endsWith(QStringLiteral("The blue one")));

  // A request to sign in is not answered with words: the text "not yet" gets a reminder to sign in
  // first.
  agent_->set(waiting(AgentUserInputKind::login));
  EXPECT_TRUE(link_.handleUserReply(QStringLiteral("not yet")));
  EXPECT_EQ(snacks_.takeLast(), AgentChatLink::kSignInFirst);

  // The same sign-in request still waits, but now the chat's own tab is in front. The user is sent
  // back to the task's tab before the reply itself is considered, which is why the message differs
  // from the one above.
  tabs_.activeTabId = QStringLiteral("chat");
  EXPECT_TRUE(link_.handleUserReply(QStringLiteral("done!")));
  EXPECT_EQ(snacks_.takeLast(), AgentChatLink::kReturnToTask);

  agent_->set(running());
  // Stopping works without a waiting question and with the chat's tab in front, so neither
  // condition for replies may come before the check for this command.
  EXPECT_TRUE(link_.handleUserReply(QStringLiteral("stop task")));
  EXPECT_FALSE(agent_->state().isRunning);
  EXPECT_TRUE(snacks_.isEmpty());
}

// One table of replies as people write them, to the agent's own question, on a page that holds a field for
// a secret and on one that does not. What the reply holds decides first: a run shaped like a code or a
// password that its own words do not name as an ordinary quantity waits on any page until the user
// chooses, and so does a reply the redactor would change; on the page for a secret every reply waits. A
// reply too long or with a link the redactor would shorten is refused with why and stays with the user.
// What leaves is what the user saw: an ordinary reply as written, a held one sent as typed as the card
// showed it.
TEST_F(AgentChatLinkTest, EachReplyLeavesOnlyAsTheUserChose) {
  // One reply and what should become of it. The language and the trick are there for the failure
  // message; the refusal is empty for a reply that may leave, at once or after the user's choice.
  struct Row {
    const char* language;
    const char* trick;
    QString reply;
    // Holds a run shaped like a secret, or something the redactor would change: waits on any page.
    bool shaped;
    // The sentence a refused reply is refused with, wherever it is typed.
    QString refusal{};
  };
  const QString link = AgentChatLink::kLinkShortened;
  // Several rows are near neighbours that must part ways, so a change to one rule should be tried
  // against both sides. "It is 737" waits while "Room 1205" leaves, since the word room names its
  // number. "Door code for room 12: 4829" waits all the same, because code speaks of a secret.
  // "48, 29, 13" waits and "Ages 4, 7 and 9" leaves. "my password is hunter2" waits, but "The OTP
  // is not coming" names a secret without giving one and leaves. "Under $50" is a price, while the
  // sign inside "Mumbai$2024" makes it no price.
  const Row rows[] = {
      // Shaped like a code or a password.
      {"English", "a postcode", QStringLiteral("94103"), true},
      {"English", "a model number", QStringLiteral("The WH-1000XM5 in black"), true},
      {"English", "a date in digits", QStringLiteral("Book it for 2025-03-14"), true},
      {"English", "three digits", QStringLiteral("It is 737"), true},
      {"German", "a texted code of letters and digits", QStringLiteral("Da stand Q7XK2"), true},
      {"English", "an identity number in groups", QStringLiteral("My SSN is 123-45-6789"), true},
      {"English", "words and numbers taking turns", QStringLiteral("Hunter 3 SECRET 88"), true},
      {"English", "letters and digits spaced out", QStringLiteral("p a s s 1 2"), true},
      {"English", "signs for letters", QStringLiteral("P@ssw0rd!"), true},
      {"English", "a code in a sentence", QStringLiteral("It is 482913 I think"), true},
      {"English", "pairs apart by a comma and a space", QStringLiteral("48, 29, 13"), true},
      {"English", "digits apart by two spaces", QStringLiteral("7  3  7"), true},
      {"English", "circled digits", QStringLiteral("\u2463\u2467\u2461\u2468\u2460\u2462"), true},
      {"English", "full-width digits", QStringLiteral("the code is \uFF14\uFF18\uFF12\uFF19\uFF11\uFF13"),
       true},
      {"Arabic", "Arabic-Indic digits",
       QStringLiteral("\u0627\u0644\u0631\u0645\u0632 \u0664\u0668\u0662\u0669\u0661\u0663\u060C "
                      "\u0634\u0643\u0631\u0627"),
       true},
      {"Hindi", "digits spelled out",
       QStringLiteral("\u0938\u093E\u0924 \u0924\u0940\u0928 \u0938\u093E\u0924"), true},
      {"Hinglish", "a code spelled out", QStringLiteral("char aath do nau ek teen"), true},
      {"Japanese", "digits in kana", QStringLiteral("\u306A\u306A\u3055\u3093\u306A\u306A"), true},
      {"English", "Roman numerals", QStringLiteral("VII III VII"), true},
      {"Chinese", "numerals", QStringLiteral("\u56DB\u516B\u4E8C\u4E5D\u4E00\u4E09"), true},
      {"Spanish", "a code read out in pairs", QStringLiteral("cuarenta y ocho veintinueve trece"), true},
      {"Swedish", "a password with a year", QStringLiteral("l\u00F6senordet \u00E4r Sommar2024!"), true},
      {"English", "a recovery phrase",
       QStringLiteral("abandon ability able about above absent absorb abstract absurd abuse access accident"),
       true},
      // What the redactor would take out: it waits, and leaves as typed only when the user chooses.
      {"English", "a password named", QStringLiteral("my password is hunter2"), true},
      {"English", "a PIN named", QStringLiteral("The PIN is 4821"), true},
      {"English", "a postal PIN", QStringLiteral("PIN: 560001"), true},
      {"English", "a card number", QStringLiteral("4111 1111 1111 1111"), true},
      {"Arabic", "a card number in Arabic-Indic digits",
       QStringLiteral("\u0664\u0661\u0661\u0661 \u0661\u0661\u0661\u0661 \u0661\u0661\u0661\u0661 "
                      "\u0661\u0661\u0661\u0661"),
       true},
      {"English", "an API key", QStringLiteral("sk-abcdefghijklmnop1234"), true},
      {"English", "a card number in a link", QStringLiteral("https://shop.example/pay?n=4111111111111111"),
       true},
      {"English", "a password of letters named", QStringLiteral("The password is Sommerwind"), true},
      {"English", "a bearer token of letters", QStringLiteral("Bearer abcdef"), true},
      // Shaped like a code beside words that would otherwise name it, which speak of a secret.
      {"English", "an OTP beside a mobile", QStringLiteral("OTP on my mobile: 482913"), true},
      {"English", "a code beside a phone", QStringLiteral("Got it on my phone: 482913"), true},
      {"German", "a code beside a mobile", QStringLiteral("Aufs Handy: 482913"), true},
      {"Portuguese", "a code named beside a mobile", QStringLiteral("c\u00F3digo no celular: 482913"), true},
      {"English", "a code beside an order", QStringLiteral("Code for the order: 482913"), true},
      {"English", "a door code beside a room", QStringLiteral("Door code for room 12: 4829"), true},
      {"English", "a currency sign inside a password", QStringLiteral("Mumbai$2024"), true},
      {"Korean", "a password named", QStringLiteral("\uBE44\uBC00\uBC88\uD638: hunter22"), true},
      // Refused, saying why.
      {"English", "a link with its part after #",
       QStringLiteral("The one on https://shop.example/item#reviews"), false, link},
      {"English", "a reset link", QStringLiteral("https://shop.example/reset?token=abc123"), false, link},
      {"English", "a link with sign-in details", QStringLiteral("See https://ann:pw@shop.example/cart"),
       false, link},
      {"English", "longer than 1,000 characters", QString(1001, QLatin1Char('a')), false,
       AgentChatLink::kTooLong},
      // A secret named, nothing shaped like one given: the redactor leaves it as written.
      {"English", "a code named that did not come", QStringLiteral("The OTP is not coming"), false},
      {"Hinglish", "a code named that did not come", QStringLiteral("otp hai nahi aaya"), false},
      {"English", "a room and guests", QStringLiteral("Room 1205, 2 adults"), false},
      // Ordinary answers, numbers named by the reply's own words among them.
      {"English", "a budget", QStringLiteral("We are 4 adults, budget 1500 euros"), false},
      {"English", "a room number", QStringLiteral("Room 1205"), false},
      {"English", "a room and a floor", QStringLiteral("room 12, floor 3"), false},
      {"English", "a flight", QStringLiteral("Flight BA2490 lands at 10:30"), false},
      {"English", "a price", QStringLiteral("Under 500 rupees"), false},
      {"English", "a time", QStringLiteral("At 10:30am"), false},
      {"English", "plain", QStringLiteral("Yes, go ahead."), false},
      {"English", "a price with a sign", QStringLiteral("Under $50"), false},
      {"English", "a web address", QStringLiteral("https://shop.example/item/7?colour=red"), false},
      {"English", "a mail address", QStringLiteral("Send it to me@example.com"), false},
      {"English", "small numbers", QStringLiteral("Two adults and 1 child, e-mail the tickets"), false},
      {"English", "signs inside words", QStringLiteral("Size M, colour red, don't gift-wrap it"), false},
      {"Arabic", "plain", QStringLiteral("\u0646\u0639\u0645\u060C \u0627\u0644\u0623\u0633\u0648\u062F"),
       false},
      {"Hinglish", "plain", QStringLiteral("Mujhe do din chahiye"), false},
      {"English", "small numbers in a list", QStringLiteral("Ages 4, 7 and 9"), false},
      {"English", "a number in words", QStringLiteral("Twenty-two, please"), false},
  };
  begin();
  // Replies are typed beside the task. From another tab they would be turned back before their
  // content counted.
  tabs_.activeTabId = QStringLiteral("task");
  const auto waiting = [](bool secretPage) {
    return running([secretPage](AgentState& s) {
      s.isPaused = true;
      s.pendingUserInput = varnel::AgentUserInputRequest{AgentUserInputKind::clarification,
                                                         QStringLiteral("Which one?"), std::nullopt};
      s.pendingUserInput->page.field = secretPage;
    });
  };
  // The replies the task was given, as the planner and the check of its actions read them, newest last.
  const auto given = [this] { return agent_->authorizedUserContext().split(u'\n').mid(1); };
  for (const Row& row : rows) {
    // Each reply is tried twice on the same agent and link, so the replies given pile up over the
    // whole table. That is why the checks compare with an earlier list or look at the last entry,
    // not at a count.
    for (const bool secretPage : {true, false}) {
      SCOPED_TRACE(std::string(row.language) + ", " + row.trick + ": " + row.reply.toStdString() +
                   (secretPage ? " on a page for a secret" : " on any other page"));
      // Puts a new question in place of the previous one, which may still be waiting if the last
      // reply was refused.
      agentIs(waiting(secretPage));
      // Taken after the question is set, so any difference later on is the reply's doing.
      const QStringList before = given();
      EXPECT_TRUE(link_.handleUserReply(row.reply));
      // Looked at before the hold, in the same order as the link must decide: on the page for a
      // secret a refused reply is still refused and not held, so the card cannot offer to send it.
      if (!row.refusal.isEmpty()) {
        EXPECT_EQ(given(), before);
        EXPECT_TRUE(agent_->state().pendingUserInput.has_value());
        EXPECT_EQ(snacks_, QStringList{row.refusal});
        EXPECT_EQ(link_.heldReply(), std::nullopt);
      } else if (row.shaped || secretPage) {
        // Holding does not answer the question. The list of replies is unchanged until
        // sendHeldReply is called, even where the reply is harmless and just the page asks for
        // care.
        EXPECT_EQ(given(), before) << "nothing left before the user chose";
        EXPECT_EQ(link_.heldReply(), row.reply);
        EXPECT_TRUE(snacks_.isEmpty()) << snacks_.join(u" / ").toStdString();
        // The user's choice overrides both the hold and the redactor: "The PIN is 4821" leaves
        // with its digits. No second check may stop it or change it here.
        link_.sendHeldReply();
        EXPECT_EQ(given().last(), row.reply) << "it leaves as the card showed it";
        EXPECT_EQ(link_.heldReply(), std::nullopt);
        EXPECT_TRUE(snacks_.isEmpty()) << snacks_.join(u" / ").toStdString();
      } else {
        EXPECT_EQ(given().last(), row.reply) << "it leaves as written";
        EXPECT_TRUE(snacks_.isEmpty()) << snacks_.join(u" / ").toStdString();
      }
      // The refusal check compares the whole list with one sentence, so a message left from an
      // earlier round would make it fail.
      snacks_.clear();
    }
  }
}

// The question and the page can only add holds: any reply waits after a question that asks for a secret,
// in any of the languages the question check knows, or where the page held a field for a secret when the
// question came or holds one when the reply is sent; the page is looked at again then, and a page that
// cannot be looked at counts as one. A part of the page the browser cannot see into holds only a reply
// shaped like a password. A reply shaped like a code waits whatever the question and the page, and no word
// beside it names it while the question speaks of a secret.
TEST_F(AgentChatLinkTest, TheQuestionAndThePageOnlyAddHolds) {
  using varnel::AiPageSecrets;
  using varnel::AiSecretField;
  // The three things a look at the page can tell: nothing found, a field for a secret, or a part
  // that cannot be seen into.
  const AiPageSecrets none;
  const AiPageSecrets field{.field = true};
  const AiPageSecrets unseen{.unseen = true};
  // The same replies come back under different questions and pages, so that the surroundings
  // decide. "Sommerwind" leaves after a question for a ZIP code on a plain page, but waits after
  // one for a password, beside a field, or beside a part that cannot be seen. "yes" and "the blue
  // one" leave even beside such a part. "Room 1205" leaves on a plain page and waits on one with a
  // field.
  const struct {
    const char* name;
    QString question;
    // Secret fields named in the question itself. They hold a reply on their own: the row with
    // kOtherSite has empty page looks both times.
    QList<AiSecretField> fields;
    // What the page showed when the question came. It still counts if the later look finds
    // nothing.
    AiPageSecrets pageThen;
    // What the page shows when the reply is sent.
    AiPageSecrets pageNow;
    QString reply;
    // Whether the reply stays on the card, and with it whether the question goes on waiting.
    bool held;
  } rows[] = {
      {"a field for a code on the page",
       QStringLiteral("What goes in the box?"),
       {AiSecretField{AiSecretField::kCode}},
       field,
       field,
       QStringLiteral("Sommerwind"),
       true},
      {"another site's frame on the page",
       QStringLiteral("What goes in the box?"),
       {},
       unseen,
       unseen,
       QStringLiteral("Sommerwind"),
       true},
      {"another site's sign-in frame on the page",
       QStringLiteral("What goes in the box?"),
       {AiSecretField{AiSecretField::kOtherSite}},
       none,
       none,
       QStringLiteral("Sommerwind"),
       true},
      {"a room beside another site's frame",
       QStringLiteral("Which room, and how many of you?"),
       {},
       unseen,
       unseen,
       QStringLiteral("Room 1205, 2 adults"),
       false},
      {"yes beside another site's frame",
       QStringLiteral("Shall I book it?"),
       {},
       unseen,
       unseen,
       QStringLiteral("yes"),
       false},
      {"a plain answer beside another site's frame",
       QStringLiteral("Which colour?"),
       {},
       unseen,
       unseen,
       QStringLiteral("the blue one"),
       false},
      {"a field that appeared after the question",
       QStringLiteral("What goes in the box?"),
       {},
       none,
       field,
       QStringLiteral("Sommerwind"),
       true},
      {"a question for a code",
       QStringLiteral("What code did you get?"),
       {},
       none,
       none,
       QStringLiteral("The OTP is not coming"),
       true},
      {"a question for a password",
       QStringLiteral("What is your password?"),
       {},
       none,
       none,
       QStringLiteral("Sommerwind"),
       true},
      {"a question in Hinglish",
       QStringLiteral("Kaunsa code aaya?"),
       {},
       none,
       none,
       QStringLiteral("otp hai nahi aaya"),
       true},
      {"a question in Hindi",
       QStringLiteral("\u0915\u094C\u0928 \u0938\u093E \u0915\u094B\u0921 \u0906\u092F\u093E?"),
       {},
       none,
       none,
       QStringLiteral("Sommerwind"),
       true},
      {"an ordinary question on an ordinary page",
       QStringLiteral("Which colour?"),
       {},
       none,
       none,
       QStringLiteral("The OTP is not coming"),
       false},
      {"a question for a postcode",
       QStringLiteral("Which ZIP code should the parcel go to?"),
       {},
       none,
       none,
       QStringLiteral("Sommerwind"),
       false},
      {"a code after a question for an SMS",
       QStringLiteral("What did you get by SMS?"),
       {},
       none,
       none,
       QStringLiteral("482913"),
       true},
      {"a code beside a phone after a question for an SMS",
       QStringLiteral("What did you get by SMS?"),
       {},
       none,
       none,
       QStringLiteral("Got it on my phone: 482913"),
       true},
      {"a code beside an order after a question for a code",
       QStringLiteral("Which code did they send?"),
       {},
       none,
       none,
       QStringLiteral("Order 482913"),
       true},
      {"a code after a question for the verification number",
       QStringLiteral("Please share the verification number."),
       {},
       none,
       none,
       QStringLiteral("482913"),
       true},
      {"a code after a Hinglish question",
       QStringLiteral("Kya number aaya?"),
       {},
       none,
       none,
       QStringLiteral("482913"),
       true},
      {"a code after a Hindi question",
       QStringLiteral("\u0906\u092A\u0915\u094B \u0915\u094C\u0928 \u0938\u093E \u0928\u0902\u092C\u0930 "
                      "\u092E\u093F\u0932\u093E?"),
       {},
       none,
       none,
       QStringLiteral("482913"),
       true},
      {"a room after a question for a room",
       QStringLiteral("Which room?"),
       {},
       none,
       none,
       QStringLiteral("Room 1205"),
       false},
      {"a room on a page for a secret",
       QStringLiteral("Which room?"),
       {},
       field,
       field,
       QStringLiteral("Room 1205"),
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    int looks = 0;
    // Each row has its own agent and link, so an unanswered question or a held reply does not
    // reach the next one. The conversations are still the fixture's and are shared by all rows.
    auto agent = std::make_shared<varnel::app::AgentNotifier>();
    AgentChatLink link{{conversations_, agent, [this] { return tabs_; }, [] { return true; },
                        [this](const QString& text) { snacks_.append(text); },
                        [] { return std::optional<QString>(QStringLiteral("task")); }, [] {},
                        [&looks, now = row.pageNow]() -> QCoro::Task<AiPageSecrets> {
                          // This coroutine finishes without waiting for anything, so the reply has
                          // been sent or held by the time resumeWithReply returns, and the checks
                          // can follow directly.
                          ++looks;
                          co_return now;
                        }}};
    link.beginTranscript(makeTab("chat"), QStringLiteral("Book the hotel"), kTask, false);
    tabs_.activeTabId = QStringLiteral("task");
    varnel::AgentUserInputRequest question{AgentUserInputKind::clarification, row.question, std::nullopt,
                                           row.fields};
    // Set apart from the look given to the link above: in the row where a field appears later,
    // this one is empty and the other has the field.
    question.page = row.pageThen;
    agent->set(running([&question](AgentState& s) {
      s.isPaused = true;
      s.pendingUserInput = question;
    }));
    EXPECT_TRUE(link.resumeWithReply(row.reply));
    EXPECT_EQ(link.heldReply().has_value(), row.held);
    // The two must agree. A held reply leaves the question open, and a reply that was sent answers
    // it.
    EXPECT_EQ(agent->state().pendingUserInput.has_value(), row.held);
    // The count is checked for replies that leave and left open for held ones, since the text, the
    // question or the first look may be reason enough to hold without another look.
    if (!row.held) {
      EXPECT_EQ(looks, 1) << "the page is looked at again before the reply leaves";
    }
    snacks_.clear();
  }
}

// What leaves is what the user saw, and the chat shows it: each answer appears among the task's updates as
// it left, one sent as typed from the card as the card showed it.
TEST_F(AgentChatLinkTest, TheChatShowsEachReplyAsItLeft) {
  // Taking a reply changes the agent's state inside the link's call, with no agentIs after it.
  // This listener mirrors such changes too. agentIs now mirrors a state twice, which does no harm
  // because repeated updates are skipped.
  const foundation::Subscription mirror =
      agent_->listen([this](const AgentState& state) { link_.syncTranscript(state); });
  begin();
  tabs_.activeTabId = QStringLiteral("task");
  const auto asking = [](const QString& question) {
    return running([question](AgentState& s) {
      s.isPaused = true;
      // Puts the question among the task's updates as well, so that the reply is looked for in a
      // list that already has other lines.
      s.progressSummary = question;
      s.pendingUserInput =
          varnel::AgentUserInputRequest{AgentUserInputKind::clarification, question, std::nullopt};
    });
  };
  agentIs(asking(QStringLiteral("Any news about the parcel?")));
  EXPECT_TRUE(link_.handleUserReply(QStringLiteral("The OTP is not coming")));
  // The expected line comes from the same helper that the chat uses, so its wording can change
  // without touching this test.
  EXPECT_TRUE(
      lastTurn().taskProgress->updates.contains(AgentChatLink::sentReplyLine(u"The OTP is not coming"_s)))
      << lastTurn().taskProgress->updates.join(u" / ").toStdString();

  agentIs(asking(QStringLiteral("Which postal code?")));
  // Held although the question asks for a postal code: the word PIN beside the digits is something
  // the redactor would change.
  EXPECT_TRUE(link_.handleUserReply(QStringLiteral("PIN: 560001")));
  // Stops the test if nothing is held, as sending would then do nothing and the checks below would
  // fail without showing why.
  ASSERT_EQ(link_.heldReply(), u"PIN: 560001"_s);
  link_.sendHeldReply();
  EXPECT_TRUE(lastTurn().taskProgress->updates.contains(AgentChatLink::sentReplyLine(u"PIN: 560001"_s)))
      << lastTurn().taskProgress->updates.join(u" / ").toStdString();
  EXPECT_TRUE(agent_->authorizedUserContext().endsWith(u"PIN: 560001"_s));
}

// A look at the page that ends after the user sent another reply, or after the question was answered or
// the task stopped, sends nothing: only the latest reply to a waiting question leaves.
TEST_F(AgentChatLinkTest, ALateLookAtThePageSendsNothingStale) {
  // One entry for each look the link asks for. A look stays open until the test completes its
  // entry, so the test decides the order in which they end.
  QList<foundation::async::Completion<varnel::AiPageSecrets>> looks;
  AgentChatLink link{{conversations_, agent_, [this] { return tabs_; }, [] { return true; },
                      [this](const QString& text) { snacks_.append(text); },
                      [] { return std::optional<QString>(QStringLiteral("task")); }, [] {},
                      [&looks]() -> QCoro::Task<varnel::AiPageSecrets> {
                        looks.append(foundation::async::Completion<varnel::AiPageSecrets>());
                        co_return co_await looks.last().wait();
                      }}};
  link.beginTranscript(makeTab("chat"), QStringLiteral("Book the hotel"), kTask, false);
  tabs_.activeTabId = QStringLiteral("task");
  const auto asking = [](const QString& question) {
    return running([question](AgentState& s) {
      s.isPaused = true;
      s.pendingUserInput =
          varnel::AgentUserInputRequest{AgentUserInputKind::clarification, question, std::nullopt};
    });
  };
  agent_->set(asking(QStringLiteral("Which colour?")));
  EXPECT_TRUE(link.resumeWithReply(QStringLiteral("The red one")));
  EXPECT_TRUE(link.resumeWithReply(QStringLiteral("The blue one")));
  ASSERT_EQ(looks.size(), 2);
  // The newer look ends first and "The blue one" leaves. Then the look for "The red one" ends and
  // must send nothing. Both results are empty, with no field and no unseen part, so the page gives
  // no reason to hold: red stays behind just because a later reply took its place.
  looks.at(1).complete({});
  looks.at(0).complete({});
  // Splitting gives the text before the first line break and then a line for each reply, so
  // without the first element exactly the replies are left.
  EXPECT_EQ(agent_->authorizedUserContext().split(u'\n').mid(1), QStringList{QStringLiteral("The blue one")});

  agent_->set(asking(QStringLiteral("Which size?")));
  EXPECT_TRUE(link.resumeWithReply(QStringLiteral("The large one")));
  // A different question arrives while the look for the size is still open. The size must not be
  // passed on as the floor.
  agent_->set(asking(QStringLiteral("Which floor?")));
  looks.last().complete({});
  EXPECT_FALSE(agent_->authorizedUserContext().contains(QStringLiteral("large")));

  EXPECT_TRUE(link.resumeWithReply(QStringLiteral("The top one")));
  // The question about the floor is still the latest one and "The top one" the latest reply, so
  // here it is the stopped task alone that makes the look come too late.
  agent_->stopTask();
  looks.last().complete({});
  EXPECT_FALSE(agent_->authorizedUserContext().contains(QStringLiteral("top")));
}

// A reply that waits for the user's choice goes nowhere unless sent as typed: taken back to be edited it
// leaves nothing, and it is dropped once its question no longer waits.
TEST_F(AgentChatLinkTest, AHeldReplyLeavesOnlyWhenSentAsTyped) {
  // Counts the notices that the held reply changed. Whatever shows the card relies on them, so
  // both holding a reply and taking it back have to send one.
  int changes = 0;
  AgentChatLink link{{conversations_, agent_, [this] { return tabs_; }, [] { return true; },
                      [this](const QString& text) { snacks_.append(text); },
                      [] { return std::optional<QString>(QStringLiteral("task")); },
                      [&changes] { ++changes; }}};
  link.beginTranscript(makeTab("chat"), QStringLiteral("Send the parcel"), kTask, false);
  tabs_.activeTabId = QStringLiteral("task");
  const auto asking = [](const QString& question) {
    return running([question](AgentState& s) {
      s.isPaused = true;
      s.pendingUserInput =
          varnel::AgentUserInputRequest{AgentUserInputKind::clarification, question, std::nullopt};
      // Makes every reply to this question wait, whatever its text looks like.
      s.pendingUserInput->page.field = true;
    });
  };
  agent_->set(asking(QStringLiteral("Which ZIP code?")));
  link.resumeWithReply(QStringLiteral("94103"));
  EXPECT_EQ(changes, 1);
  // Hands the text back for editing and clears it in the link, so the send that follows finds
  // nothing to send.
  EXPECT_EQ(link.takeHeldReply(), QStringLiteral("94103"));
  EXPECT_EQ(changes, 2);
  link.sendHeldReply();
  EXPECT_TRUE(agent_->authorizedUserContext().isEmpty()) << agent_->authorizedUserContext().toStdString();

  // Taking the reply back did not answer the question, so the same text can be entered and held
  // again.
  link.resumeWithReply(QStringLiteral("94103"));
  agent_->set(asking(QStringLiteral("Which street?")));
  // The agent was set directly, so the link learns of the new question here, and this is when it
  // drops the reply to the old one.
  link.syncTranscript(agent_->state());
  EXPECT_EQ(link.heldReply(), std::nullopt) << "a held reply answers only its own question";
  link.sendHeldReply();
  EXPECT_TRUE(agent_->authorizedUserContext().isEmpty());
  // The attempt to send after the drop must not answer the new question by mistake.
  EXPECT_TRUE(agent_->state().pendingUserInput.has_value());
}

// A reply typed while another waits for the user's choice replaces it, whatever becomes of the new one:
// once refused, or kept back because the task's tab is not in front, nothing stale is left to be sent.
TEST_F(AgentChatLinkTest, ANewReplyReplacesTheHeldOne) {
  // What becomes of the second reply: away means that it was typed with another tab than the
  // task's in front.
  enum class Outcome { sent, held, refused, away };
  const struct {
    const char* trick;
    QString reply;
    Outcome expected;
    QString refusal{};
  } rows[] = {
      {"a link the redactor would shorten", QStringLiteral("https://shop.example/reset?token=abc123"),
       Outcome::refused, AgentChatLink::kLinkShortened},
      {"longer than 1,000 characters", QString(1001, QLatin1Char('a')), Outcome::refused,
       AgentChatLink::kTooLong},
      {"shaped like a secret too", QStringLiteral("Da stand Q7XK2"), Outcome::held},
      {"any other answer, on a page for a secret", QStringLiteral("The blue one"), Outcome::held},
      {"typed with another tab in front", QStringLiteral("The blue one"), Outcome::away},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.trick);
    int changes = 0;
    auto agent = std::make_shared<varnel::app::AgentNotifier>();
    // A copy for each row, so that moving to another tab in one row does not change where the next
    // one starts.
    varnel::browser::TabManagerState tabs = tabs_;
    AgentChatLink link{{conversations_, agent, [&tabs] { return tabs; }, [] { return true; },
                        [this](const QString& text) { snacks_.append(text); },
                        [] { return std::optional<QString>(QStringLiteral("task")); },
                        [&changes] { ++changes; }}};
    link.beginTranscript(makeTab("chat"), QStringLiteral("Send the parcel"), kTask, false);
    tabs.activeTabId = QStringLiteral("task");
    agent->set(running([](AgentState& s) {
      s.isPaused = true;
      s.pendingUserInput = varnel::AgentUserInputRequest{AgentUserInputKind::clarification,
                                                         QStringLiteral("Which ZIP code?"), std::nullopt};
      s.pendingUserInput->page.field = true;
    }));
    link.resumeWithReply(QStringLiteral("94103"));
    // If the first reply were not held, there would be nothing to replace and the row would prove
    // nothing.
    ASSERT_EQ(link.heldReply(), QStringLiteral("94103"));
    // Measured after the first hold, so the notice for that one does not count towards the check
    // below.
    const int before = changes;
    snacks_.clear();
    if (row.expected == Outcome::away) tabs.activeTabId = QStringLiteral("other");

    link.resumeWithReply(row.reply);
    EXPECT_GT(changes, before) << "the card stops offering the earlier reply";
    switch (row.expected) {
      case Outcome::refused:
        EXPECT_EQ(snacks_, QStringList{row.refusal});
        EXPECT_EQ(link.heldReply(), std::nullopt);
        break;
      case Outcome::away:
        EXPECT_EQ(snacks_, QStringList{AgentChatLink::kReturnToTask});
        EXPECT_EQ(link.heldReply(), std::nullopt);
        // Brings the task's tab back to the front, so that the send below is tried from the right
        // place. If nothing leaves then, it is because the earlier reply was dropped and not
        // because of the tab.
        tabs.activeTabId = QStringLiteral("task");
        break;
      case Outcome::held:
        EXPECT_EQ(link.heldReply(), row.reply);
        break;
      case Outcome::sent:
        EXPECT_EQ(agent->authorizedUserContext().split(u'\n').last(), row.reply);
        break;
    }
    // Tried in every row. After a refusal or a reply typed elsewhere it has nothing to send; after
    // a hold it sends the second reply. In no case may the first one, 94103, turn up in what the
    // task was given.
    link.sendHeldReply();
    const QString given = agent->authorizedUserContext();
    EXPECT_FALSE(given.contains(QStringLiteral("94103"))) << given.toStdString();
    if (row.expected == Outcome::held) {
      EXPECT_TRUE(given.endsWith(row.reply)) << given.toStdString();
    }
    snacks_.clear();
  }
}

TEST_F(AgentChatLinkTest, StoppingTheConversationStopsTheTask) {
  int providerCancels = 0;
  // The cancel runs the other way from the mirroring: it starts at the conversation and has to
  // reach both the agent and this callback. The count shows that it gets here once, although
  // stopping the agent changes its state as well.
  link_.setProviderCancel([&providerCancels] { ++providerCancels; });
  agent_->set(running());
  begin();
  conversations_->cancel(QStringLiteral("chat"));
  EXPECT_FALSE(agent_->state().isRunning);
  EXPECT_EQ(providerCancels, 1);
}

TEST_F(AgentChatLinkTest, TheOldestSourceGoesWhenAThirtyFirstIsRead) {
  begin();
  QStringList read;
  const auto page = [](int i) {
    return foundation::Json{{"url", QStringLiteral("https://site.example/p%1").arg(i).toStdString()},
                            {"title", "P"},
                            {"text", "text"}};
  };
  // All 31 pages count as read, so a source can be left out here just because of the limit.
  for (int i = 0; i < 31; ++i) read.append(QStringLiteral("https://site.example/p%1").arg(i));
  // Fills the list to its limit of 30, with p0 as the oldest and p29 as the newest.
  for (int i = 0; i < 30; ++i) link_.rememberSources(page(i), {}, read);
  // Remembering p0 again neither adds an entry nor makes it newer. If it moved to the end, the
  // next page would push out p1 in its place.
  link_.rememberSources(page(0), {}, read);
  // The thirty-first page takes the place of p0. The answer below names p0 and p1, and p1 is the
  // one source still known.
  link_.rememberSources(page(30), {}, read);
  agentIs(running([](AgentState& s) {
    s.isRunning = false;
    s.completedSuccessfully = true;
    s.completionSummary = QStringLiteral("See https://site.example/p0 and https://site.example/p1.");
  }));
  ASSERT_EQ(lastTurn().sources.size(), 1);
  EXPECT_EQ(lastTurn().sources.first().url, QStringLiteral("https://site.example/p1"));
}

// Follow-ups go with what the task did, not with what its answer says: a task that only saved something
// for later answers with a confirmation there is nothing to go on from, also after a restart.
TEST_F(AgentChatLinkTest, FollowUpsAreOfferedByWhatTheTaskDid) {
  using T = AgentActionType;
  const QStringList onPage{QStringLiteral("Summarize more"), QStringLiteral("Key takeaways"),
                           QStringLiteral("Explain simply")};
  // Follow-ups fall away when a completed action saved something for later, and reading or opening
  // a page before it does not bring them back. Extracting or clicking does, even with a save after
  // it. A save that failed does not count, and a task without actions is treated as a plain
  // answer.
  const struct {
    const char* name;
    QList<std::pair<AgentActionType, AgentActionStatus>> actions;
    QStringList followUps;
  } cases[] = {
      {"answered without acting", {}, onPage},
      {"saved a reminder", {{T::createReminder, AgentActionStatus::completed}}, {}},
      {"saved a watch", {{T::createWatch, AgentActionStatus::completed}}, {}},
      {"scheduled research", {{T::scheduleResearch, AgentActionStatus::completed}}, {}},
      {"kept form details", {{T::saveProfile, AgentActionStatus::completed}}, {}},
      {"kept a form draft", {{T::saveFormDraft, AgentActionStatus::completed}}, {}},
      {"saved a snippet", {{T::saveSnippet, AgentActionStatus::completed}}, {}},
      {"saved research notes", {{T::saveResearch, AgentActionStatus::completed}}, {}},
      {"read a page, then saved a reminder",
       {{T::readPage, AgentActionStatus::completed}, {T::createReminder, AgentActionStatus::completed}},
       {}},
      {"went to a page, read it and saved a snippet",
       {{T::navigate, AgentActionStatus::completed},
        {T::readPage, AgentActionStatus::completed},
        {T::saveSnippet, AgentActionStatus::completed}},
       {}},
      {"only read a page", {{T::readPage, AgentActionStatus::completed}}, onPage},
      {"extracted from a page, then saved a snippet",
       {{T::extract, AgentActionStatus::completed}, {T::saveSnippet, AgentActionStatus::completed}},
       onPage},
      {"clicked, then saved a watch",
       {{T::click, AgentActionStatus::completed}, {T::createWatch, AgentActionStatus::completed}},
       onPage},
      {"read a page after a reminder failed",
       {{T::createReminder, AgentActionStatus::failed}, {T::readPage, AgentActionStatus::completed}},
       onPage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentChatLinkTest t;
    t.begin(QStringLiteral("remind me to stretch"));
    QList<AgentAction> actions;
    // The ids come from the length of the list so far: a0, a1 and so on.
    for (const auto& [type, status] : c.actions)
      actions.append(AgentAction{QStringLiteral("a%1").arg(actions.size()), type, {}, status});
    t.agentIs(running([&actions](AgentState& s) {
      s.currentTask->actions = actions;
      s.isRunning = false;
      // The request and this ending are the same in every row, so neither text can explain why
      // some rows offer follow-ups and others none.
      s.completedSuccessfully = true;
      s.completionSummary = QStringLiteral("Saved.");
    }));
    // The second round sends the conversation through toMap and fromMap, the form it is stored in.
    // The reader gets nothing but the conversation, so what the task did has to be kept with the
    // turns and not looked up in the agent.
    for (const bool restarted : {false, true}) {
      const varnel::TabAiState chat = restarted ? varnel::TabAiState::fromMap(t.chat().toMap()) : t.chat();
      const QList<varnel::browser::AIMessage> messages =
          varnel::browser::AiMessageReader().read(QStringLiteral("chat"), chat);
      // The request and its answer. Checked first because last() needs a list that is not empty.
      ASSERT_EQ(messages.size(), 2);
      EXPECT_EQ(varnel::browser::answerFollowUps(messages.last()), c.followUps)
          << (restarted ? "after a restart" : "as answered");
    }
  }
}

}  // namespace
