/*
 * Checks the notifier's state against a scripted backend whose calls stay pending until the test
 * answers or fails them. The test thus decides when and in what order answers arrive, and can look
 * at the state in between. Much of it concerns answers that come too late, after another file was
 * opened or the session ended, which must leave the newer state alone.
 */
#include "foundation/async/spawn.h"
#include "scripted_backend.h"
#include "varnel/workspace/workspace_notifier.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::ScriptedBackend;
using varnel::workspace::WorkspaceNotifier;
using varnel::workspace::WorkspaceState;

class WorkspaceNotifierTest : public ::testing::Test {
 protected:
  // Counting the changes lets a test show that nothing was announced at all, which the final state
  // alone could not.
  WorkspaceNotifierTest() {
    subscription_ = notifier_.listen([this](const WorkspaceState&) { ++changes_; });
  }

  // Connects with a session "s1" in "/w" holding one folder; the terminal's ticket stays unanswered.
  void connect(const QString& session = QStringLiteral("s1")) {
    // The task stops at the pending request, and the answer below lets it go on to the connected
    // state.
    run(notifier_.connect());
    ASSERT_TRUE(
        backend_->answer(QStringLiteral("connect"), {Json{{"sessionId", foundation::jsonString(session)},
                                                          {"cwd", "/w"},
                                                          {"files", {{{"name", "src"}, {"type", "dir"}}}}}}));
    ASSERT_TRUE(notifier_.state().connection.has_value());
  }

  // The task is spawned and not waited for, because it can end only after the test has answered
  // its call.
  static void run(QCoro::Task<void>&& task) { foundation::spawn(std::move(task), QStringLiteral("test")); }

  // Keeps the order of the state's list, so comparing the paths checks the sorting as well.
  QStringList paths() const {
    QStringList list;
    for (const auto& file : notifier_.state().files) list.append(file.path);
    return list;
  }

  std::shared_ptr<ScriptedBackend> backend_ = std::make_shared<ScriptedBackend>();
  bool clientPresent_ = true;
  // The client is looked up through this function, so a test can take it away by flipping
  // clientPresent_. The members it reads are declared before the notifier and outlive it.
  WorkspaceNotifier notifier_{[this]() -> std::shared_ptr<varnel::services::WorkspaceBackend> {
    return clientPresent_ ? backend_ : nullptr;
  }};
  foundation::Subscription subscription_;
  int changes_ = 0;
};

TEST_F(WorkspaceNotifierTest, WithoutAClientNothingHappensAtAll) {
  clientPresent_ = false;
  run(notifier_.connect());
  run(notifier_.loadFiles(QStringLiteral("/")));
  run(notifier_.openFile(QStringLiteral("/a")));
  run(notifier_.saveFile(QStringLiteral("/a"), QStringLiteral("x")));
  // Not even a loading flag or an error is announced.
  EXPECT_EQ(changes_, 0);
  EXPECT_TRUE(backend_->calls.isEmpty());
}

TEST_F(WorkspaceNotifierTest, ConnectReadsTheSessionAndMapsTheFilesUnderTheWorkingDirectory) {
  run(notifier_.connect());
  EXPECT_TRUE(notifier_.state().isConnecting);
  // The answer has no "cwd", so "/" stands in for it and the file "a" becomes "/a".
  backend_->answer(QStringLiteral("connect"), {Json{{"sessionId", "s1"}, {"files", {{{"name", "a"}}}}}});
  const WorkspaceState& state = notifier_.state();
  ASSERT_TRUE(state.connection.has_value());
  EXPECT_EQ(state.connection->cwd, "/");
  EXPECT_EQ(paths(), QStringList{QStringLiteral("/a")});
  EXPECT_FALSE(state.isConnecting);
  ASSERT_NE(backend_->pending(QStringLiteral("ticket")), nullptr) << "the terminal opens at once";
  EXPECT_EQ(backend_->pending(QStringLiteral("ticket"))->args, QStringList{QStringLiteral("s1")});
}

TEST_F(WorkspaceNotifierTest, AFailedOrMalformedConnectLeavesNoConnection) {
  // An answer of nullopt makes the call itself fail. A null error means that some error has to be
  // set but its wording is left open. The rounds share one notifier, so a failed attempt must also
  // leave it able to connect again.
  const struct {
    std::optional<Json> answer;
    const char* error;
  } cases[] = {
      {std::nullopt, "The configured backend rejected or could not complete this request."},
      {Json{{"sessionId", 5}}, nullptr},
      {Json{{"cwd", Json::array()}}, nullptr},
      {Json::array(), "Expected a JSON object."},
  };
  for (const auto& c : cases) {
    run(notifier_.connect());
    if (c.answer) {
      backend_->answer(QStringLiteral("connect"), {*c.answer});
    } else {
      backend_->fail(QStringLiteral("connect"), QString::fromUtf8(c.error));
    }
    EXPECT_FALSE(notifier_.state().connection.has_value());
    EXPECT_FALSE(notifier_.state().isConnecting);
    ASSERT_TRUE(notifier_.state().error.has_value());
    if (c.error) {
      EXPECT_EQ(*notifier_.state().error, QString::fromUtf8(c.error));
    }
  }
  // A ticket belongs to a session, and none of the rounds produced one.
  EXPECT_EQ(backend_->count(QStringLiteral("ticket")), 0);
}

TEST_F(WorkspaceNotifierTest, ReadsAnsweredOutOfOrderNeverPutTextUnderTheWrongPath) {
  connect();
  run(notifier_.openFile(QStringLiteral("/w/a")));
  run(notifier_.openFile(QStringLiteral("/w/b")));
  EXPECT_EQ(notifier_.state().currentFilePath, QStringLiteral("/w/b"));
  // This settles the older read, the one for a, while b is already the current file.
  backend_->answer(QStringLiteral("read"), {{}, QStringLiteral("text of a")});
  EXPECT_FALSE(notifier_.state().currentFileContent.has_value()) << "a's late text is dropped";
  // The flag belongs to the read of b, so the end of a's read must not clear it.
  EXPECT_TRUE(notifier_.state().isLoadingFile);
  backend_->answer(QStringLiteral("read"), {{}, QStringLiteral("text of b")});
  EXPECT_EQ(notifier_.state().currentFileContent, QStringLiteral("text of b"));
  EXPECT_EQ(notifier_.state().contentPath, QStringLiteral("/w/b"));
  EXPECT_TRUE(notifier_.state().canSaveCurrentFile());

  // A failed read of another file keeps b's text, but it no longer counts as the current file's.
  run(notifier_.openFile(QStringLiteral("/w/c")));
  // The state still holds b's text while c is the current path; saving now would write b's text
  // into c.
  EXPECT_FALSE(notifier_.state().canSaveCurrentFile());
  backend_->fail(QStringLiteral("read"), QStringLiteral("No such file."));
  const WorkspaceState& failed = notifier_.state();
  EXPECT_EQ(failed.currentFilePath, QStringLiteral("/w/c"));
  EXPECT_EQ(failed.currentFileContent, QStringLiteral("text of b"));
  EXPECT_EQ(failed.error, QStringLiteral("No such file."));
  EXPECT_FALSE(failed.isLoadingFile);
  EXPECT_FALSE(failed.canSaveCurrentFile());
}

TEST_F(WorkspaceNotifierTest, SavingUpdatesTheContentOnlyOfTheFileStillCurrent) {
  connect();
  run(notifier_.openFile(QStringLiteral("/w/a")));
  backend_->answer(QStringLiteral("read"), {{}, QStringLiteral("old")});
  run(notifier_.saveFile(QStringLiteral("/w/a"), QStringLiteral("new")));
  // The write carries the session, the path and the text, in this order.
  EXPECT_EQ(backend_->pending(QStringLiteral("write"))->args,
            (QStringList{QStringLiteral("s1"), QStringLiteral("/w/a"), QStringLiteral("new")}));
  backend_->answer(QStringLiteral("write"), {});
  EXPECT_EQ(notifier_.state().currentFileContent, QStringLiteral("new"));

  // The write of a is still under way when b is opened. Its success must not make "newer" the
  // current content, which stays at "new" because the read of b has not been answered.
  run(notifier_.saveFile(QStringLiteral("/w/a"), QStringLiteral("newer")));
  run(notifier_.openFile(QStringLiteral("/w/b")));
  backend_->answer(QStringLiteral("write"), {});
  EXPECT_EQ(notifier_.state().currentFileContent, QStringLiteral("new"));
  run(notifier_.saveFile(QStringLiteral("/w/b"), QStringLiteral("x")));
  backend_->fail(QStringLiteral("write"), QStringLiteral("Disk full."));
  EXPECT_EQ(notifier_.state().error, QStringLiteral("Disk full."));
}

TEST_F(WorkspaceNotifierTest, ListingsMergeAndAListingOfAnEndedSessionIsDropped) {
  connect();
  // Two listings are pending at once, and each answer has to be mapped under the folder it was
  // asked for: main.c lands in /w/src and README in /w.
  run(notifier_.loadFiles(QStringLiteral("/w/src")));
  run(notifier_.loadFiles(QStringLiteral("/w")));
  backend_->answer(QStringLiteral("list"), {Json::array({{{"name", "main.c"}}})});
  backend_->answer(QStringLiteral("list"),
                   {Json::array({{{"name", "README"}}, {{"name", "src"}, {"type", "dir"}}})});
  // The folder src is listed again but appears once. The directory comes first, then README before
  // src/main.c, as "R" sorts before "s" by code unit.
  EXPECT_EQ(paths(), (QStringList{QStringLiteral("/w/src"), QStringLiteral("/w/README"),
                                  QStringLiteral("/w/src/main.c")}));

  run(notifier_.loadFiles(QStringLiteral("/w/late")));
  notifier_.disconnect();
  backend_->answer(QStringLiteral("list"), {Json::array({{{"name", "x"}}})});
  EXPECT_TRUE(notifier_.state().files.isEmpty()) << "after a disconnect";

  // Here a session is connected again when the old listing arrives, so testing merely for a
  // connection would let it in. The listing has to belong to the session that asked for it.
  connect(QStringLiteral("s2"));
  run(notifier_.loadFiles(QStringLiteral("/w/new")));
  notifier_.disconnect();
  connect(QStringLiteral("s3"));
  backend_->answer(QStringLiteral("list"), {Json::array({{{"name", "stale"}}})});
  EXPECT_EQ(paths(), QStringList{QStringLiteral("/w/src")}) << "after a reconnect";
}

// The mapping function on its own skips elements that are not objects. A folder listing is
// stricter: the 3 rejects the answer as a whole, so the valid "a" is not added either.
TEST_F(WorkspaceNotifierTest, AListingWithAnElementThatIsNotAnObjectFailsWhole) {
  connect();
  run(notifier_.loadFiles(QStringLiteral("/w")));
  backend_->answer(QStringLiteral("list"), {Json::array({{{"name", "a"}}, 3})});
  EXPECT_EQ(paths(), QStringList{QStringLiteral("/w/src")});
  EXPECT_EQ(notifier_.state().error, QStringLiteral("Expected a JSON object."));
}

TEST_F(WorkspaceNotifierTest, DisconnectClosesTheSessionAndRestoresTheInitialState) {
  connect();
  notifier_.addTerminalOutput(QStringLiteral("line"));
  notifier_.disconnect();
  ASSERT_NE(backend_->pending(QStringLiteral("close")), nullptr);
  EXPECT_EQ(backend_->pending(QStringLiteral("close"))->args, QStringList{QStringLiteral("s1")});
  // The session is over for the notifier whether or not the backend manages to close it, so this
  // failure must not show up as an error.
  backend_->fail(QStringLiteral("close"), QStringLiteral("Gone."));
  EXPECT_FALSE(notifier_.state().connection.has_value());
  EXPECT_TRUE(notifier_.state().terminalOutput.isEmpty());
  EXPECT_FALSE(notifier_.state().error.has_value());

  // The ticket of the ended session arrives late: no terminal opens for it.
  backend_->answer(QStringLiteral("ticket"), {{}, QStringLiteral("ws://127.0.0.1:9/ws/workspace?ticket=t")});
  EXPECT_TRUE(notifier_.state().terminalOutput.isEmpty());
  EXPECT_FALSE(notifier_.sendTerminalInput(QStringLiteral("ls")));
}

// A refused ticket affects the terminal alone: the reason is shown as a line there, and the
// connection stays.
TEST_F(WorkspaceNotifierTest, ARefusedTicketIsOneTerminalLine) {
  connect();
  backend_->fail(QStringLiteral("ticket"), QStringLiteral("Invalid terminal ticket."));
  EXPECT_EQ(notifier_.state().terminalOutput,
            QStringList{QStringLiteral("[terminal unavailable] Invalid terminal ticket.")});
  EXPECT_FALSE(notifier_.state().terminalConnected);
  EXPECT_FALSE(notifier_.sendTerminalInput(QStringLiteral("ls")));
  EXPECT_TRUE(notifier_.state().connection.has_value()) << "the files keep working";
}

}  // namespace
