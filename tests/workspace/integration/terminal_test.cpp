/*
 * Exercises the terminal over a socket to the fake backend, from the handshake to an error frame
 * or a disconnect. Connecting the workspace opens the terminal by itself, so a test sets the
 * handshake delay or the ticket before it connects. Frames sent by the backend end up as lines in
 * the notifier's state, where the tests read them.
 */
#include "event_wait.h"
#include "foundation/async/spawn.h"
#include "varnel/workspace/terminal_widget.h"
#include "workspace_session_fixture.h"

#include <QLineEdit>

namespace {

using varnel::workspace::TerminalWidget;
using varnel::workspace::WorkspaceNotifier;

class WorkspaceTerminalTest : public test::WorkspaceSessionFixture {};

TEST_F(WorkspaceTerminalTest, InputBeforeTheHandshakeIsRefusedAndLaterLinesAreEchoed) {
  // The delay keeps the socket opening long enough for a line to be submitted in between.
  backend_.setHandshakeDelay(std::chrono::milliseconds(400));
  TerminalWidget terminal(notifier_);
  // The widget gets its state through setState, so the test passes each change on to it.
  const auto subscription = notifier_->listen([&](const auto& state) { terminal.setState(state); });
  connectWorkspace();
  // The request for the terminal's path shows that the handshake has begun but, with the delay,
  // not ended.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !backend_.requestsTo(test::FakeBackend::kTerminalPath).isEmpty(); }, test::kEventWaitMs));
  terminal.input()->setText(QStringLiteral("early"));
  terminal.submit();
  EXPECT_EQ(lines(), QStringList{WorkspaceNotifier::kNoTerminalLine});

  ASSERT_TRUE(waitForTerminal());
  EXPECT_TRUE(backend_.terminalInput().isEmpty()) << "nothing was sent before the socket opened";
  terminal.input()->setText(QStringLiteral("ls"));
  terminal.submit();
  // Three lines are due: the notice for the refused input, the prompt with "ls" and its echo. The
  // check below skips the notice.
  ASSERT_TRUE(waitForLines(3));
  EXPECT_EQ(lines().mid(1), (QStringList{QStringLiteral("$ ls"), QStringLiteral("ls")}));
  // The line is sent with a newline added, and the refused "early" is not sent afterwards.
  EXPECT_EQ(backend_.terminalInput(), QStringList{QStringLiteral(R"({"type":"stdin","data":"ls\n"})")});
  EXPECT_FALSE(lines().join(u'\n').contains(QStringLiteral("ticket-"))) << "the ticket is never shown";
}

TEST_F(WorkspaceTerminalTest, AnErrorFrameStopsInputWhileOutputStillArrives) {
  connectWorkspace();
  ASSERT_TRUE(waitForTerminal());
  backend_.sendTerminalFrame(QStringLiteral(R"({"type":"error","message":"Shell exited."})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier_->state().terminalConnected; }, test::kEventWaitMs));
  EXPECT_EQ(lines(), QStringList{QStringLiteral("[workspace] Shell exited.")});
  // Input refused by the notifier itself adds no line; the count of six below leaves no room for
  // one.
  EXPECT_FALSE(notifier_->sendTerminalInput(QStringLiteral("ls")));
  backend_.sendTerminalFrame(QStringLiteral("raw one\nraw two\n"));
  backend_.sendTerminalFrame(QStringLiteral(R"({"type":"stdout","data":"a\n\nb"})"));
  // One line for the error, two from the raw frame, whose final newline adds no empty line, and
  // three from "a\n\nb", whose empty middle line is kept: 1 + 2 + 3 = 6.
  ASSERT_TRUE(waitForLines(6));
  EXPECT_EQ(lines().mid(1), (QStringList{QStringLiteral("raw one"), QStringLiteral("raw two"),
                                         QStringLiteral("a"), QString(), QStringLiteral("b")}));
  EXPECT_TRUE(backend_.terminalInput().isEmpty());
}

TEST_F(WorkspaceTerminalTest, TheFiveHundredAndFirstLinePushesOutTheFirst) {
  connectWorkspace();
  ASSERT_TRUE(waitForTerminal());
  QString chunk;
  // The numbers 0 to 500 make 501 lines in a single frame. With 500 kept, 0 is dropped and 1
  // becomes the first.
  for (int i = 0; i < 501; ++i) chunk += QString::number(i) + u'\n';
  backend_.sendTerminalFrame(
      foundation::dumpJson(foundation::Json{{"type", "stdout"}, {"data", foundation::jsonString(chunk)}}));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return lines().size() == 500 && lines().last() == u"500"; }, test::kEventWaitMs));
  EXPECT_EQ(lines().first(), "1");
}

TEST_F(WorkspaceTerminalTest, AShortTicketLeavesTheTerminalUnavailable) {
  backend_.setTicket(QString(31, u't'));
  connectWorkspace();
  ASSERT_TRUE(waitForLines(1));
  EXPECT_EQ(lines(), QStringList{QStringLiteral("[terminal unavailable] Invalid terminal ticket.")});
  EXPECT_FALSE(notifier_->state().terminalConnected);
}

TEST_F(WorkspaceTerminalTest, DisconnectingWhileTheSocketOpensClosesIt) {
  backend_.setHandshakeDelay(std::chrono::seconds(2));
  connectWorkspace();
  // Disconnecting before the handshake has begun would leave no opening socket to close.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !backend_.requestsTo(test::FakeBackend::kTerminalPath).isEmpty(); }, test::kEventWaitMs));
  notifier_->disconnect();
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend_.abandonedHandshakes() == 1; }, test::kEventWaitMs));
  // A change that must not come gives nothing to wait for, so the event loop runs a little longer
  // before the checks.
  QTest::qWait(50);
  EXPECT_FALSE(notifier_->state().terminalConnected);
  EXPECT_EQ(backend_.openTerminals(), 0);
}

}  // namespace
