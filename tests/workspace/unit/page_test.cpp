/*
 * Checks that the page follows the notifier: input goes in through buttons, rows and text fields,
 * a scripted backend gives the answers, and the tests look at texts, visibility, geometry and the
 * calls made. The explorer exists only while a workspace is connected, so tests of the connected
 * page begin with connect. After an answer they let pending events run, so that the layout is up
 * to date before it is measured.
 */
#include "foundation/async/spawn.h"
#include "scripted_backend.h"
#include "varnel/workspace/code_editor.h"
#include "varnel/workspace/explorer_model.h"
#include "varnel/workspace/file_explorer.h"
#include "varnel/workspace/terminal_widget.h"
#include "varnel/workspace/workspace_button.h"
#include "varnel/workspace/workspace_notifier.h"
#include "varnel/workspace/workspace_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::ScriptedBackend;
using namespace varnel::workspace;

// The page in a window of its own, over a scripted backend client.
class WorkspacePageTest : public ::testing::Test {
 protected:
  WorkspacePageTest() {
    auto* column = new QVBoxLayout(&window_);
    // Without margins the page is as wide as the window, so a window of 599 or 600 pixels tests
    // exactly that width of the page.
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new WorkspacePage(
        notifier_, [this] { ++askAi_; }, &window_);
    column->addWidget(page_);
    window_.resize(1000, 700);
    // A child widget counts as visible only when its window is shown, and many checks below ask
    // for visibility.
    window_.show();
    settle();
  }

  // Handling events can post new ones, such as layout requests, so several rounds are run.
  static void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  // Leaves two rows, /w/src at 0 and /w/a.js at 1, since directories come first; the tests that
  // activate row 0 rely on this. The terminal's ticket is left unanswered, so its socket does not
  // open.
  void connect() {
    page_->connectButton()->click();
    ASSERT_TRUE(
        backend_->answer(QStringLiteral("connect"),
                         {Json{{"sessionId", "s1"},
                               {"cwd", "/w"},
                               {"files", {{{"name", "src"}, {"type", "dir"}}, {{"name", "a.js"}}}}}}));
    settle();
    ASSERT_NE(page_->explorer(), nullptr);
  }

  // The path has to be listed already: without a matching row no read is requested, and the answer
  // below finds nothing to settle.
  void open(const QString& path, const QString& text) {
    const QList<varnel::WorkspaceFile>& files = notifier_->state().files;
    for (int row = 0; row < files.size(); ++row) {
      if (files[row].path == path) page_->explorer()->activateRow(row);
    }
    ASSERT_TRUE(backend_->answer(QStringLiteral("read"), {{}, text}));
    settle();
  }

  QPlainTextEdit* text() const { return page_->editor()->textEdit(); }

  std::shared_ptr<ScriptedBackend> backend_ = std::make_shared<ScriptedBackend>();
  bool clientPresent_ = true;
  std::shared_ptr<WorkspaceNotifier> notifier_ =
      std::make_shared<WorkspaceNotifier>([this]() -> std::shared_ptr<varnel::services::WorkspaceBackend> {
        return clientPresent_ ? backend_ : nullptr;
      });
  QWidget window_;
  // Owned by the window as its child. The window is declared after the notifier and so is
  // destroyed first, taking the page with it while the notifier still exists.
  WorkspacePage* page_;
  int askAi_ = 0;
};

TEST_F(WorkspacePageTest, AFailedConnectShowsTheSentenceAboveTheButton) {
  // Without a client the click changes nothing, so the button keeps its first text and no call is
  // made.
  clientPresent_ = false;
  page_->connectButton()->click();
  EXPECT_TRUE(backend_->calls.isEmpty());
  EXPECT_EQ(page_->connectButton()->text(), "Connect Workspace");

  clientPresent_ = true;
  page_->connectButton()->click();
  EXPECT_EQ(page_->connectButton()->text(), "Connecting...");
  // The disabled button keeps a second connect from being started while the first is pending.
  EXPECT_FALSE(page_->connectButton()->isEnabled());
  backend_->fail(QStringLiteral("connect"),
                 QStringLiteral("Enable the optional backend in Privacy Center before connecting."));
  EXPECT_TRUE(page_->connectError()->isVisible());
  EXPECT_EQ(page_->connectError()->text(),
            "Enable the optional backend in Privacy Center before connecting.");
  // The sentence comes from a failed request, so any markup in it has to appear as plain
  // characters.
  EXPECT_EQ(page_->connectError()->textFormat(), Qt::PlainText);
  EXPECT_TRUE(page_->connectButton()->isEnabled());
  EXPECT_EQ(page_->explorer(), nullptr);
}

TEST_F(WorkspacePageTest, TheExplorerSitsAboveTheEditorInWindowsNarrowerThan600) {
  connect();
  // 599 is the widest window with the stacked layout, and 600 below the narrowest with the two
  // side by side. The terminal keeps its height of 200 in both.
  window_.resize(599, 700);
  settle();
  EXPECT_FALSE(page_->isWide());
  EXPECT_LE(page_->explorer()->geometry().bottom(), page_->editor()->geometry().top());
  EXPECT_EQ(page_->terminal()->height(), 200);
  window_.resize(600, 700);
  settle();
  EXPECT_TRUE(page_->isWide());
  EXPECT_EQ(page_->explorer()->width(), 250);
  EXPECT_LE(page_->explorer()->geometry().right(), page_->editor()->geometry().left());
  EXPECT_EQ(page_->terminal()->height(), 200);
}

TEST_F(WorkspacePageTest, CollapsingAFolderKeepsTheEntriesListedUnderIt) {
  connect();
  FileExplorer* explorer = page_->explorer();
  explorer->activateRow(0);
  EXPECT_TRUE(explorer->model()->expanded().contains(QStringLiteral("/w/src")));
  ASSERT_TRUE(backend_->answer(QStringLiteral("list"), {Json::array({{{"name", "main.c"}}})}));
  // The two rows from connecting and the new /w/src/main.c make three. Collapsing changes the set
  // of expanded folders and not the rows of the model, so the count stays at three.
  EXPECT_EQ(explorer->model()->rowCount(), 3);
  explorer->activateRow(0);
  EXPECT_FALSE(explorer->model()->expanded().contains(QStringLiteral("/w/src")));
  EXPECT_EQ(explorer->model()->rowCount(), 3);
  EXPECT_EQ(backend_->count(QStringLiteral("list")), 1) << "collapsing lists nothing";
}

TEST_F(WorkspacePageTest, ReadingTheCurrentFileAgainKeepsTheEdits) {
  connect();
  open(QStringLiteral("/w/a.js"), QStringLiteral("const a = 1"));
  EXPECT_EQ(text()->toPlainText(), "const a = 1");
  text()->setPlainText(QStringLiteral("edited"));
  // The second read brings the same text as the first, so the editor has no new content to load
  // and must leave the edits alone.
  open(QStringLiteral("/w/a.js"), QStringLiteral("const a = 1"));
  EXPECT_EQ(text()->toPlainText(), "edited");
  page_->editor()->saveButton()->click();
  ASSERT_NE(backend_->pending(QStringLiteral("write")), nullptr);
  EXPECT_EQ(backend_->pending(QStringLiteral("write"))->args,
            (QStringList{QStringLiteral("s1"), QStringLiteral("/w/a.js"), QStringLiteral("edited")}));
  backend_->answer(QStringLiteral("write"), {});
  EXPECT_EQ(text()->toPlainText(), "edited");
}

TEST_F(WorkspacePageTest, SaveWaitsUntilTheEditorHoldsTheCurrentFilesText) {
  connect();
  open(QStringLiteral("/w/a.js"), QStringLiteral("a text"));
  // This path is not in the listing and has no row to activate, so the file is opened through the
  // notifier.
  foundation::spawn(notifier_->openFile(QStringLiteral("/w/other")), QStringLiteral("test"));
  settle();
  EXPECT_FALSE(page_->editor()->saveButton()->isEnabled()) << "while the read is under way";
  backend_->fail(QStringLiteral("read"), QStringLiteral("No such file."));
  settle();
  EXPECT_FALSE(page_->editor()->saveButton()->isEnabled()) << "after it failed";
  // A disabled button ignores click(), so no write may be requested. Otherwise the text of a.js
  // would be saved as /w/other.
  page_->editor()->saveButton()->click();
  EXPECT_EQ(backend_->count(QStringLiteral("write")), 0);
  EXPECT_EQ(text()->toPlainText(), "a text") << "a's text is not put under the other path";
}

TEST_F(WorkspacePageTest, AFailureReplacesTheEditingAreaUntilAFileIsOpened) {
  connect();
  open(QStringLiteral("/w/a.js"), QStringLiteral("original"));
  text()->setPlainText(QStringLiteral("unsaved"));
  // Row 0 is the folder src, so the failure comes from a listing and has nothing to do with the
  // open file. It still hides the editing area, but the text must survive underneath.
  page_->explorer()->activateRow(0);
  backend_->fail(QStringLiteral("list"),
                 QStringLiteral("The configured backend rejected or could not complete this request."));
  settle();
  auto* error = page_->editor()->findChild<QLabel*>(QStringLiteral("workspace-editor-error"));
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->isVisible());
  EXPECT_FALSE(text()->isVisible());
  EXPECT_EQ(error->text(), "The configured backend rejected or could not complete this request.");
  // Opening the file again clears the error. Its content is unchanged, so the unsaved edit comes
  // back instead of "original".
  open(QStringLiteral("/w/a.js"), QStringLiteral("original"));
  EXPECT_TRUE(text()->isVisible());
  EXPECT_EQ(text()->toPlainText(), "unsaved");
}

TEST_F(WorkspacePageTest, TheTerminalRefusesInputUntilItsSocketIsOpen) {
  connect();
  TerminalWidget* terminal = page_->terminal();
  // Blank input is left in the field without a notice, whereas "ls" is taken out of the field and
  // answered with the notice that no terminal is connected.
  terminal->input()->setText(QStringLiteral("   "));
  terminal->submit();
  EXPECT_EQ(terminal->input()->text(), "   ");
  EXPECT_TRUE(notifier_->state().terminalOutput.isEmpty());
  terminal->input()->setText(QStringLiteral("ls"));
  terminal->submit();
  EXPECT_EQ(terminal->input()->text(), "");
  EXPECT_EQ(notifier_->state().terminalOutput, QStringList{WorkspaceNotifier::kNoTerminalLine});
  // The widget shows the notifier's lines, so the notice has passed through the state on its way
  // here.
  EXPECT_EQ(terminal->output()->toPlainText(), WorkspaceNotifier::kNoTerminalLine);
  EXPECT_EQ(terminal->status()->text(), "not connected");
}

TEST_F(WorkspacePageTest, DisconnectReturnsToTheConnectButton) {
  connect();
  auto* disconnect = page_->findChild<QAbstractButton*>(QStringLiteral("workspace-disconnect"));
  ASSERT_NE(disconnect, nullptr);
  EXPECT_TRUE(disconnect->isVisible());
  disconnect->click();
  settle();
  EXPECT_EQ(page_->explorer(), nullptr);
  EXPECT_TRUE(page_->connectButton()->isVisible());
  // The disconnect button remains part of the page and is merely hidden, so the pointer found
  // earlier can still be used.
  EXPECT_FALSE(disconnect->isVisible());
  EXPECT_EQ(backend_->count(QStringLiteral("close")), 1);
}

}  // namespace
