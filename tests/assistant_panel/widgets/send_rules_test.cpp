/*
 * Checks the rules that decide what a send, a retry and the composer's controls do, by calling
 * plain functions with hand-built state and no widgets. planSend and planRetry each return a kind
 * and a text, liveTaskProgress tells whether a conversation's task is the one the agent is working
 * on, and composerView turns a situation into the look and action of the controls. Most cases sit
 * in tables whose rows set just the fields that differ from the defaults, and a loop compares each
 * row with the result.
 */
#include "varnel/browser/widgets/assistant/assistant_send_rules.h"

#include <gtest/gtest.h>

namespace varnel::browser {
namespace {

// The id is fixed at "t1", so a task built here matches an agent whose current task is "t1" and no
// other. A pending input is attached only when a kind is given, which separates a task waiting for
// the user from one that is merely running.
AiTaskProgress task(AiTaskStatus status, std::optional<AiTaskInputKind> input = std::nullopt) {
  AiTaskProgress progress;
  progress.taskId = QStringLiteral("t1");
  progress.status = status;
  if (input) progress.pendingInput = AiTaskInput{*input, QStringLiteral("Which size?")};
  return progress;
}

TEST(SendRules, RoutesEachSendByTheSituation) {
  const auto clarification = task(AiTaskStatus::waitingForUser, AiTaskInputKind::clarification);
  struct Case {
    const char* name;
    SendSituation situation;
    SendKind kind;
    QString text;
  };
  // Text is trimmed before it is used: "  hello  " is sent as "hello", and "   " counts as nothing
  // to send. Web search adds "research: " unless the text already begins with it in any letter
  // case, so "ReSearch: cats" is not prefixed twice. Attachments without text get a stock request,
  // which differs when web search is on. A running agent blocks a send unless the live task awaits
  // clarification and there is text to reply with. Ignored sends carry an empty text even when
  // something was typed.
  const Case cases[] = {
      {"plain question", {.text = QStringLiteral("  hello  ")}, SendKind::ask, QStringLiteral("hello")},
      {"web prefix",
       {.text = QStringLiteral("hello"), .webSearch = true},
       SendKind::ask,
       QStringLiteral("research: hello")},
      {"research kept in any case",
       {.text = QStringLiteral("ReSearch: cats"), .webSearch = true},
       SendKind::ask,
       QStringLiteral("ReSearch: cats")},
      {"attachments only",
       {.attachmentCount = 1},
       SendKind::ask,
       QStringLiteral("Analyze the attached document")},
      {"attachments with web",
       {.attachmentCount = 2, .webSearch = true},
       SendKind::ask,
       QStringLiteral("Summarize attachments with web context")},
      {"nothing to send", {.text = QStringLiteral("   ")}, SendKind::ignore, QString()},
      {"document processing",
       {.text = QStringLiteral("hi"), .processingFile = true},
       SendKind::ignore,
       QString()},
      {"agent mode drops the prefix",
       {.text = QStringLiteral(" book a table "), .webSearch = true, .agentMode = true},
       SendKind::agentTask,
       QStringLiteral("book a table")},
      {"clarification reply",
       {.text = QStringLiteral(" large "), .liveTask = clarification, .agentRunning = true},
       SendKind::taskReply,
       QStringLiteral("large")},
      {"attachments alone never answer a question",
       {.attachmentCount = 1, .liveTask = clarification, .agentRunning = true},
       SendKind::ignore,
       QString()},
      {"agent busy elsewhere",
       {.text = QStringLiteral("hi"), .agentRunning = true},
       SendKind::ignore,
       QString()},
      {"conversation busy",
       {.text = QStringLiteral("hi"), .conversationBusy = true},
       SendKind::ignore,
       QString()},
  };
  for (const Case& c : cases) {
    const SendPlan plan = planSend(c.situation);
    // The row name is printed on failure because the loop gives every row the same source
    // location.
    EXPECT_EQ(plan.kind, c.kind) << c.name;
    EXPECT_EQ(plan.text, c.text) << c.name;
  }
}

TEST(SendRules, LiveTaskIsTheAgentsCurrentUnfinishedLastTurn) {
  AgentState agent;
  // This baseline meets all the conditions at once: a tab, a running agent, a matching task id and
  // an unfinished task in the last turn. Each check below changes one of them on a copy, so a
  // false result can be traced to that single change.
  agent.isRunning = true;
  agent.currentTask = AgentTask{QStringLiteral("t1")};
  TabAiState conversation;
  AiTurn answer{AiTurn::kAssistant, QString(), {}, task(AiTaskStatus::running)};
  conversation.turns = {AiTurn{AiTurn::kUser, QStringLiteral("go")}, answer};
  const auto tab = std::optional<QString>(QStringLiteral("tab"));

  EXPECT_TRUE(liveTaskProgress(tab, agent, conversation));
  EXPECT_FALSE(liveTaskProgress(std::nullopt, agent, conversation));
  AgentState other = agent;
  // The turn still says "t1" and "running", so the differing id alone rules it out.
  other.currentTask = AgentTask{QStringLiteral("t2")};
  EXPECT_FALSE(liveTaskProgress(tab, other, conversation)) << "a restored card of an older task";
  TabAiState ended = conversation;
  // The id remains "t1" and the agent still runs; only the status has changed.
  ended.turns.last().taskProgress = task(AiTaskStatus::completed);
  EXPECT_FALSE(liveTaskProgress(tab, agent, ended));
  AgentState stopped = agent;
  // An unfinished status in the conversation is not enough once the agent itself has stopped.
  stopped.isRunning = false;
  EXPECT_FALSE(liveTaskProgress(tab, stopped, conversation));
}

TEST(SendRules, RetryRepeatsTheNewestQuestionAsWhatItWas) {
  const auto user = [](const char* text) { return AiTurn{AiTurn::kUser, QString::fromUtf8(text)}; };
  const auto answer = [](const char* text) { return AiTurn{AiTurn::kAssistant, QString::fromUtf8(text)}; };
  // The attached progress is what marks this answer as a task's. Its text is the same for every
  // status, so the rules cannot be passing by reading the words.
  const auto taskAnswer = [](AiTaskStatus status) {
    return AiTurn{AiTurn::kAssistant, QStringLiteral("Task stopped."), {}, task(status)};
  };
  struct Case {
    const char* name;
    QList<AiTurn> turns;
    SendKind kind;
    QString text;
  };
  // The kind follows from the answer after the chosen question, not from earlier turns: "why?"
  // comes after a completed task but has a plain answer, so it is asked again as a question. A
  // blank question is passed over together with its answer, so "  " leads back to "book a table"
  // and its task. The text is returned as stored, so " what is new? " keeps the spaces that
  // planSend would trim. Without a question there is nothing to retry.
  const Case cases[] = {
      {"a failed question",
       {user(" what is new? "), answer("")},
       SendKind::ask,
       QStringLiteral(" what is new? ")},
      {"a failed task",
       {user("book a table"), taskAnswer(AiTaskStatus::failed)},
       SendKind::agentTask,
       QStringLiteral("book a table")},
      {"a denied task after a question",
       {user("hello"), answer("Hi."), user("fill the form"), taskAnswer(AiTaskStatus::failed)},
       SendKind::agentTask,
       QStringLiteral("fill the form")},
      {"a question after a task",
       {user("fill the form"), taskAnswer(AiTaskStatus::completed), user("why?"), answer("")},
       SendKind::ask,
       QStringLiteral("why?")},
      {"blank newer questions skipped",
       {user("book a table"), taskAnswer(AiTaskStatus::failed), user("  "), answer("")},
       SendKind::agentTask,
       QStringLiteral("book a table")},
      {"no question", {answer("Welcome.")}, SendKind::ignore, QString()},
  };
  for (const Case& c : cases) {
    const SendPlan plan = planRetry(c.turns);
    EXPECT_EQ(plan.kind, c.kind) << c.name;
    EXPECT_EQ(plan.text, c.text) << c.name;
  }
}

TEST(ComposerRules, ControlsFollowTheSituation) {
  // These three tasks differ in what they want from the user: nothing, a typed reply, or a sign-in
  // on the website. Only the typed reply turns the send button into "Continue task"; the other two
  // leave it as "Stop".
  const auto running = task(AiTaskStatus::running);
  const auto asking = task(AiTaskStatus::waitingForUser, AiTaskInputKind::clarification);
  const auto login = task(AiTaskStatus::waitingForUser, AiTaskInputKind::login);
  struct Case {
    const char* name;
    ComposerSituation situation;
    QString hint;
    // Rows fill these flags by position, so a change of order here would silently shift the
    // meaning of every row.
    bool field, attach, web, mic, stopIcon;
    QString tooltip;
    SendButtonAction action;
  };
  const QString ask = QStringLiteral("Ask anything...");
  // A live task and an agent busy elsewhere differ by liveTask alone: the first offers "Stop", the
  // second leaves the other controls usable but disables sending and says why in the tooltip. The
  // guest limit takes effect at 5 messages, as a count of 4 still allows everything. At the limit
  // the field, attachments and microphone go while web search stays; in agent mode the field stays
  // open but sending is disabled. File processing blocks attaching and sending only. Voice
  // commands bring the microphone back during a live task.
  const Case cases[] = {
      {"idle, empty",
       {},
       ask,
       true,
       true,
       true,
       true,
       false,
       QStringLiteral("Send message"),
       SendButtonAction::disabled},
      {"idle, text",
       {.hasText = true},
       ask,
       true,
       true,
       true,
       true,
       false,
       QStringLiteral("Send message"),
       SendButtonAction::send},
      {"answering",
       {.answering = true, .hasText = true},
       ask,
       true,
       false,
       false,
       false,
       true,
       QStringLiteral("Stop"),
       SendButtonAction::stopAnswer},
      {"live task",
       {.liveTask = running, .agentRunning = true},
       ask,
       true,
       false,
       false,
       false,
       true,
       QStringLiteral("Stop"),
       SendButtonAction::stopTask},
      {"live task, voice commands",
       {.liveTask = running, .agentRunning = true, .voiceCommands = true},
       ask,
       true,
       false,
       false,
       true,
       true,
       QStringLiteral("Stop"),
       SendButtonAction::stopTask},
      {"clarification without text",
       {.liveTask = asking, .agentRunning = true},
       QStringLiteral("Reply to continue your task..."),
       true,
       false,
       false,
       false,
       false,
       QStringLiteral("Continue task"),
       SendButtonAction::disabled},
      {"clarification with text",
       {.liveTask = asking, .agentRunning = true, .hasText = true},
       QStringLiteral("Reply to continue your task..."),
       true,
       false,
       false,
       false,
       false,
       QStringLiteral("Continue task"),
       SendButtonAction::send},
      {"login pending",
       {.liveTask = login, .agentRunning = true, .hasText = true},
       QStringLiteral("Sign in on the website to continue"),
       false,
       false,
       false,
       false,
       true,
       QStringLiteral("Stop"),
       SendButtonAction::stopTask},
      {"agent elsewhere",
       {.agentRunning = true, .hasText = true},
       ask,
       true,
       true,
       true,
       true,
       false,
       QStringLiteral("Finish the browser task before sending a new request"),
       SendButtonAction::disabled},
      {"guest at the limit",
       {.signedIn = false, .guestMessageCount = 5, .hasText = true},
       ask,
       false,
       false,
       true,
       false,
       false,
       QStringLiteral("Send message"),
       SendButtonAction::disabled},
      {"guest at the limit, agent mode",
       {.signedIn = false, .guestMessageCount = 5, .agentMode = true, .hasText = true},
       QStringLiteral("Describe a browser task..."),
       true,
       false,
       false,
       false,
       false,
       QStringLiteral("Send message"),
       SendButtonAction::disabled},
      {"guest below the limit",
       {.signedIn = false, .guestMessageCount = 4, .hasText = true},
       ask,
       true,
       true,
       true,
       true,
       false,
       QStringLiteral("Send message"),
       SendButtonAction::send},
      {"processing",
       {.processingFile = true, .hasText = true},
       ask,
       true,
       false,
       true,
       true,
       false,
       QStringLiteral("Send message"),
       SendButtonAction::disabled},
      {"attachments only",
       {.hasAttachments = true},
       ask,
       true,
       true,
       true,
       true,
       false,
       QStringLiteral("Send message"),
       SendButtonAction::send},
  };
  for (const Case& c : cases) {
    // The checks do not stop at the first mismatch, so one run reports every control that differs
    // in every row.
    const ComposerView view = composerView(c.situation);
    EXPECT_EQ(view.hint, c.hint) << c.name;
    EXPECT_EQ(view.fieldEnabled, c.field) << c.name;
    EXPECT_EQ(view.attachEnabled, c.attach) << c.name;
    EXPECT_EQ(view.webSearchEnabled, c.web) << c.name;
    EXPECT_EQ(view.micShown, c.mic) << c.name;
    EXPECT_EQ(view.sendShowsStop, c.stopIcon) << c.name;
    EXPECT_EQ(view.sendTooltip, c.tooltip) << c.name;
    EXPECT_EQ(view.sendAction, c.action) << c.name;
  }
}

}  // namespace
}  // namespace varnel::browser
