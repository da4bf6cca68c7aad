#include "browser_page_fixture.h"
#include "varnel/app/app_lifecycle.h"

#include <QCoreApplication>

#include <vector>

namespace {

using test::BrowserPageTest;
using varnel::app::AppLifecycleState;

// The page is shown a moment before its window is on screen. Were the app told it is hidden then, the
// work that falls due at start (reminders, scheduled research) would be stopped as it begins.
TEST_F(BrowserPageTest, TheFirstShowOfTheWindowNeverTellsTheAppHiddenButAHideDoes) {
  const auto lifecycle = container_.read(varnel::app::appLifecycleProvider);
  std::vector<AppLifecycleState> told;
  const foundation::Subscription listening =
      lifecycle->listen([&told](AppLifecycleState state) { told.push_back(state); });
  start();
  QCoreApplication::processEvents();
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(lifecycle->state(), AppLifecycleState::resumed);

  page_->hide();
  EXPECT_EQ(told, std::vector<AppLifecycleState>{AppLifecycleState::hidden});
  page_->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(told, (std::vector<AppLifecycleState>{AppLifecycleState::hidden, AppLifecycleState::resumed}));
}

}  // namespace
