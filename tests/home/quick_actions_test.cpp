/*
 * Tests the home page's quick actions: the size of their tiles, the prompt made from a typed
 * answer, the status text for the agent's state, and the dialog that collects the answer. Layout,
 * prompt and status are checked through direct calls, while the label and dialog tests show real
 * windows. Several tests rely on the first or last entry of homeQuickActions(), so reordering that
 * list breaks them.
 */
#include "event_wait.h"
#include "varnel/browser/home/home_quick_actions.h"
#include "varnel/browser/home/quick_action_dialog.h"
#include "varnel/browser/home/quick_action_grid.h"

#include "run_task.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/text_scale.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using varnel::browser::HomeQuickAction;
using varnel::browser::homeQuickActions;
using varnel::browser::QuickActionDialog;
using varnel::browser::QuickActionGrid;
using varnel::browser::QuickActionLayout;

struct LayoutRow {
  bool wide;
  int width;
  int columns;
};

TEST(QuickActionsTest, TheGridHasTwoColumnsWhenNarrowAndSixFrom920Pixels) {
  // Width matters only in wide mode: 1200 pixels without it still give two columns, while 919 and
  // 920 lie on either side of the step from three to six.
  const LayoutRow rows[] = {{false, 1200, 2}, {true, 920, 6}, {true, 919, 3}, {true, 400, 3}};
  for (const LayoutRow& row : rows) {
    SCOPED_TRACE(row.width);
    const QuickActionLayout layout = QuickActionLayout::of(row.wide, row.width);
    EXPECT_EQ(layout.columns, row.columns);
    // Gaps of 9 pixels lie only between columns. At 920 pixels, six columns have five gaps, so a
    // tile is (920 - 45) / 6, about 145.83 pixels wide.
    EXPECT_DOUBLE_EQ(layout.tileWidth, (row.width - 9.0 * (row.columns - 1)) / row.columns);
  }
  QuickActionGrid grid;
  grid.setWide(true);
  grid.resize(919, grid.heightForWidth(919));
  EXPECT_EQ(grid.heightForWidth(919), 2 * 64 + 9) << "six tiles in two rows of three";
  EXPECT_EQ(grid.heightForWidth(920), 64);
  // Showing all actions adds a second row at this width, so the height goes from 64 to 137.
  grid.setShowAll(true);
  EXPECT_EQ(grid.heightForWidth(920), 2 * 64 + 9);
  grid.setWide(false);
  grid.setShowAll(false);
  EXPECT_EQ(grid.heightForWidth(500), 3 * 64 + 2 * 9);
  EXPECT_EQ(homeQuickActions().last().title(), u"Check the weather"_s);
}

// At the largest text size a tile grows so both lines of its label, 16 px type, stay inside it.
TEST(QuickActionsTest, AtTheLargestTextSizeBothLinesOfALabelFitTheirTile) {
  QWidget root;
  varnel::design::TextScale::apply(&root, 1.3);
  auto* grid = new QuickActionGrid(&root);
  grid->setWide(true);
  root.resize(920, 400);
  grid->resize(920, grid->heightForWidth(920));
  root.show();
  const QFontMetrics label(varnel::design::TextScale::font(grid, 12, QFont::Medium));
  for (const auto* tile : grid->tiles()) {
    if (!tile->isVisibleTo(grid)) continue;
    // The rectangle copies the label's place in the tile, 30 pixels from the top. Its height of
    // 1000 leaves room for wrapping, so bottom() tells how far the text really reaches.
    const QRect text =
        label.boundingRect(QRect(12, 30, tile->width() - 20, 1000), Qt::TextWordWrap, tile->text());
    EXPECT_LE(text.bottom(), tile->height()) << tile->text().toStdString();
  }
  // At 920 pixels the tiles form one row, so the grid must be exactly as tall as a tile, grown
  // past the usual 64.
  EXPECT_EQ(grid->heightForWidth(920), grid->tiles().first()->height());
  EXPECT_GT(grid->tiles().first()->height(), 64);
}

TEST(QuickActionsTest, ThePromptIsThePrefixAndTheTrimmedAnswer) {
  const HomeQuickAction& play = homeQuickActions().first();
  EXPECT_EQ(play.prompt(u"  Arijit Singh \n"_s), u"Search YouTube and play Arijit Singh"_s);
  // White space alone gives no prompt at all, not a bare prefix.
  EXPECT_EQ(play.prompt(u"  \n "_s), std::nullopt);
  EXPECT_EQ(play.title(), u"Play a song on YouTube"_s);
}

struct StatusRow {
  const char* name;
  varnel::AgentState state;
  std::optional<QString> status;
};

TEST(QuickActionsTest, TheYourWorkStatusFollowsTheAgent) {
  const varnel::AgentTask task{u"t"_s, {}};
  // isRunning is true in three of these rows, so the order of the checks matters: a pending
  // permission wins over a pause, and a pause over running. A task that neither runs nor succeeded
  // counts as stopped.
  const StatusRow rows[] = {
      {"no task", {}, std::nullopt},
      {"permission while paused",
       {.currentTask = task, .isRunning = true, .isPaused = true, .pendingPermissionActionId = u"a"_s},
       u"Needs your review"_s},
      {"paused", {.currentTask = task, .isRunning = true, .isPaused = true}, u"Paused"_s},
      {"running", {.currentTask = task, .isRunning = true}, u"Working"_s},
      {"done", {.currentTask = task, .completedSuccessfully = true}, u"Completed"_s},
      {"ended without success", {.currentTask = task}, u"Stopped"_s},
  };
  for (const StatusRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(varnel::browser::yourWorkStatus(row.state), row.status);
  }
}

TEST(QuickActionsTest, StartTaskNeedsTextAndEnterSubmits) {
  QuickActionDialog dialog(homeQuickActions().first());
  // This returns while the dialog is still open, so the test can click and type before it waits
  // for the result.
  auto result = varnel::design::openDialog(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, test::kEventWaitMs));
  EXPECT_EQ(dialog.field()->placeholderText(), u"Which song or artist?"_s);
  EXPECT_EQ(dialog.windowTitle(), u"Play a song on YouTube"_s);
  EXPECT_EQ(dialog.field()->width(), QuickActionDialog::kFieldWidth);
  QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible()) << "a blank field starts nothing";
  dialog.field()->setPlainText(u"  Arijit Singh  "_s);
  QTest::keyClick(dialog.field(), Qt::Key_Return);
  EXPECT_EQ(test::runTask(std::move(result)), QDialog::Accepted);
  EXPECT_EQ(dialog.answer(), u"Arijit Singh"_s);
}

TEST(QuickActionsTest, TheFieldGrowsToThreeLinesWithoutAScrollBarAndScrollsBeyond) {
  QuickActionDialog dialog(homeQuickActions().first());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, test::kEventWaitMs));
  QPlainTextEdit* field = dialog.field();
  int previousHeight = 0;
  for (const QString& text : {u"a"_s, u"a\nb"_s, u"a\nb\nc"_s}) {
    SCOPED_TRACE(text.toStdString());
    field->setPlainText(text);
    // The new height is read only after pending events have run, so that layout work queued by the
    // text change is done.
    QCoreApplication::processEvents();
    EXPECT_GT(field->height(), previousHeight);
    EXPECT_FALSE(field->verticalScrollBar()->isVisible()) << "every line shows at once";
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
    previousHeight = field->height();
  }
  // previousHeight now holds the three-line height, which five lines must not exceed.
  field->setPlainText(u"a\nb\nc\nd\ne"_s);
  QCoreApplication::processEvents();
  EXPECT_EQ(field->height(), previousHeight) << "three lines at most";
  EXPECT_GT(field->verticalScrollBar()->maximum(), 0);
}

}  // namespace
