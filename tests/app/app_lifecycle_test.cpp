/*
 * Checks how window visibility maps to an app state of hidden or resumed, and that listeners hear
 * of a change in that state but not of repeats.
 */
#include "varnel/app/app_lifecycle.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

using varnel::app::AppLifecycle;
using varnel::app::AppLifecycleState;

TEST(AppLifecycle, AMinimisedOrHiddenWindowIsHiddenAndAnythingElseResumed) {
  const std::pair<QWindow::Visibility, AppLifecycleState> rows[] = {
      {QWindow::Hidden, AppLifecycleState::hidden},
      {QWindow::Minimized, AppLifecycleState::hidden},
      {QWindow::Windowed, AppLifecycleState::resumed},
      {QWindow::Maximized, AppLifecycleState::resumed},
      {QWindow::FullScreen, AppLifecycleState::resumed},
      {QWindow::AutomaticVisibility, AppLifecycleState::resumed},
  };
  for (const auto& [visibility, state] : rows)
    EXPECT_EQ(AppLifecycle::stateOf(visibility), state) << visibility;
}

TEST(AppLifecycle, FollowsTheWatchedWindowAndTellsOnlyChanges) {
  AppLifecycle lifecycle;
  std::vector<AppLifecycleState> told;
  const auto subscription = lifecycle.listen([&](AppLifecycleState state) { told.push_back(state); });
  QWindow window;
  window.show();
  lifecycle.watch(&window);
  EXPECT_EQ(lifecycle.state(), AppLifecycleState::resumed);
  window.hide();
  window.hide();
  window.show();
  // The second hide() repeats the state and is not told, and the initial resumed state is not
  // announced either.
  EXPECT_EQ(told, (std::vector<AppLifecycleState>{AppLifecycleState::hidden, AppLifecycleState::resumed}));

  // Watching another window replaces the first; a report of the same state is no change.
  {
    // This window is never shown, so watching it turns the state to hidden.
    QWindow other;
    lifecycle.watch(&other);
    EXPECT_EQ(lifecycle.state(), AppLifecycleState::hidden);
  }
  lifecycle.report(AppLifecycleState::resumed);
  lifecycle.report(AppLifecycleState::resumed);
  // The first window is no longer watched, so hiding it does nothing. The four entries are hidden,
  // resumed, hidden on the switch, and one resumed for the two reports.
  window.hide();
  EXPECT_EQ(told.size(), 4u);
  EXPECT_EQ(lifecycle.state(), AppLifecycleState::resumed);
}

}  // namespace
