/*
 * Checks the library under parallel use and after a fault while one of its locks is held. Threads
 * first race to initialise and then to match against changing settings. The fault tests throw from
 * hooks that run inside the settings lock or the engine lock. A fault there disables for good the
 * calls that need that lock, while calls that don't need it keep working.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "library_fixture.h"

namespace adblock {
namespace {

using testing::kPage;
using testing::take;

// The fixture rules block this request, so a false result means that settings or a fault got in
// the way.
constexpr const char* kAd = "https://ads.example/a.js";

TEST(ConcurrencyTest, ConcurrentFirstInitializeBuildsOneEngine) {
  std::atomic<int> builds = 0;
  LibraryHooks hooks;
  hooks.manifest = [] { return testing::kFixtureManifest; };
  hooks.buildEngine = [&builds] {
    ++builds;
    // Keeps the first build open long enough for the other threads to arrive during it. The count
    // is raised before the sleep, so a second builder would be seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return testing::engineFrom("||ads.example^\n");
  };
  Library library(hooks);
  std::atomic<bool> go = false;
  std::vector<std::thread> threads;
  std::atomic<int> successes = 0;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      if (library.initialize()) ++successes;
    });
  }
  // Releases the threads together; without the flag, the first could finish before the last had
  // started.
  go = true;
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(successes, 8);
  EXPECT_TRUE(library.matches(kAd, kPage, kPage, "script", "GET", false));
}

TEST(ConcurrencyTest, ConcurrentChecksAndConfigurationAgree) {
  auto library = testing::libraryWith("||ads.example^\n##.ad\n");
  std::atomic<bool> stop = false;
  std::atomic<int> wrong = 0;
  // Must come before the threads start: a check made before the first configure would find the
  // page not allowed and count as wrong.
  ASSERT_TRUE(library->configure(true, "[\"news.example\"]"));
  std::thread configurer([&] {
    // Switches between on and off with the same list. A checker that saw the new switch with a
    // missing list would block the ad, and that is the mix this test looks for.
    for (int i = 0; i < 300; ++i) library->configure(i % 2 == 0, "[\"news.example\"]");
    stop = true;
  });
  std::vector<std::thread> checkers;
  for (int t = 0; t < 4; ++t) {
    checkers.emplace_back([&] {
      while (!stop) {
        // The page is allowed in every configuration, so whatever the interleaving, nothing is blocked.
        if (library->matches(kAd, kPage, kPage, "script", "GET", false)) ++wrong;
        if (char* script = library->cosmeticScript(kPage, "{}", false)) {
          ++wrong;
          Library::releaseString(script);
        }
      }
    });
  }
  configurer.join();
  for (auto& thread : checkers) thread.join();
  EXPECT_EQ(wrong, 0);
}

// The hooks keep a reference to this and read it on each run, so a test can switch a fault on and
// off later. It must outlive the library, so the tests declare it first.
struct Faults {
  bool settings = false;
  bool engine = false;
};

std::unique_ptr<Library> libraryWithFaults(Faults& faults) {
  LibraryHooks hooks;
  hooks.whileSettingsLocked = [&faults] {
    if (faults.settings) throw std::runtime_error("settings fault");
  };
  hooks.whileEngineLocked = [&faults] {
    if (faults.engine) throw std::runtime_error("engine fault");
  };
  return testing::libraryWith("||ads.example^\n##.ad\n", hooks);
}

// The second configure runs with the fault switched off and still fails, so the lock itself stays
// broken. Both matches and cosmeticScript read the settings and fail with it, whereas initialize
// and the reports don't.
TEST(ConcurrencyTest, FaultUnderTheSettingsLockBreaksItForGood) {
  Faults faults;
  auto library = libraryWithFaults(faults);
  ASSERT_TRUE(library->matches(kAd, kPage, kPage, "script", "GET", false));
  faults.settings = true;
  EXPECT_FALSE(library->configure(true, "[]"));
  faults.settings = false;
  EXPECT_FALSE(library->configure(true, "[]"));
  EXPECT_FALSE(library->matches(kAd, kPage, kPage, "script", "GET", false));
  EXPECT_EQ(take(library->cosmeticScript(kPage, "{}", false)), "<null>");
  EXPECT_TRUE(library->initialize());
  EXPECT_EQ(library->bundleVersion(), 42);
  EXPECT_NE(take(library->licenseNotice()), "<null>");
}

// The page check in matches takes the settings lock too, so a fault during a mere check also ends
// later configuration.
TEST(ConcurrencyTest, FaultInThePageCheckBreaksTheSettingsLock) {
  Faults faults;
  auto library = libraryWithFaults(faults);
  faults.settings = true;
  EXPECT_FALSE(library->matches(kAd, kPage, kPage, "script", "GET", false));
  faults.settings = false;
  EXPECT_FALSE(library->configure(true, "[]"));
  EXPECT_FALSE(library->matches(kAd, kPage, kPage, "script", "GET", false));
}

// The reverse of the settings case: configure still works, because it doesn't need the engine
// lock, and initialize still reports the engine as built.
TEST(ConcurrencyTest, FaultUnderTheEngineLockBreaksItForGood) {
  Faults faults;
  auto library = libraryWithFaults(faults);
  faults.engine = true;
  EXPECT_EQ(take(library->cosmeticScript(kPage, "{}", false)), "<null>");
  faults.engine = false;
  EXPECT_FALSE(library->matches(kAd, kPage, kPage, "script", "GET", false));
  EXPECT_EQ(take(library->cosmeticScript(kPage, "{}", false)), "<null>");
  EXPECT_TRUE(library->configure(false, "[]"));
  EXPECT_TRUE(library->initialize());
  EXPECT_EQ(take(library->bundleDate()), "2026-01-02T03:04:00Z");
}

}  // namespace
}  // namespace adblock
