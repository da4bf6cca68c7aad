/*
 * Checks that callbacks waiting for the first drawn frame run once and from the event loop,
 * whether the frame is reported through markDrawn or seen as the first paint of a watched widget.
 */
#include "engine/first_frame.h"
#include "event_wait.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

TEST(FirstFrameTest, CallbacksRunOnceAfterTheFrameAndNotInsideTheReport) {
  engine::FirstFrame frame;
  int early = 0;
  int late = 0;
  frame.onFirstFrame([&early] { ++early; });

  frame.markDrawn();
  EXPECT_TRUE(frame.drawn());
  EXPECT_EQ(early, 0);
  ASSERT_TRUE(QTest::qWaitFor([&early] { return early == 1; }, test::kEventWaitMs));

  frame.onFirstFrame([&late] { ++late; });
  EXPECT_EQ(late, 0);
  ASSERT_TRUE(QTest::qWaitFor([&late] { return late == 1; }, test::kEventWaitMs));

  // A repeated report must not run the callbacks again; the event loop turns give a repeat the
  // chance to show.
  frame.markDrawn();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 1);
}

TEST(FirstFrameTest, TheRootWidgetsFirstPaintCountsAsTheFrame) {
  engine::FirstFrame frame;
  bool shown = false;
  frame.onFirstFrame([&shown] { shown = true; });
  QWidget root;
  root.resize(200, 100);
  frame.watch(&root);

  // Watching a hidden widget must not count as a frame.
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown);

  root.show();
  ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown; }, test::kEventWaitMs));
  EXPECT_TRUE(frame.drawn());
}
