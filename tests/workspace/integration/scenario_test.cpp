/*
 * Walks through one workspace session in the order a user would, with the widgets on one side and
 * the fake backend with its temporary folder on the other. Each step builds on the last, and since
 * requests are answered through the event loop, a step waits for its result before the next
 * begins. Results are checked in the widgets, in the file on disk and in the requests that reached
 * the backend.
 */
#include "event_wait.h"
#include "varnel/workspace/code_editor.h"
#include "varnel/workspace/explorer_model.h"
#include "varnel/workspace/file_explorer.h"
#include "varnel/workspace/terminal_widget.h"
#include "varnel/workspace/workspace_button.h"
#include "varnel/workspace/workspace_page.h"
#include "workspace_session_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

using namespace varnel::workspace;

class WorkspaceScenarioTest : public test::WorkspaceSessionFixture {
 protected:
  // Merging a listing can shift the rows, so a row is looked up by its path right before it is
  // used. A path that is not listed gives -1.
  int rowOf(const QString& path) const {
    const QList<varnel::WorkspaceFile>& files = notifier_->state().files;
    for (int row = 0; row < files.size(); ++row) {
      if (files[row].path == path) return row;
    }
    return -1;
  }
};

TEST_F(WorkspaceScenarioTest, ConnectBrowseEditSaveRunAndDisconnect) {
  // The link leads out of the served folder; expanding it is the request that has to fail near the
  // end.
  QFile::link(QStringLiteral("/etc"), root_.filePath(QStringLiteral("outside")));
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  int askAi = 0;
  auto* page = new WorkspacePage(
      notifier_, [&] { ++askAi; }, &window);
  column->addWidget(page);
  window.resize(1000, 700);
  window.show();

  page->connectButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->explorer() != nullptr; }, test::kEventWaitMs));
  EXPECT_LT(rowOf(QStringLiteral("/src")), rowOf(QStringLiteral("/notes.txt"))) << "directories first";
  ASSERT_GE(rowOf(QStringLiteral("/notes.txt")), 0);

  page->explorer()->activateRow(rowOf(QStringLiteral("/src")));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return rowOf(QStringLiteral("/src/main.js")) >= 0; }, test::kEventWaitMs));

  page->explorer()->activateRow(rowOf(QStringLiteral("/src/main.js")));
  QPlainTextEdit* text = page->editor()->textEdit();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return text->toPlainText() == u"const answer = 42;\n"; }, test::kEventWaitMs));
  EXPECT_EQ(page->editor()->findChild<QLabel*>(QStringLiteral("workspace-editor-name"))->text(), "main.js");
  text->setPlainText(QStringLiteral("const answer = 43;\n"));
  page->editor()->saveButton()->click();
  // The click only starts the write, so the file on disk is polled until it holds the new text.
  ASSERT_TRUE(QTest::qWaitFor([&] { return read(QStringLiteral("src/main.js")) == "const answer = 43;\n"; },
                              test::kEventWaitMs));
  page->editor()->findChild<QAbstractButton*>(QStringLiteral("workspace-ask-ai"))->click();
  EXPECT_EQ(askAi, 1);

  // The socket opens after the connection is made, and a line submitted before that would be
  // refused.
  ASSERT_TRUE(waitForTerminal());
  page->terminal()->input()->setText(QStringLiteral("ls"));
  page->terminal()->submit();
  // The first line is the input shown with a prompt, the second the reply of the fake terminal,
  // which repeats the input instead of listing the folder.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->terminal()->output()->toPlainText() == u"$ ls\nls"; },
                              test::kEventWaitMs));

  page->explorer()->activateRow(rowOf(QStringLiteral("/outside")));
  auto* error = page->editor()->findChild<QLabel*>(QStringLiteral("workspace-editor-error"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, test::kEventWaitMs));
  EXPECT_EQ(error->text(), "The configured backend rejected or could not complete this request.");
  // The refused listing must add nothing to the tree either.
  EXPECT_EQ(rowOf(QStringLiteral("/outside/hostname")), -1);

  page->findChild<QAbstractButton*>(QStringLiteral("workspace-disconnect"))->click();
  // The request that ends the session goes out on its own after the click. The list is tested for
  // being empty first, because last() needs at least one element.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto closes = backend_.requestsTo("/api/workspace/ws-1");
        return !closes.isEmpty() && closes.last().method == "DELETE";
      },
      test::kEventWaitMs));
  EXPECT_TRUE(notifier_->state().terminalOutput.isEmpty());
  EXPECT_EQ(page->explorer(), nullptr);
  EXPECT_TRUE(page->connectButton()->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return backend_.openTerminals() == 0; }, test::kEventWaitMs));
}

}  // namespace
